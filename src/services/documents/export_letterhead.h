#pragma once

#include <QString>
#include <optional>

#include "models/vendor.h"

// The shop's lines at the head of the table exports and the voucher: trimmed, with the suite's name
// when there is no usable shop profile.
struct ExportLetterhead {
    static inline const QString kFallbackName = QStringLiteral("quarno Business Suite");

    QString shopName = kFallbackName;
    QString gstin;
    QString address;
    QString phone;

    static ExportLetterhead from(const std::optional<Vendor>& vendor);
};
