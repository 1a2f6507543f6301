/*
 * Reads a scanned supplier bill from JSON into supplier and line records, and writes those records
 * back as JSON. Each fromJson picks a reader per key: names, units and classification must be
 * texts or the read throws, while other fields are converted leniently or left at none or a
 * default. Dates go through readDate, which tries the ISO form first and three split numbers
 * second. AiMatchedPurchaseItem then copies a scanned line into editable values, keeping the scan
 * itself beside them.
 */
#include "models/ai_purchase_scan.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTimeZone>

#include "models/ai_scan.h"

namespace {

OrderedJson textOrNull(const std::optional<QString>& text) { return text ? OrderedJson(*text) : OrderedJson(); }

// The text is local time without a zone, which readIso takes as local again, so a date written and
// read back in the same time zone keeps its value.
OrderedJson dateOrNull(const std::optional<QDateTime>& at) {
    return at ? OrderedJson(at->toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))) : OrderedJson();
}

// The forms the standard ISO-8601 reader takes: a date with or without hyphens, optionally a time
// (with or without colons, seconds and fractions) after "T" or a blank, and a zone ("Z" or ±hh:mm).
std::optional<QDateTime> readIso(const QString& text) {
    // Captures 1 to 3 are the date, 4 to 7 hour, minute, second and fraction, 8 the zone. A zone
    // is accepted only after a time. Month and day need two digits each, so "2025-1-5" fails here
    // and is left to readSplit.
    static const QRegularExpression form(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?\s?([zZ]|[-+]\d\d(?::?\d\d)?)?)?$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid()) return std::nullopt;
    // The fraction is cut or padded to three digits: "5" becomes "500", or 500 ms, and "123456"
    // becomes 123 ms.
    const int ms = m.captured(7).isEmpty() ? 0 : m.captured(7).left(3).leftJustified(3, u'0').toInt();
    // Parts that did not match are empty and toInt makes them 0, so a bare date becomes midnight.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!time.isValid()) return std::nullopt;
    const QString zone = m.captured(8);
    if (zone.isEmpty()) return QDateTime(date, time);
    int offsetSecs = 0;
    if (zone.compare(QStringLiteral("z"), Qt::CaseInsensitive) != 0) {
        const QString digits = zone.mid(1).remove(u':');
        // "+05:30" becomes "0530", then (5 * 60 + 30) * 60 = 19800 seconds; "-" flips the sign,
        // and missing minutes count as 0.
        offsetSecs = (digits.left(2).toInt() * 60 + digits.mid(2, 2).toInt()) * 60 * (zone.startsWith(u'-') ? -1 : 1);
    }
    // Converting to local time can change the day: 20:00 UTC on 31 January is 01:30 on 1 February
    // at +05:30.
    return QDateTime(date, time, QTimeZone(offsetSecs)).toLocalTime();
}

// Takes day before month unless the year comes first: "31/12/25" is 31 December 2025, while
// "12/31/2025" has month 31 and gives none.
std::optional<QDateTime> readSplit(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[-/.]"));
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    const QStringList parts = text.split(separators);
    if (parts.size() != 3) return std::nullopt;
    for (const QString& p : parts)
        if (!digits.match(p).hasMatch()) return std::nullopt;
    int year = 0, month = 0, day = 0;
    // The four-digit part shows where the year stands. The first part is tested before the last,
    // and a two-digit last part is taken as a year only when neither has four digits.
    if (parts[0].size() == 4) {
        year = parts[0].toInt(), month = parts[1].toInt(), day = parts[2].toInt();
    } else if (parts[2].size() == 4) {
        day = parts[0].toInt(), month = parts[1].toInt(), year = parts[2].toInt();
    } else if (parts[2].size() == 2) {
        day = parts[0].toInt(), month = parts[1].toInt(), year = 2000 + parts[2].toInt();
    } else {
        return std::nullopt;
    }
    // 31/04 is no day of any year: it is not taken as 1 May.
    const QDate date(year, month, day);
    if (!date.isValid()) return std::nullopt;
    return QDateTime(date, QTime(0, 0));
}

// The other key is read only if the first is missing or null; an empty text under the first key
// still counts as present.
std::optional<QString> eitherText(const QJsonObject& json, const QString& key, const QString& otherKey) {
    if (ai_json::present(json, key)) return ai_json::anyText(json, key);
    return ai_json::anyText(json, otherKey);
}

} // namespace

AiScannedSupplier AiScannedSupplier::fromJson(const QJsonObject& json) {
    using ai_json::anyText;
    AiScannedSupplier s;
    s.name = ai_json::requiredText(json, QStringLiteral("name"), QString()).trimmed();
    s.phone = anyText(json, QStringLiteral("phone"));
    s.email = anyText(json, QStringLiteral("email"));
    s.gstNumber = eitherText(json, QStringLiteral("gstNumber"), QStringLiteral("gstin"));
    s.address = anyText(json, QStringLiteral("address"));
    s.city = anyText(json, QStringLiteral("city"));
    s.district = anyText(json, QStringLiteral("district"));
    s.state = anyText(json, QStringLiteral("state"));
    s.pincode = anyText(json, QStringLiteral("pincode"));
    return s;
}

