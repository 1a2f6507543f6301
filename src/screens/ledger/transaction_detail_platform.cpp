/*
 * Fills the desktop's set of callbacks, through which the detail screen makes, shares, links and
 * copies a voucher.
 */
#include "screens/ledger/transaction_detail_platform.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "providers/app_context.h"
#include "utils/app_exception.h"
#include "utils/file_services.h"
#include "widgets/export_helper.h"
#include "widgets/system_url_opener.h"

TransactionDetailPlatform TransactionDetailPlatform::system(AppContext& context) {
    AppContext* app = &context;
    TransactionDetailPlatform p;
    // Holds the context by pointer, so the context must outlive every copy of this callback.
    p.voucherBytes = [app](const FinancialTransaction& t, const std::optional<Vendor>& vendor) {
        return ExportHelper::transactionVoucherBytes(app->clock(), t, vendor);
    };
    // The desktop's share of a PDF is its save dialog.
    p.shareFile = [app](const QString& path, const QString&, const QString&) {
        FileServices* files = app->fileServices();
        if (!files) throw AppException(QStringLiteral("No file services are available on this terminal"));
        // The file is read whole and goes on as bytes with its bare name; the MIME type and the
        // subject have no use here.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw AppException(QStringLiteral("The voucher could not be read"));
        files->sharePdf(file.readAll(), QFileInfo(path).fileName());
    };
    // std::function needs a copyable target, so copies of the platform share one opener, which
    // lives as long as the last of them.
    auto opener = std::make_shared<SystemUrlOpener>();
    p.launch = [opener](const QUrl& url) { return opener->open(url); };
    p.copyText = [](const QString& text) { QApplication::clipboard()->setText(text); };
    return p;
}
