/*
 * Turns chat data into what the screen shows: labels, colours, card lines, rich text and mention
 * edits, as free functions that keep no state beyond constant tables. An attachment comes in as
 * JSON text; parseAttachment makes an object of it, and cardLines and recordRow read that object
 * through textKey, money and plainText, so an absent field ends in a fallback text and not in an
 * error. One table in kindOf stands behind label, accent, icon and isRecord. For the composer,
 * mentionState finds the "@" word before the cursor, mentionCandidates lists names for it, and
 * insertMention looks up the same "@" to write the chosen name.
 */
#include "screens/chat/chat_forms.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>

#include "utils/date_forms.h"
#include "utils/money.h"
#include "utils/number_forms.h"
#include "widgets/theme_tones.h"

namespace chat_forms {

namespace {

// Index 0 gives `first`, the others rest[index - 1]. "ab" is 97 + 98 = 195, and 195 % 6 = 3, so it
// gets rest[2], the danger tone. The 6 is the length of `rest` plus one, and the two must change
// together or the index leaves the array.
QColor fromPalette(const QString& name, const QColor& first) {
    qint64 sum = 0;
    for (const QChar c : name) sum += c.unicode();
    static const QColor rest[] = {tone::success, tone::purple, tone::danger, tone::cyan, tone::warning};
    const int index = int(sum % 6);
    return index == 0 ? first : rest[index - 1];
}

// A key that holds something other than text also gives `absent`, since textKey turns it away: an
// invoiceNo stored as the number 12 is not shown as "12".
QString titleOr(const QJsonObject& a, const QString& key, const QString& absent) {
    return textKey(a, key).value_or(absent);
}

} // namespace

QString separatorLabel(const QDateTime& at, const QDate& today) {
    const QDate day = at.toLocalTime().date();
    if (day == today) return QStringLiteral("Today");
    // Compares the day of the month, so on 15 March the 14th is "Yesterday", while on 1 March the
    // wanted day is 0, which no date has, and 28 February falls through to its written date.
    if (day.year() == today.year() && day.month() == today.month() && day.day() == today.day() - 1)
        return QStringLiteral("Yesterday");
    return DateForms::day(day);
}

// Both times are turned to local time first, so the day changes at this machine's midnight
// whatever zone the timestamps carry.
bool sameDay(const QDateTime& a, const QDateTime& b) { return a.toLocalTime().date() == b.toLocalTime().date(); }

QString initials(const QString& name) {
    // Empty parts are skipped, so several blanks in a row do not count as a word: "anna  maria
    // lee" gives "AM".
    const QStringList words = name.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return QStringLiteral("?");
    QString out;
    for (int i = 0; i < words.size() && i < 2; ++i) out += words[i].left(1).toUpper();
    return out;
}

QColor nameColour(const QString& name) { return fromPalette(name, tone::accent); }
QColor avatarColour(const QString& name) { return fromPalette(name, tone::bannerStart); }

// The sender is taken off the count; the floor of 0 covers a message whose seen list is still
// empty, which would otherwise give -1.
int seenCount(const ChatMessage& message) { return std::max(0, int(message.seenByUserIds.size()) - 1); }

// The four cases are tested from both links down to none, and `allUp` is true just for the first,
// which the screen uses to choose the pill's colour.
LinkState linkState(bool cloudUp, bool lanUp) {
    if (cloudUp && lanUp)
        return {QStringLiteral("📶  Cloud & LAN sync active"), QStringLiteral("Cloud & LAN synced"), true};
    if (cloudUp) return {QStringLiteral("☁  Cloud sync active · LAN off"), QStringLiteral("Cloud synced · LAN off"), false};
    if (lanUp)
        return {QStringLiteral("📶  LAN sync active · cloud unreachable"), QStringLiteral("LAN only · cloud unreachable"),
                false};
    return {QStringLiteral("⚠  Not connected · messages are kept here until a link returns"),
            QStringLiteral("Not connected"), false};
}

QString typingLine(const QStringList& names) {
    if (names.isEmpty()) return QString();
    QString line = names.mid(0, 2).join(QStringLiteral(", "));
    // The first two names are written out and the rest counted: four names A to D give "A, B +2 is
    // typing...".
    if (names.size() > 2) line += QStringLiteral(" +") + QString::number(names.size() - 2);
    return line + QStringLiteral(" is typing...");
}

double dotOpacity(qint64 elapsedMs, double from, double to) {
    // The remainder makes the pulse repeat. With from 0.2 and to 0.8, 450 ms gives t = 0.5 and an
    // opacity of 0.3 + 0.7 * 0.3 / 0.6 = 0.65. The two returns below also keep the division from
    // being reached when `from` equals `to`.
    const double t = double(elapsedMs % 900) / 900.0;
    if (t <= from) return 0.3;
    if (t >= to) return 1.0;
    return 0.3 + 0.7 * (t - from) / (to - from);
}

std::optional<QJsonObject> parseAttachment(const std::optional<QString>& json) {
    if (!json) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json->toUtf8(), &error);
    // A valid document that holds an array is turned away as well, since the readers of an
    // attachment look its fields up by key.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

std::optional<QString> textKey(const QJsonObject& object, const QString& key) {
    const QJsonValue v = object.value(key);
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

QString money(const QJsonValue& value) {
    // Stays 0 for an absent value, for another JSON type and for text that does not parse, so
    // these are shown as zero money and not as a dash.
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        // Text such as " 250.5 " is trimmed and read as 250.5. Text that parses to infinity or to
        // no number also sets `ok`, and the finite test further down catches it.
        const double read = value.toString().trimmed().toDouble(&ok);
        if (ok) number = read;
    }
    // The record came from another counter: a figure no shop's books could hold is garbled, not money.
    if (!std::isfinite(number) || std::fabs(number) * 100.0 > double(Money::kMostPaise)) return QStringLiteral("—");
    return NumberForms::screenMoney(number);
}

QString plainText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers below 1e15 go through an integer, which prints every digit. From 1e15 on,
        // and for fractions, the general form with 15 digits is used: 12.5 stays "12.5" and 1e15
        // reads "1e+15". The bound also keeps the cast inside the range of qint64.
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 1e15) return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object:
        return plainText(value.toObject());
    case QJsonValue::Array: {
        QStringList parts;
        // Calls itself for nested values, so an array of 1, "a" and null reads "[1, a, null]";
        // text inside is not quoted.
        for (const QJsonValue& v : value.toArray()) parts << plainText(v);
        return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
    }
    // Null and undefined both end here, so a caller that wants another text for an absent value
    // must test for it first, as cardLines does for the stock.
    default:
        return QStringLiteral("null");
    }
}

