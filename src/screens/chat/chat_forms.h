#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/chat_message.h"

// The texts, colours and rules of the chat screen that do not need a widget: what a bubble, a
// separator, a card, the typing line and the deck's rows read, and the composer's mention rules.
namespace chat_forms {

// "Today", "Yesterday" (same month only: the first of a month names the last day before it by its
// date) or "dd MMM yyyy", against `today`.
QString separatorLabel(const QDateTime& at, const QDate& today);
bool sameDay(const QDateTime& a, const QDateTime& b);

// The first letters of the first two words of the trimmed name, upper-cased; "?" for a blank name.
QString initials(const QString& name);
// By the sum of the name's UTF-16 units as stored, so "ab" and "ba" share their colours.
QColor nameColour(const QString& name);
QColor avatarColour(const QString& name);

// The others who have seen a message: its sender heads the seen list.
int seenCount(const ChatMessage& message);

// "A is typing...", "A, B is typing...", "A, B +1 is typing..."; empty for nobody.
QString typingLine(const QStringList& names);
// What carries the messages now, as the chat's header and empty page say it: the cloud when the
// network is up and the cloud answers, the LAN while this counter has a shop address.
struct LinkState {
    QString chip;     // the empty page's line
    QString subtitle; // the header's line
    bool allUp = false;
};
LinkState linkState(bool cloudUp, bool lanUp);
// The opacity of a typing dot `elapsedMs` into the 900 ms period, rising from 0.3 to 1.0 between
// `from` and `to` (fractions of the period).
double dotOpacity(qint64 elapsedMs, double from, double to);

// The shared record of a message: none when absent or not a JSON object.
std::optional<QJsonObject> parseAttachment(const std::optional<QString>& json);
// A key that holds text; any other value counts as absent.
std::optional<QString> textKey(const QJsonObject& object, const QString& key);
// A money figure of a shared record as every screen shows it ("₹1,23,456.50", "−₹200.00"): a number,
// or text that reads as one; absent or unreadable is "₹0.00", a figure no shop could hold "—".
QString money(const QJsonValue& value);
// A value in its plain text form: 12 → "12", 12.5 → "12.5", text as it stands.
QString plainText(const QJsonValue& value);
QString plainText(const QJsonObject& object);

// "INVOICE", "PRODUCT", "CUSTOMER", "PROCUREMENT" or "RECORD".
QString cardLabel(ChatMessageType type);
QColor accent(ChatMessageType type);
// An emoji for the kind of record, the same on the card and in the deck.
QString recordIcon(ChatMessageType type);
bool isRecord(ChatMessageType type);
// A card's lines under its header: the title first.
QStringList cardLines(ChatMessageType type, const QJsonObject& attachment);

// A row of the deck's records tab: title and subtitle.
struct RecordRow {
    QString title;
    QString subtitle;
};
RecordRow recordRow(ChatMessageType type, const std::optional<QJsonObject>& attachment);

// A text message as rich text: with mentioned ids, each word beginning with "@" in bold (light blue
// on own bubbles, dark blue on others'); every character escaped.
QString textHtml(const QString& content, bool hasMentions, bool own);

// The one line of the reply preview for the message answered.
QString replyLine(const ChatMessage& target);

// Where the mention list stands for the text and its cursor: `keep` leaves it as it is (a cursor
// outside the text), otherwise `query` is the lower-cased text after the "@" being typed, or none
// when the cursor is not in a word that begins with "@".
struct MentionState {
    bool keep = false;
    std::optional<QString> query;
};
MentionState mentionState(const QString& text, int cursor);
// The candidates from the users typing whose name holds the query; by name.
QList<QPair<QString, QString>> mentionCandidates(const QHash<QString, QString>& typing, const QString& query);
// The text with "@", the name and a blank in place of the "@" word before the cursor, and the cursor
// after the blank; none when no "@" stands before the cursor.
std::optional<QPair<QString, int>> insertMention(const QString& text, int cursor, const QString& name);

// The horizontal speed of a drag in pixels per second.
double speed(int dx, qint64 dtMs);

} // namespace chat_forms
