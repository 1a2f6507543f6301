/*
 * Turns a table into a PDF or a workbook on a worker thread, then finishes on the GUI thread. Both
 * exports copy their input into a content object, build the bytes in the worker and receive either
 * a value or an error text. The PDF is handed over for saving only afterwards, while the screen
 * still exists; the workbook is written by the worker itself, so closing the screen does not lose
 * it. The voucher at the end is built directly on the calling thread.
 */
#include "widgets/export_helper.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

#include "services/documents/export_letterhead.h"
#include "services/documents/export_names.h"
#include "services/documents/table_document.h"
#include "services/documents/table_workbook.h"
#include "services/documents/transaction_voucher.h"
#include "utils/app_exception.h"
#include "utils/clock.h"
#include "utils/error_text.h"
#include "utils/file_services.h"
#include "widgets/snack_bar.h"

namespace {

// What a worker hands back: its value, or the text of its failure.
template <class T>
struct Outcome {
    // The worker fills exactly one of the two, so the finishing step tests `error` and may then
    // read `value`.
    std::optional<T> value;
    std::optional<QString> error;
};

// Runs `work` on the pool and `finish` with its outcome on the GUI thread, also when the screen is
// gone by then (the guard tells which).
template <class Work, class Finish>
void runExport(QWidget* screen, Work work, Finish finish) {
    using T = std::invoke_result_t<Work>;
    // Has no parent because it must outlive the screen, so that `finish` and the caller's `done`
    // still run after the screen is closed.
    auto* watcher = new QFutureWatcher<Outcome<T>>();
    QObject::connect(watcher, &QFutureWatcher<Outcome<T>>::finished, watcher,
                     [watcher, guard = QPointer<QWidget>(screen), finish = std::move(finish)]() mutable {
                         Outcome<T> outcome = watcher->result();
                         // Deleted later, not here, because the watcher's connection owns the
                         // lambda that is running.
                         watcher->deleteLater();
                         finish(guard, std::move(outcome));
                     });
    // Started after the signal is connected, so that even very short work cannot finish unnoticed.
    watcher->setFuture(QtConcurrent::run([work = std::move(work)]() mutable {
        Outcome<T> outcome;
        try {
            outcome.value.emplace(work());
        } catch (...) {
            // The failure is turned into text on the worker, so no exception has to cross to the
            // GUI thread.
            outcome.error = errorText(std::current_exception());
        }
        return outcome;
    }));
}

// The shop's profile, or none when there is none or it cannot be read.
std::optional<Vendor> shopProfile(const ExportSources& sources) {
    // A missing profile does not stop an export: the letterhead is then made from no vendor.
    if (!sources.shopProfile) return std::nullopt;
    try {
        return sources.shopProfile();
    } catch (...) {
        return std::nullopt;
    }
}

// Turns a missing service into an exception, which reaches the user as the export's error text
// instead of a null dereference.
FileServices& files(FileServices* files) {
    if (!files) throw AppException(QStringLiteral("No file services are available on this terminal"));
    return *files;
}

QDateTime now(const ExportSources& sources) {
    if (!sources.clock) throw AppException(QStringLiteral("The export was given no clock"));
    return sources.clock->now();
}

void showError(const QPointer<QWidget>& screen, const QString& message) {
    if (screen) SnackBar::showError(screen, message);
}

// Carries the name along with the bytes, because the file is saved in the later GUI step.
struct PdfExport {
    QByteArray bytes;
    QString fileName;
};

} // namespace

void ExportHelper::exportPdf(QWidget* screen, ExportSources sources, const QString& title, const QStringList& headers,
                             const std::vector<QStringList>& rows, const std::vector<double>& columnWidths,
                             const QString& subtitle, const std::optional<QString>& footer, Done done) {
    TableDocument::Content content{title, headers, rows, columnWidths, subtitle, footer};
    // Copied out before `sources` is moved into the worker. It is a plain pointer, so the services
    // must stay alive until the export has finished.
    FileServices* fileServices = sources.files;
    runExport(
        screen,
        [sources = std::move(sources), content = std::move(content)] {
            const ExportLetterhead letterhead = ExportLetterhead::from(shopProfile(sources));
            // Read once, so the time given to the document and the one in its file name are the
            // same.
            const QDateTime stamp = now(sources);
            const QByteArray bytes = TableDocument::build(content, letterhead, stamp).toPdf();
            if (bytes.isEmpty()) throw AppException(QStringLiteral("The PDF came out empty"));
            return PdfExport{bytes, TableDocument::fileName(content.title, stamp)};
        },
        [fileServices, done = std::move(done)](const QPointer<QWidget>& guard, Outcome<PdfExport> outcome) {
            if (outcome.error) {
                showError(guard, kPdfFailed + *outcome.error);
            } else if (guard) {
                // The save dialog belongs to the screen: once it is gone, nothing is asked.
                try {
                    files(fileServices).sharePdf(outcome.value->bytes, outcome.value->fileName);
                } catch (...) {
                    showError(guard, kPdfFailed + errorText(std::current_exception()));
                }
            }
            // Reached after success, failure and a closed screen alike, so a caller can use it to
            // end its busy state.
            if (done) done();
        });
}

void ExportHelper::exportExcel(QWidget* screen, ExportSources sources, const QString& title, const QStringList& headers,
                               const std::vector<WorkbookRow>& rows, const std::optional<QString>& summaryLine,
                               Done done) {
    TableWorkbook::Content content{title, headers, rows, summaryLine};
    FileServices* fileServices = sources.files;
    runExport(
        screen,
        [sources = std::move(sources), content = std::move(content)] {
            const ExportLetterhead letterhead = ExportLetterhead::from(shopProfile(sources));
            const QDateTime stamp = now(sources);
            const QByteArray bytes = TableWorkbook::bytes(content, letterhead, stamp);
            FileServices& target = files(sources.files);
            const QString name = ExportNames::fileName(content.title, stamp, QStringLiteral(".xlsx"));
            // The value returned is used below as the path of the saved workbook, both to open it
            // and to tell the user.
            return target.writeNewFile(target.documentsFolder(), name, bytes);
        },
        [fileServices, done = std::move(done)](const QPointer<QWidget>& guard, Outcome<QString> outcome) {
            if (outcome.error) {
                // The error is shown only if the screen still exists; otherwise it is dropped.
                showError(guard, kExcelFailed + *outcome.error);
            } else if (fileServices) {
                // Where nothing opens the workbook, the user is told where it went.
                if (!fileServices->openFile(*outcome.value) && guard)
                    SnackBar::showSuccess(guard, QStringLiteral("Saved to ") + *outcome.value);
            }
            if (done) done();
        });
}

// Blocks until the PDF is built and catches nothing, so a failure reaches the caller as an
// exception, unlike in the exports above.
QByteArray ExportHelper::transactionVoucherBytes(const Clock& clock, const FinancialTransaction& transaction,
                                                 const std::optional<Vendor>& vendor) {
    return TransactionVoucher::build(transaction, ExportLetterhead::from(vendor), clock.now()).toPdf();
}

QString ExportHelper::txLabel(FinancialTransactionType type) { return TransactionVoucher::txLabel(type); }