// Works together with the overload for values, so nested objects are written out in full. An
// object with no keys gives "{}".
QString plainText(const QJsonObject& object) {
    QStringList parts;
    for (auto it = object.begin(); it != object.end(); ++it) parts << it.key() + QStringLiteral(": ") + plainText(*it);
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

namespace {

// How a kind of shared record is shown: its label, accent and emoji. Anything else is a "RECORD".
struct RecordKind {
    ChatMessageType type;
    const char* label;
    QColor accent;
    const char* icon;
};

// Returns a reference into static tables, so it stays valid after the call. Label and icon are
// UTF-8 bytes, which is why the callers read them with fromUtf8.
const RecordKind& kindOf(ChatMessageType type) {
    static const RecordKind kinds[] = {
        {ChatMessageType::invoice, "INVOICE", tone::accent, "🧾"},
        {ChatMessageType::product, "PRODUCT", tone::success, "📦"},
        {ChatMessageType::customer, "CUSTOMER", tone::purple, "👤"},
        {ChatMessageType::procurement, "PROCUREMENT", tone::warning, "🛒"},
    };
    // The type `text` marks this entry as the fallback. isRecord depends on it: for an image the
    // entry found has another type than the one asked for, and for text itself the match would be
    // true, hence its separate test there.
    static const RecordKind other{ChatMessageType::text, "RECORD", tone::inkMuted, "📁"};
    for (const RecordKind& kind : kinds)
        if (kind.type == type) return kind;
    return other;
}

} // namespace

QString cardLabel(ChatMessageType type) { return QString::fromUtf8(kindOf(type).label); }

QColor accent(ChatMessageType type) { return kindOf(type).accent; }

QString recordIcon(ChatMessageType type) { return QString::fromUtf8(kindOf(type).icon); }

// Only the four kinds of the table find themselves there.
bool isRecord(ChatMessageType type) { return type != ChatMessageType::text && kindOf(type).type == type; }

// A missing second field gives an empty line and not a shorter list, so the positions of the lines
// stay fixed for a type. A record type without a layout here, such as procurement, is written out
// whole as one line.
QStringList cardLines(ChatMessageType type, const QJsonObject& a) {
    const QString none = QStringLiteral("—");
    switch (type) {
    case ChatMessageType::invoice:
        return {titleOr(a, QStringLiteral("invoiceNo"), none), titleOr(a, QStringLiteral("customerName"), QString()),
                money(a.value(QStringLiteral("grandTotal")))};
    case ChatMessageType::product: {
        const QJsonValue stock = a.value(QStringLiteral("currentStock"));
        return {titleOr(a, QStringLiteral("productName"), none),
                QStringLiteral("MRP ") + money(a.value(QStringLiteral("mrp"))) + QStringLiteral("   Stock: ") +
                    (stock.isUndefined() || stock.isNull() ? QStringLiteral("0") : plainText(stock))};
    }
    case ChatMessageType::customer:
        return {titleOr(a, QStringLiteral("customerName"), none), titleOr(a, QStringLiteral("phone"), QString()),
                QStringLiteral("Balance: ") + money(a.value(QStringLiteral("outstandingBalance")))};
    default:
        return {plainText(a)};
    }
}

// Without an attachment both texts are empty, even for a known type; the fallback titles are for
// an object that lacks its title key.
RecordRow recordRow(ChatMessageType type, const std::optional<QJsonObject>& attachment) {
    if (!attachment) return {};
    const QJsonObject& a = *attachment;
    switch (type) {
    case ChatMessageType::customer:
        return {titleOr(a, QStringLiteral("customerName"), QStringLiteral("Customer")),
                titleOr(a, QStringLiteral("phone"), QString())};
    case ChatMessageType::product:
        return {titleOr(a, QStringLiteral("productName"), QStringLiteral("Product")),
                QStringLiteral("Selling Price: ") + money(a.value(QStringLiteral("sellingPrice")))};
    case ChatMessageType::invoice:
        return {titleOr(a, QStringLiteral("invoiceNo"), QStringLiteral("Invoice")),
                titleOr(a, QStringLiteral("customerName"), QString())};
    default:
        return {QStringLiteral("Business Record"), QString()};
    }
}

QString textHtml(const QString& content, bool hasMentions, bool own) {
    auto escaped = [](const QString& s) {
        // The escaping must come before the line breaks are put in, otherwise the "<" of "<br>"
        // would be escaped too and shown as text.
        return s.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    };
    if (!hasMentions) return escaped(content);
    static const QString onOwn = tone::cssName(tone::accentSoft), onOthers = tone::cssName(tone::primary);
    const QString& colour = own ? onOwn : onOthers;
    QString html;
    // Splitting keeps empty parts and a blank is added after each part, so runs of blanks survive
    // and the result ends with one blank more than the message.
    for (const QString& word : content.split(QLatin1Char(' '))) {
        if (word.startsWith(QLatin1Char('@')))
            html += QStringLiteral("<b style=\"color:%1\">%2</b> ").arg(colour, escaped(word));
        else
            html += escaped(word) + QLatin1Char(' ');
    }
    return html;
}

QString replyLine(const ChatMessage& target) {
    switch (target.type) {
    case ChatMessageType::image:
        return QStringLiteral("📷 Image");
    case ChatMessageType::invoice:
        return QStringLiteral("📄 Invoice");
    case ChatMessageType::product:
        return QStringLiteral("📦 Product");
    case ChatMessageType::customer:
        return QStringLiteral("👤 Customer");
    // Text is quoted as written; a type without a case here, such as procurement, shows its
    // content as well.
    default:
        return target.content;
    }
}

// For "hi @An" with the cursor at 6, the last "@" is at 3 and the query is "an". Right after the
// "@" the query is present but empty, which mentionCandidates takes as a match for everyone; white
// space after the "@" ends the mention and gives no query.
MentionState mentionState(const QString& text, int cursor) {
    if (cursor < 0 || cursor > text.size()) return {true, std::nullopt};
    const QString before = text.left(cursor);
    const int at = int(before.lastIndexOf(QLatin1Char('@')));
    if (at < 0) return {};
    const QString word = before.mid(at + 1);
    for (const QChar c : word)
        if (c.isSpace()) return {};
    return {false, word.toLower()};
}

// `query` must already be lower-cased, as mentionState returns it, because the names alone are
// lowered here.
QList<QPair<QString, QString>> mentionCandidates(const QHash<QString, QString>& typing, const QString& query) {
    QList<QPair<QString, QString>> out;
    for (auto it = typing.begin(); it != typing.end(); ++it)
        if (it.value().toLower().contains(query)) out.append({it.key(), it.value()});
    // The map has no order of its own; by name, then id, so the list does not jump between rebuilds.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    return out;
}

// With "hi @an there", cursor 6 and the name "Anna", the "@" is at 3, the text becomes "hi @Anna
// there" and the cursor 3 + 4 + 2 = 9; the 2 stands for the "@" and the blank.
std::optional<QPair<QString, int>> insertMention(const QString& text, int cursor, const QString& name) {
    if (cursor < 0 || cursor > text.size()) return std::nullopt;
    const QString before = text.left(cursor);
    const int at = int(before.lastIndexOf(QLatin1Char('@')));
    if (at < 0) return std::nullopt;
    const QString result = before.left(at) + QLatin1Char('@') + name + QLatin1Char(' ') + text.mid(cursor);
    return QPair<QString, int>{result, at + int(name.size()) + 2};
}

// A time of 0 or less counts as 1 ms, so two events with the same timestamp cannot divide by zero.
double speed(int dx, qint64 dtMs) { return double(dx) * 1000.0 / double(std::max<qint64>(1, dtMs)); }

} // namespace chat_forms
