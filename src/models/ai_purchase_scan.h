#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "models/product.h"
#include "utils/ordered_json.h"

// A supplier's bill read from a photo: the supplier, the lines, and each line as the bill screen
// edits it. The readers throw AppException where a field that must be a text is not one.

struct AiScannedSupplier {
    QString name;
    std::optional<QString> phone;
    std::optional<QString> email;
    // "gstNumber", else the "gstin" the prompt asks for.
    std::optional<QString> gstNumber;
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> district;
    std::optional<QString> state;
    std::optional<QString> pincode;

    static AiScannedSupplier fromJson(const QJsonObject& json);
    // The nine keys in field order, none as null.
    OrderedJson toJson() const;
    bool operator==(const AiScannedSupplier&) const = default;
};

struct AiScannedPurchaseItem {
    QString name;
    double quantity = 1.0;
    QString unit = QStringLiteral("pcs");
    double mrp = 0.0;
    double costPrice = 0.0;
    std::optional<double> gstRate;
    std::optional<QString> hsnCode;
    // "batchNumber", else the "batchNo" the prompt asks for.
    std::optional<QString> batchNumber;
    // Local dates at midnight (or the time the service gave).
    std::optional<QDateTime> expiryDate;
    std::optional<QDateTime> manufacturingDate;
    QString category = QStringLiteral("General");
    QString subCategory = QStringLiteral("General");
    QString productType = QStringLiteral("General");
    QStringList aliases;

    static AiScannedPurchaseItem fromJson(const QJsonObject& json);
    // The fourteen keys in field order; dates as local ISO date-times with milliseconds, none as null.
    OrderedJson toJson() const;
    bool operator==(const AiScannedPurchaseItem&) const = default;

    // A bill's date: an ISO date or date-time, or three numbers split by "-", "/" or "." read as
    // year-month-day (a four-digit first part), day-month-year (a four-digit last part) or
    // day-month-two-digit-year (20xx). Anything else, and a date that does not exist, is none.
    static std::optional<QDateTime> readDate(const QJsonValue& value);
    // A list (each element as trimmed text) or a text split at commas; blanks dropped.
    static QStringList readAliases(const QJsonValue& value);
};

struct AiPurchaseScanResponse {
    AiScannedSupplier supplier;
    std::vector<AiScannedPurchaseItem> items;
};

// One editable line of the bill screen.
struct AiMatchedPurchaseItem {
    AiScannedPurchaseItem scannedItem;
    std::optional<Product> matchedProduct;
    bool isSelected = true;
    double quantity = 1.0;
    double costPrice = 0.0;
    double mrp = 0.0;
    QString batchNumber;
    std::optional<QDateTime> expiryDate;

    // The line as the scan gave it, with `product` (or none) as its match.
    static AiMatchedPurchaseItem of(const AiScannedPurchaseItem& scanned, std::optional<Product> product);
    // The same line linked to `product`, and selected.
    AiMatchedPurchaseItem copyWith(const Product& product) const;
};
