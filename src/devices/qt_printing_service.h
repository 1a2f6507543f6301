#pragma once

#include <QObject>

#include "utils/printing_service.h"

// The system's printers through Qt's print support. A print with the dialog always runs on the GUI
// thread: called from a worker, it hands the job over and waits for it.
class QtPrintingService : public QObject, public PrintingService {
    Q_OBJECT
public:
    explicit QtPrintingService(QObject* parent = nullptr);

    std::vector<PrinterDescription> listPrinters() override;
    void printDirect(const PrinterDescription& printer, const QString& jobName, const PrintableDocument& document,
                     int copies) override;
    bool printWithDialog(const QString& jobName, const PrintableDocument& document, int copies) override;

    // The name a job gets as the printer's document name (which the dialog proposes as a file): every
    // character but letters, digits and "_" of the part before ".pdf" becomes "_".
    static QString documentName(const QString& jobName);

private:
    bool printWithDialogHere(const QString& jobName, const PrintableDocument& document, int copies);
};
