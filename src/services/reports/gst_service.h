#pragma once

#include <QSet>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "models/vendor.h"
#include "services/common/books_session.h"
#include "services/reports/gst_period.h"
#include "services/reports/gst_report_data.h"
#include "services/reports/sales_history.h"

class Clock;
class HistoricalJournalSource;

// The shop's GST figures of a month, a financial-year quarter or a financial year, and the GSTR-1
// tables of a month. A month that began more than 540 days before the device clock's present comes
// from the cloud's history (the whole month, even when this terminal holds it); later ones from the
// local file. Product, non-GST, supplier and customer look-ups are always local.
//
// A local month's figures are kept once worked (KeptGstMonthsDao) and read back while nothing they
// depend on was written since; a month from the cloud is always read afresh. Each report's output
// tax is set off against its credit and the credit carried from the month before, worked month by
// month from the first month the local file holds (from the kept figures, so a month's report
// costs the months that changed, not every document since). A report that asks for
// many months reads only those that changed, and keeps what it worked in one short write at its end.
//
// Every call is blocking (database, cloud): never on the GUI thread. A set cancel token stops the
// work at the next step with "The request was cancelled.", and then nothing is kept. The reports
// need "financials_gst_return" and the GSTR-1 tables "financials_export_gst"; a refusal reads nothing.
class GstService {
public:
    using CancelToken = std::atomic<bool>;
    // Told, on the working thread, after each month of a year: how many of them are done.
    using Progress = std::function<void(int done, int total)>;

    struct Dependencies {
        BooksSession session;
        // The signed-in shop's profile, or none.
        std::function<std::optional<Vendor>()> currentVendor;
        // The sync engine's history call; none while no engine is registered.
        std::function<HistoricalJournalSource*()> history;
        std::function<bool()> isOnline;
        // The device clock, which decides how old a month is.
        std::shared_ptr<const Clock> deviceClock;
    };

    struct AnnualReport {
        GstReportData total;               // "FY " + year: April of the year to March of the next
        std::vector<GstReportData> months; // the twelve monthly reports, April first
        int monthsRead = 0;                // of them, those read from their documents (not kept)
    };

    static inline const QString kOffline = SalesHistory::kOffline;

    explicit GstService(Dependencies deps);

    GstReportData generateMonthlyReport(int month, int year, const CancelToken* cancel = nullptr);
    // Quarter 1 = April-June of `year` ... quarter 4 = January-March of `year` + 1.
    GstReportData generateQuarterlyReport(int quarter, int year, const CancelToken* cancel = nullptr);
    AnnualReport generateAnnualReport(int year, const CancelToken* cancel = nullptr, const Progress& progress = {});
    // One report merged from `reports`, labelled "FY " + year, with the first report's flags.
    static GstReportData aggregateReports(const std::vector<GstReportData>& reports, int year);

    // The GSTR-1 tables of the month, from the same source as its report.
    Gstr1Data gstr1Data(int month, int year, const CancelToken* cancel = nullptr);
    // The same tables for the return screen, which needs only "financials_gst_return".
    Gstr1Data gstr1Tables(int month, int year, const CancelToken* cancel = nullptr);

    // Whether the month's documents come from the cloud at the device clock's present.
    bool readsFromCloud(int month, int year) const;

private:
    struct Month {
        GstPeriodDocuments documents;
        GstLookups lookups;
    };
    // The products the shop sells outside GST.
    QSet<QString> nonGstProducts();
    // `fromFile`: from the local file even when the month is old enough for the cloud.
    Month readMonth(int month, int year, bool withCustomers, const QSet<QString>& nonGst, const CancelToken* cancel,
                    bool fromFile = false);
    void readLocal(GstPeriodDocuments& documents, const QString& vendorId);
    void readCloud(GstPeriodDocuments& documents, const QString& vendorId, int month, int year);
    GstReportData monthly(int month, int year, const QSet<QString>& nonGst, const CancelToken* cancel,
                          bool fromFile = false);
    // The reports of the months (each month's first day), kept ones read back and the others worked
    // and then kept; `read` counts those worked. `fromFile`: every month from the local file.
    std::vector<GstReportData> reportsOf(const std::vector<QDate>& months, const CancelToken* cancel,
                                         const Progress& progress, int* read = nullptr, bool fromFile = false);
    // The credit per head carried into the month of `first`: every month the file holds before it
    // set off in turn, from its kept figures where they still stand.
    GstHeads carriedInto(const QDate& first, const CancelToken* cancel);
    // Sets off each of `reports` (consecutive months, the first that of `first`) with the credit
    // carried into it; gives the months' set-offs in order.
    std::vector<GstSetOff> setOffInTurn(std::vector<GstReportData>& reports, const QDate& first,
                                        const CancelToken* cancel);
    void require(const QString& permission) const;
    static void checkMonth(int month, int year);

    Dependencies m_deps;
};
