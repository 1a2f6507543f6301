#pragma once

#include <QSizeF>
#include <QString>
#include <vector>

class QPagedPaintDevice;

// A printer the system knows: `url` identifies it to the system, `name` is what a user reads (may be
// empty).
struct PrinterDescription {
    QString url;
    QString name;
    bool isDefault = false;

    bool operator==(const PrinterDescription&) const = default;
};

// A document already laid out, which a printing service paints onto its own device (a printer, a
// PDF file). Each page carries its own size, so nothing about paper is asked of the printer.
class PrintableDocument {
public:
    virtual ~PrintableDocument() = default;
    virtual int pageCount() const = 0;
    // The page's size in points (1/72 inch).
    virtual QSizeF pageSizePoints(int page) const = 0;
    // Paints every page onto the device, setting each page's size before painting it.
    virtual void paint(QPagedPaintDevice& device) const = 0;
};

// The system's printers. Its Qt form lives with the widgets and is registered at start-up, so that
// the services print without depending on a window system.
class PrintingService {
public:
    virtual ~PrintingService() = default;
    // May throw an AppException when the system cannot list its printers.
    virtual std::vector<PrinterDescription> listPrinters() = 0;
    // Prints without a dialog. Throws an AppException when the printer is gone or refuses the job.
    virtual void printDirect(const PrinterDescription& printer, const QString& jobName,
                             const PrintableDocument& document, int copies) = 0;
    // Shows the system print dialog (on the GUI thread, whichever thread asks). False when the user
    // cancelled, which is not a failure; throws an AppException when printing failed.
    virtual bool printWithDialog(const QString& jobName, const PrintableDocument& document, int copies) = 0;
};
