#pragma once

#include <QString>
#include <optional>

// A product label as the AI label scan read it and the user reviewed it. The texts that always come
// may be empty; the classification names are "General" when the reading had none.
struct AiProductScanResult {
    QString name{};
    QString brand{};
    QString unit{};
    double packSize = 1;
    QString packSizeUnit{};
    QString category = QStringLiteral("General");
    QString subCategory = QStringLiteral("General");
    QString productType = QStringLiteral("General");

    std::optional<QString> genericName{};
    std::optional<QString> shortName{};
    std::optional<QString> hsnCode{};
    std::optional<double> gstRate{};
    std::optional<double> sellingPrice{};
    std::optional<QString> description{};
    std::optional<QString> manufacturer{};
    std::optional<QString> composition{};
    std::optional<QString> formulation{};
    std::optional<QString> strength{};
    std::optional<QString> storageConditions{};
    std::optional<QString> barcode{};
    std::optional<QString> scheduleType{};
    std::optional<bool> isPrescriptionRequired{};
    std::optional<qint64> reorderTrigger{};
    std::optional<qint64> reorderQuantity{};
    std::optional<qint64> defaultRefillDays{};
    std::optional<qint64> returnToSupplierBeforeExpiryDays{};
};
