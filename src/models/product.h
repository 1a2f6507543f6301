#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>
#include <optional>
#include <vector>

#include "utils/ordered_json.h"

// When a product is due for reorder: at or below `triggerQuantity` units on hand.
struct ReorderPolicy {
    int triggerQuantity = 10;
    int reorderQuantity = 0; // 0: not set
};

// Quantity discount: `discountPercentage` off the unit rate from `minQuantity` units on; off below 1.
struct DiscountPolicy {
    int minQuantity = 0;
    double discountPercentage = 0;
};

struct WarrantyPolicy {
    int warrantyPeriodMonths = 0;
    std::optional<QString> warrantyConditions{};
};

// An attribute the taxonomy has no column for.
struct ProductAttribute {
    QString key{};
    QString value{};
    std::optional<QString> label{};

    // {"key", "value", "label"} in that order; a missing label is written as null.
    OrderedJson toJson() const;
    // A missing or null key or value reads as empty text, a missing or null label as none; a present
    // member that is not text throws AppException.
    static ProductAttribute fromJson(const QJsonObject& map);
};

// One catalogue item of the shop. Built with the time it is built at, then filled in place.
struct Product {
    explicit Product(const QDateTime& now) : lastModifiedAt(now), lastSyncedAt(now), createdAt(now) {}

    QString productId;
    QString name;
    std::optional<QString> genericName;
    std::optional<QString> shortName;
    QString sku;
    QString barcode;
    std::optional<QString> hsnCode;
    std::optional<double> gstRate;
    bool hsnApplicable = true;
    QString category = QStringLiteral("General");
    QString subCategory = QStringLiteral("General");
    QString productType = QStringLiteral("General");
    std::optional<QString> brand = QString();
    std::vector<ProductAttribute> customAttributes;
    QString manufacturer;
    QString composition;
    QString formulation;
    QString strength;
    double packSize = 1;
    QString packSizeUnit = QStringLiteral("piece");
    double mrp = 0;
    double sellingPrice = 0;
    double costPrice = 0;
    double margin = 0;
    QString scheduleType = QStringLiteral("OTC");
    bool isPrescriptionRequired = false;
    std::optional<QString> storageConditions = QString();
    std::optional<QString> rackLocation = QString();
    QString unit;
    double defaultDosagePerDay = 1;
    int defaultRefillDays = 0;
    QString vendorId;
    int totalStock = 0;
    ReorderPolicy reorderPolicy;
    DiscountPolicy discountPolicy;
    WarrantyPolicy warrantyPolicy;
    std::optional<QString> preferredSupplierId;
    int returnPeriodDays = 7;
    double refundPercentage = 100;
    int returnToSupplierBeforeExpiryDays = 0;
    QString searchTerms;
    std::optional<QString> imageUrl;
    // Held only while the product form is open; never stored or exchanged.
    std::optional<QString> description;
    QDateTime lastModifiedAt;
    QString lastModifiedBy;
    QDateTime lastSyncedAt;
    bool isSynced = false;
    bool isDeleted = false;
    std::optional<QDateTime> deletedAt;
    std::optional<QString> deletedBy;
    bool isActive = true;
    QDateTime createdAt;
    QString createdBy;

    // What the product form gives for a new product.
    struct CreateArgs {
        QString productId{};
        QString name{};
        std::optional<QString> genericName{};
        std::optional<QString> shortName{};
        QString sku{};
        QString barcode{};
        std::optional<QString> hsnCode{};
        std::optional<double> gstRate{};
        bool hsnApplicable = true;
        std::optional<QString> brand = QString();
        QString category = QStringLiteral("General");
        QString subCategory = QStringLiteral("General");
        QString productType = QStringLiteral("General");
        double mrp = 0;
        double sellingPrice = 0;
        double costPrice = 0;
        QString unit{};
        QString vendorId{};
        QString createdBy{};
        QString manufacturer{};
        QString composition{};
        QString formulation{};
        QString strength{};
        double packSize = 1;
        QString packSizeUnit = QStringLiteral("piece");
        QString scheduleType = QStringLiteral("OTC");
        bool isPrescriptionRequired = false;
        std::optional<QString> storageConditions = QString();
        std::optional<QString> rackLocation = QString();
        std::optional<QString> description{};
        int returnPeriodDays = 7;
        double refundPercentage = 100;
        int returnToSupplierBeforeExpiryDays = 0;
        double defaultDosagePerDay = 1;
        int defaultRefillDays = 0;
        std::vector<ProductAttribute> customAttributes{};
        std::optional<ReorderPolicy> reorderPolicy{};
        std::optional<DiscountPolicy> discountPolicy{};
        std::optional<WarrantyPolicy> warrantyPolicy{};
    };

    // A new, unsynced, active product with no stock, its margin worked out from the prices and its
    // search text built; `now` is the server-corrected time.
    static Product create(const CreateArgs& args, const QDateTime& now);

    // "<vendorId>-PRD-<terminal key or UNK>-<epoch ms>-<4 of A-Z0-9>". The time comes through the
    // process's unique millisecond source, so two products made in one millisecond differ.
    static QString makeId(const QString& vendorId, const QString& terminalKey, const QDateTime& now,
                          QRandomGenerator& random = *QRandomGenerator::global());

    // Lower-cased name, generic and short names, barcode, the three taxonomy names, brand and the
    // attribute values, joined by single blanks and trimmed at both ends only.
    void updateSearchTerms();

    // The stored form of an attribute list: compact JSON, "[]" for none.
    static QString attributesToJson(const std::vector<ProductAttribute>& attributes);
    // Empty text gives no attributes; anything but an array of attribute objects throws AppException.
    static std::vector<ProductAttribute> attributesFromJson(const QString& text);
};