OrderedJson AiScannedSupplier::toJson() const {
    OrderedJson o = OrderedJson::object();
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("phone"), textOrNull(phone));
    o.insert(QStringLiteral("email"), textOrNull(email));
    o.insert(QStringLiteral("gstNumber"), textOrNull(gstNumber));
    o.insert(QStringLiteral("address"), textOrNull(address));
    o.insert(QStringLiteral("city"), textOrNull(city));
    o.insert(QStringLiteral("district"), textOrNull(district));
    o.insert(QStringLiteral("state"), textOrNull(state));
    o.insert(QStringLiteral("pincode"), textOrNull(pincode));
    return o;
}

std::optional<QDateTime> AiScannedPurchaseItem::readDate(const QJsonValue& value) {
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    // asText lets a date sent as a number through too: 20251231 becomes "20251231", which readIso
    // reads as 31 December 2025.
    const QString text = ai_json::asText(value).trimmed();
    if (text.isEmpty()) return std::nullopt;
    if (const auto iso = readIso(text)) return iso;
    return readSplit(text);
}

// "Milk, , Doodh" gives "Milk" and "Doodh". A value that is neither a list nor a text gives an
// empty list instead of an error.
QStringList AiScannedPurchaseItem::readAliases(const QJsonValue& value) {
    QStringList out;
    const auto keep = [&out](const QString& text) {
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty()) out << trimmed;
    };
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            if (!element.isNull()) keep(ai_json::asText(element));
    } else if (value.isString()) {
        for (const QString& piece : value.toString().split(u',')) keep(piece);
    }
    return out;
}

AiScannedPurchaseItem AiScannedPurchaseItem::fromJson(const QJsonObject& json) {
    using namespace ai_json;
    AiScannedPurchaseItem i;
    i.name = requiredText(json, QStringLiteral("name"), QString()).trimmed();
    // The default covers a missing quantity as well as a text with no number in it; "12 pcs" gives
    // 12.
    i.quantity = lenientNumber(json, QStringLiteral("quantity")).value_or(1.0);
    i.unit = requiredText(json, QStringLiteral("unit"), QStringLiteral("pcs"));
    i.mrp = lenientNumber(json, QStringLiteral("mrp")).value_or(0.0);
    i.costPrice = lenientNumber(json, QStringLiteral("costPrice")).value_or(0.0);
    // Left as none when unreadable, unlike the prices, so an unknown rate stays distinct from a
    // rate of 0.
    i.gstRate = lenientNumber(json, QStringLiteral("gstRate"));
    i.hsnCode = anyText(json, QStringLiteral("hsnCode"));
    i.batchNumber = eitherText(json, QStringLiteral("batchNumber"), QStringLiteral("batchNo"));
    i.expiryDate = readDate(json.value(QStringLiteral("expiryDate")));
    i.manufacturingDate = readDate(json.value(QStringLiteral("manufacturingDate")));
    i.category = requiredText(json, QStringLiteral("category"), QStringLiteral("General"));
    i.subCategory = requiredText(json, QStringLiteral("subCategory"), QStringLiteral("General"));
    i.productType = requiredText(json, QStringLiteral("productType"), QStringLiteral("General"));
    i.aliases = readAliases(json.value(QStringLiteral("aliases")));
    return i;
}

OrderedJson AiScannedPurchaseItem::toJson() const {
    OrderedJson aliasList = OrderedJson::array();
    for (const QString& a : aliases) aliasList.append(a);
    OrderedJson o = OrderedJson::object();
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("quantity"), quantity);
    o.insert(QStringLiteral("unit"), unit);
    o.insert(QStringLiteral("mrp"), mrp);
    o.insert(QStringLiteral("costPrice"), costPrice);
    o.insert(QStringLiteral("gstRate"), gstRate ? OrderedJson(*gstRate) : OrderedJson());
    o.insert(QStringLiteral("hsnCode"), textOrNull(hsnCode));
    o.insert(QStringLiteral("batchNumber"), textOrNull(batchNumber));
    o.insert(QStringLiteral("expiryDate"), dateOrNull(expiryDate));
    o.insert(QStringLiteral("manufacturingDate"), dateOrNull(manufacturingDate));
    o.insert(QStringLiteral("category"), category);
    o.insert(QStringLiteral("subCategory"), subCategory);
    o.insert(QStringLiteral("productType"), productType);
    o.insert(QStringLiteral("aliases"), std::move(aliasList));
    return o;
}

// Quantity, prices, batch and expiry are copied out of the scan, so editing the line leaves
// scannedItem as it was read. A missing batch number becomes an empty text.
AiMatchedPurchaseItem AiMatchedPurchaseItem::of(const AiScannedPurchaseItem& scanned, std::optional<Product> product) {
    AiMatchedPurchaseItem m;
    m.scannedItem = scanned;
    m.matchedProduct = std::move(product);
    m.isSelected = true;
    m.quantity = scanned.quantity;
    m.costPrice = scanned.costPrice;
    m.mrp = scanned.mrp;
    m.batchNumber = scanned.batchNumber.value_or(QString());
    m.expiryDate = scanned.expiryDate;
    return m;
}

// Copies the line as it stands now, so quantities and prices the user has already edited survive
// the change of product.
AiMatchedPurchaseItem AiMatchedPurchaseItem::copyWith(const Product& product) const {
    AiMatchedPurchaseItem copy = *this;
    copy.matchedProduct = product;
    copy.isSelected = true;
    return copy;
}
