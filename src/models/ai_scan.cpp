/*
 * Reads the JSON of AI scans into typed records, allowing for values of the wrong type. The
 * ai_json readers rest on present, which treats a missing key and null alike; requiredText throws
 * on a non-text, while anyText and the lenient number readers convert what they can. The two
 * fromJson functions choose a reader per field. One wrongly typed required text thus rejects the
 * whole object with an AppException, whereas an unreadable selling price is merely none.
 */
#include "models/ai_scan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <limits>

#include "utils/app_exception.h"
#include "utils/ordered_json.h"

namespace ai_json {

std::optional<QJsonValue> present(const QJsonObject& json, const QString& key) {
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    return value;
}

// Gives a text for every JSON type: lists and objects as compact JSON, null and undefined as an
// empty text.
QString asText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // Below 9e15 a double holds whole numbers exactly and the cast to qint64 loses nothing;
        // larger values and fractions go to formatDouble.
        const double d = value.toDouble();
        // A whole number reads as the service wrote it ("10", not "10.0").
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9e15) return QString::number(qint64(d));
        return OrderedJson::formatDouble(d);
    }
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default: return QString();
    }
}

// The fallback stands in for a missing key or null only. An empty text is returned as it is, and
// nothing is trimmed here, so callers trim where it matters.
QString requiredText(const QJsonObject& json, const QString& key, const QString& fallback) {
    const auto value = present(json, key);
    if (!value) return fallback;
    if (!value->isString()) throw AppException(QStringLiteral("\"%1\" is not a text").arg(key));
    return value->toString();
}

// Unlike requiredText this does not throw on a number: 3004 becomes "3004". A blank text comes
// back as an empty text, not as none.
std::optional<QString> anyText(const QJsonObject& json, const QString& key) {
    const auto value = present(json, key);
    if (!value) return std::nullopt;
    return asText(*value).trimmed();
}

// A JSON number is taken unchanged, sign included; anything else is turned into text and searched,
// so "18%" gives 18 and true gives none.
std::optional<double> lenientNumber(const QJsonObject& json, const QString& key) {
    const auto value = present(json, key);
    if (!value) return std::nullopt;
    if (value->isDouble()) return value->toDouble();
    return firstNumber(asText(*value));
}

// Finds the first number in a text: "MRP Rs.1,250.50 incl." gives 1250.5, and a text without a
// digit gives none.
std::optional<double> firstNumber(const QString& text) {
    // An index outside the text counts as no digit, so the look-ahead with i + 1 below needs no
    // check of its own.
    const auto digit = [&](qsizetype i) { return i >= 0 && i < text.size() && text[i] >= u'0' && text[i] <= u'9'; };
    qsizetype i = 0;
    while (i < text.size() && !digit(i)) ++i;
    if (i == text.size()) return std::nullopt;
    QString kept;
    // ".50" is half a rupee, but the stop of "Rs.30" or "MRP Rs.45" only ends an abbreviation.
    if (i > 0 && text[i - 1] == u'.') {
        // A letter or currency sign before the stop marks an abbreviation. In "@ .50" a blank
        // stands there, so kept starts as "0." and the result is 0.5.
        const bool abbreviation = i > 1 && (text[i - 2].isLetter() || text[i - 2].category() == QChar::Symbol_Currency);
        if (!abbreviation) kept = QStringLiteral("0.");
    }
    // The run of digits, with the grouping commas inside it dropped ("1,00,000").
    for (; i < text.size(); ++i) {
        // A comma is skipped only when a digit follows, so "1,00,000" gives 100000 while "45, 50"
        // stops at 45.
        if (digit(i))
            kept += text[i];
        else if (text[i] != u',' || !digit(i + 1))
            break;
    }
    // A fraction is read once: after a leading "0." no second stop is taken, and a stop without a
    // digit behind it, as in "45.", ends the number.
    if (!kept.contains(u'.') && i < text.size() && text[i] == u'.' && digit(i + 1)) {
        kept += u'.';
        for (++i; digit(i); ++i) kept += text[i];
    }
    bool ok = false;
    const double parsed = kept.toDouble(&ok);
    // A run of digits too long for a double counts as unreadable.
    if (!ok || !std::isfinite(parsed)) return std::nullopt;
    return parsed;
}

std::optional<qint64> lenientWholeNumber(const QJsonObject& json, const QString& key) {
    const auto value = present(json, key);
    if (!value) return std::nullopt;
    if (value->isDouble()) {
        // Cuts towards zero, so 12.7 gives 12.
        const double d = std::trunc(value->toDouble());
        // Casting a double outside the range of qint64 is undefined in C++, so the limit is set at
        // half that range, well before the edge.
        if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<qint64>::max() / 2)) return std::nullopt;
        return qint64(d);
    }
    // Digits and hyphens are joined across the whole text: "30 days" gives 30. "10-15" stays
    // "10-15", which toLongLong refuses, so a range gives none, as does a text without digits.
    QString kept;
    for (const QChar c : asText(*value))
        if ((c >= u'0' && c <= u'9') || c == u'-') kept += c;
    bool ok = false;
    const qint64 parsed = kept.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return parsed;
}

} // namespace ai_json

