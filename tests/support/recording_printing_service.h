/*
 * Stands in for a printing service in tests: both print calls append to one list of jobs instead
 * of printing, and public fields set by the test decide what the calls return or throw. The
 * document below gives them something to print without drawing.
 */
#pragma once

#include <QSizeF>
#include <optional>
#include <vector>

#include "utils/app_exception.h"
#include "utils/printing_service.h"

// A printing service that keeps what it was asked to print; a direct print fails when told to.
class RecordingPrintingService : public PrintingService {
public:
    struct Job {
        bool viaDialog = false;
        PrinterDescription printer;
        QString jobName;
        int copies = 0;
        int pages = 0;
    };

    std::vector<PrinterDescription> printers;
    std::vector<Job> jobs;
    std::optional<QString> failDirect;
    bool dialogAccepted = true;

    std::vector<PrinterDescription> listPrinters() override { return printers; }
    void printDirect(const PrinterDescription& printer, const QString& jobName, const PrintableDocument& document,
                     int copies) override {
        // Thrown before the job is recorded, so a failed direct print leaves nothing in the list.
        if (failDirect) throw AppException(*failDirect);
        jobs.push_back({false, printer, jobName, copies, document.pageCount()});
    }
    bool printWithDialog(const QString& jobName, const PrintableDocument& document, int copies) override {
        // Recorded before the dialog's outcome is returned, so a cancelled dialog leaves a job
        // too, with a default printer description.
        jobs.push_back({true, {}, jobName, copies, document.pageCount()});
        return dialogAccepted;
    }
};

// Two A4 pages with nothing on them.
class FakeDocument : public PrintableDocument {
public:
    int pageCount() const override { return 2; }
    QSizeF pageSizePoints(int) const override { return {595.0, 842.0}; }
    void paint(QPagedPaintDevice&) const override {}
};
