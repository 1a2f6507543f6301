#include "devices/qt_printing_service.h"

#include <QApplication>
#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QThread>
#include <exception>

#include "utils/app_exception.h"

namespace {

void paintOn(QPrinter& printer, const PrintableDocument& document) {
    try {
        document.paint(printer);
    } catch (const AppException&) {
        throw;
    } catch (const std::exception& e) {
        throw AppException(QStringLiteral("Printing failed: ") + QString::fromUtf8(e.what()));
    }
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted)
        throw AppException(QStringLiteral("Printing failed: the printer did not accept the job."));
}

} // namespace

QtPrintingService::QtPrintingService(QObject* parent) : QObject(parent) {}

std::vector<PrinterDescription> QtPrintingService::listPrinters() {
    std::vector<PrinterDescription> out;
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
        out.push_back({info.printerName(), info.description(), info.printerName() == defaultName});
    return out;
}

QString QtPrintingService::documentName(const QString& jobName) {
    QString stem = jobName;
    const bool pdf = stem.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    if (pdf) stem.chop(4);
    for (QChar& c : stem)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_') c = u'_';
    return pdf ? stem + QStringLiteral(".pdf") : stem;
}

void QtPrintingService::printDirect(const PrinterDescription& printer, const QString& jobName,
                                    const PrintableDocument& document, int copies) {
    // A QPrinter made from a printer the system no longer knows silently becomes a PDF printer with no
    // file: the job would vanish while reported as printed.
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer.url);
    if (info.isNull() || printer.url.isEmpty())
        throw AppException(QStringLiteral("Printer \"%1\" is not available.")
                               .arg(printer.name.isEmpty() ? printer.url : printer.name));
    QPrinter qprinter(info, QPrinter::HighResolution);
    if (qprinter.outputFormat() != QPrinter::NativeFormat)
        throw AppException(QStringLiteral("Printer \"%1\" is not available.")
                               .arg(printer.name.isEmpty() ? printer.url : printer.name));
    qprinter.setDocName(documentName(jobName));
    qprinter.setCopyCount(std::max(1, copies));
    paintOn(qprinter, document);
}

bool QtPrintingService::printWithDialog(const QString& jobName, const PrintableDocument& document, int copies) {
    if (QThread::currentThread() == thread()) return printWithDialogHere(jobName, document, copies);
    bool accepted = false;
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        this,
        [&] {
            try {
                accepted = printWithDialogHere(jobName, document, copies);
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure) std::rethrow_exception(failure);
    return accepted;
}

bool QtPrintingService::printWithDialogHere(const QString& jobName, const PrintableDocument& document, int copies) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName(jobName));
    printer.setCopyCount(std::max(1, copies));
    if (document.pageCount() > 0) {
        const QSizeF first = document.pageSizePoints(0);
        printer.setPageSize(QPageSize(first, QPageSize::Point, QString(), QPageSize::ExactMatch));
    }
    // Without printers the dialog offers only a file, and off X11 it proposes a folder without a name:
    // propose the document's own name where Qt would (the working folder when inside home, else home).
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        const QString home = QDir::homePath();
        const QString cwd = QDir::currentPath();
        const QString folder = cwd.startsWith(home) ? cwd : home;
        printer.setOutputFileName(QDir(folder).filePath(documentName(jobName)));
    }
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Print"));
    if (dialog.exec() != QDialog::Accepted) return false;
    // Accepting the dialog puts its own paper (Letter) on the printer: each page's layout is set again
    // as it is painted.
    paintOn(printer, document);
    return true;
}
