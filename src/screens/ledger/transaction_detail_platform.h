#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "models/financial_transaction.h"
#include "models/vendor.h"

class AppContext;

// What the detail screen hands to the system: the voucher's bytes (blocking, on a worker), the
// share sheet, the link launcher and the clipboard. Tests put recording forms in its place.
struct TransactionDetailPlatform {
    std::function<QByteArray(const FinancialTransaction&, const std::optional<Vendor>&)> voucherBytes;
    // Hands one file to the share sheet; throws an AppException when it cannot. GUI thread.
    std::function<void(const QString& path, const QString& mimeType, const QString& subject)> shareFile;
    // Opens a link in an outside application; false when the system did not take it.
    std::function<bool(const QUrl& url)> launch;
    std::function<void(const QString& text)> copyText;

    // The desktop's forms: the export voucher, the PDF save dialog as the share sheet, the
    // system's link opener and the clipboard.
    static TransactionDetailPlatform system(AppContext& context);
};