// Stricter than the product reader: a quantity sent as the text "2" throws instead of being
// converted, and so does an alias that is not a text. A missing quantity keeps the value a new
// item starts with.
AiScannedItem AiScannedItem::fromJson(const QJsonObject& json) {
    AiScannedItem item;
    item.name = ai_json::requiredText(json, QStringLiteral("name"), QString()).trimmed();
    if (const auto quantity = ai_json::present(json, QStringLiteral("quantity"))) {
        if (!quantity->isDouble()) throw AppException(QStringLiteral("\"quantity\" is not a number"));
        item.quantity = quantity->toDouble();
    }
    item.unit = ai_json::requiredText(json, QStringLiteral("unit"), QStringLiteral("pcs"));
    if (const auto aliases = ai_json::present(json, QStringLiteral("aliases"))) {
        if (!aliases->isArray()) throw AppException(QStringLiteral("\"aliases\" is not a list"));
        for (const QJsonValue& alias : aliases->toArray()) {
            if (!alias.isString()) throw AppException(QStringLiteral("an alias is not a text"));
            const QString trimmed = alias.toString().trimmed();
            // Blank aliases are dropped without an error.
            if (!trimmed.isEmpty()) item.aliases << trimmed;
        }
    }
    return item;
}

AiProductScanResult AiProductScanResult::fromJson(const QJsonObject& json) {
    using namespace ai_json;
    // Three answers are possible: "TRUE" and true both give true, while a missing value or
    // anything else, such as 1 or "yes", gives none, so that unknown is not read as no.
    const auto prescription = [&]() -> std::optional<bool> {
        const auto value = present(json, QStringLiteral("isPrescriptionRequired"));
        if (!value) return std::nullopt;
        if (value->isBool()) return value->toBool();
        const QString text = asText(*value).toLower();
        if (text == QStringLiteral("true")) return true;
        if (text == QStringLiteral("false")) return false;
        return std::nullopt;
    };
    AiProductScanResult r;
    r.name = requiredText(json, QStringLiteral("name"), QString()).trimmed();
    r.brand = requiredText(json, QStringLiteral("brand"), QString()).trimmed();
    r.genericName = anyText(json, QStringLiteral("genericName"));
    r.shortName = anyText(json, QStringLiteral("shortName"));
    r.hsnCode = anyText(json, QStringLiteral("hsnCode"));
    r.gstRate = lenientNumber(json, QStringLiteral("gstRate"));
    r.unit = requiredText(json, QStringLiteral("unit"), QStringLiteral("piece"));
    // Missing or unreadable gives one unit per pack; "10 tablets" gives 10.
    r.packSize = lenientNumber(json, QStringLiteral("packSize")).value_or(1.0);
    r.packSizeUnit = requiredText(json, QStringLiteral("packSizeUnit"), QStringLiteral("piece"));
    r.sellingPrice = lenientNumber(json, QStringLiteral("sellingPrice"));
    r.description = anyText(json, QStringLiteral("description"));
    r.manufacturer = anyText(json, QStringLiteral("manufacturer"));
    r.composition = anyText(json, QStringLiteral("composition"));
    r.formulation = anyText(json, QStringLiteral("formulation"));
    r.strength = anyText(json, QStringLiteral("strength"));
    r.storageConditions = anyText(json, QStringLiteral("storageConditions"));
    r.barcode = anyText(json, QStringLiteral("barcode"));
    r.category = requiredText(json, QStringLiteral("category"), QStringLiteral("General"));
    r.subCategory = requiredText(json, QStringLiteral("subCategory"), QStringLiteral("General"));
    r.productType = requiredText(json, QStringLiteral("productType"), QStringLiteral("General"));
    r.scheduleType = anyText(json, QStringLiteral("scheduleType"));
    r.isPrescriptionRequired = prescription();
    // These counts have no default, so none tells the caller that the label gave no usable figure.
    r.reorderTrigger = lenientWholeNumber(json, QStringLiteral("reorderTrigger"));
    r.reorderQuantity = lenientWholeNumber(json, QStringLiteral("reorderQuantity"));
    r.defaultRefillDays = lenientWholeNumber(json, QStringLiteral("defaultRefillDays"));
    r.returnToSupplierBeforeExpiryDays = lenientWholeNumber(json, QStringLiteral("returnToSupplierBeforeExpiryDays"));
    return r;
}
