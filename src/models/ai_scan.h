#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/product.h"
#include "models/product_batch.h"

// What the AI service read from a photo, as the scan screens and the matcher use it. The readers
// are lenient where the service is known to vary (numbers written as text, "12%"), and strict where
// a wrong type means the reply is not what was asked for: they then throw AppException, and the
// scanner turns the whole reply into its empty result.

// One line of a scanned sale list or prescription.
struct AiScannedItem {
    QString name;
    double quantity = 1.0;
    QString unit = QStringLiteral("pcs");
    QStringList aliases;

    // name (a text, trimmed), quantity (a number), unit (a text, kept as given) and aliases (texts,
    // trimmed, blanks dropped); absent or null keys take the defaults above.
    static AiScannedItem fromJson(const QJsonObject& json);
    bool operator==(const AiScannedItem&) const = default;
};

// One scanned line matched to the catalogue: the product found for it and that product's
// first-expiry batch with stock, each none when not found.
struct AiMatchedItem {
    AiScannedItem scannedItem;
    std::optional<Product> product;
    std::optional<ProductBatch> batch;
    // The scanned quantity in the product's selling units, rounded up (the scanned quantity
    // rounded up when no product was found).
    int quantity = 1;
    // Set when the list counts the line in a unit the product is not sold or packed in: the
    // quantity is as listed and the review asks the user to check it.
    QString quantityCheck;
};

// A product's catalogue fields read from its package.
struct AiProductScanResult {
    QString name;
    QString brand;
    std::optional<QString> genericName;
    std::optional<QString> shortName;
    std::optional<QString> hsnCode;
    std::optional<double> gstRate;
    QString unit = QStringLiteral("piece");
    double packSize = 1.0;
    QString packSizeUnit = QStringLiteral("piece");
    std::optional<double> sellingPrice;
    std::optional<QString> description;
    std::optional<QString> manufacturer;
    std::optional<QString> composition;
    std::optional<QString> formulation;
    std::optional<QString> strength;
    std::optional<QString> storageConditions;
    std::optional<QString> barcode;
    QString category = QStringLiteral("General");
    QString subCategory = QStringLiteral("General");
    QString productType = QStringLiteral("General");
    std::optional<QString> scheduleType;
    std::optional<bool> isPrescriptionRequired;
    std::optional<qint64> reorderTrigger;
    std::optional<qint64> reorderQuantity;
    std::optional<qint64> defaultRefillDays;
    std::optional<qint64> returnToSupplierBeforeExpiryDays;

    static AiProductScanResult fromJson(const QJsonObject& json);
    bool operator==(const AiProductScanResult&) const = default;
};

// The reading rules the scan records share.
namespace ai_json {
// The value under `key`, or none when it is absent or null.
std::optional<QJsonValue> present(const QJsonObject& json, const QString& key);
// Any value as text: texts as they are, numbers in their shortest form, true/false, arrays and
// objects as compact JSON.
QString asText(const QJsonValue& value);
// A text or absent (the fallback); any other type throws.
QString requiredText(const QJsonObject& json, const QString& key, const QString& fallback);
// Any value as trimmed text; none when absent.
std::optional<QString> anyText(const QJsonObject& json, const QString& key);
// A number as it is; any other value as text, read from its first number (firstNumber); none
// when absent or without a digit.
std::optional<double> lenientNumber(const QJsonObject& json, const QString& key);
// The first number a text shows: its first run of digits without the commas inside it, with a
// full stop and the digits after it ("₹ 1,250.50/-" → 1250.5, "10 strips" → 10, "18%" → 18); a
// full stop just before the digits is a decimal point unless a letter or a currency sign stands
// before it (".50" → 0.5, "Rs.30" → 30). None without a digit.
std::optional<double> firstNumber(const QString& text);
// A number truncated toward zero; any other value as text with everything but digits and "-"
// removed, then parsed as a whole number; none when absent or unreadable.
std::optional<qint64> lenientWholeNumber(const QJsonObject& json, const QString& key);
} // namespace ai_json
