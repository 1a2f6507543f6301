#pragma once

#include <QDateTime>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "screens/reports/gst_return_period.h"
#include "services/reports/gst_period.h"
#include "services/reports/gst_report_data.h"
#include "services/reports/gst_service.h"

class AppContext;
class LoadingPane;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTabWidget;
class QVBoxLayout;

// What the GST return screen reads and does, each a blocking call of the services except the
// permission test, the clock and the opening of a file. Tests wrap the context's to hold a load back.
struct GstReturnBackend {
    std::function<GstReportData(int month, int year)> monthly;
    std::function<GstReportData(int quarter, int year)> quarterly;
    // The year, its months told to `progress` as they are done, stopped by a set `cancel`.
    std::function<GstService::AnnualReport(int year, const GstService::CancelToken* cancel,
                                           const GstService::Progress& progress)>
        annual;
    // The month's GSTR-1 tables as the export writes them.
    std::function<Gstr1Data(int month, int year)> gstr1;
    std::function<QString(int month, int year)> exportGstr1;
    std::function<QString(const GstReportData&, double composition, double exempt)> exportGstr3B;
    std::function<bool(const QString& path)> openFile;
    std::function<bool(const QString& key)> hasPermission;
    // The device clock: the month list's bound and the due-date countdown.
    std::function<QDateTime()> now;
    // The GST portal's host named in the filing tips.
    QString portalHost;

    // The context's services; the portal host comes from the preference "gst_portal_host".
    static GstReturnBackend of(AppContext& context);
};

// The period's GST figures laid out as the return forms: a month (overview, GSTR-3B, GSTR-1 / HSN),
// a financial-year quarter (overview, GSTR-3B) or a financial year April-March (overview, GSTR-9,
// month-wise), with the due dates, the filing checklist and the two workbook exports. Without
// "financials_gst_return" it is only the access-denied page.
class GstReturnScreen : public QWidget {
    Q_OBJECT
public:
    explicit GstReturnScreen(AppContext& context, QWidget* parent = nullptr);
    explicit GstReturnScreen(GstReturnBackend backend, QWidget* parent = nullptr);
    ~GstReturnScreen() override;

    const GstSelection& selection() const { return m_sel; }
    const std::optional<GstReportData>& report() const { return m_report; }
    bool isLoading() const;
    // Loads started since the screen opened (the opening one counts).
    int loadsStarted() const;

    // The period chips and the pickers' confirmations.
    void switchPeriodType(GstPeriodType type);
    void selectMonth(const QDate& anyDayOfMonth);
    void selectQuarter(int quarter, int year);
    void selectYear(int year);
    void pickPeriod();

    void exportGstr1();
    void exportGstr3B();

    // The tab bar, for tests and the keyboard.

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void buildDenied();
    QWidget* buildHeader();
    void loadReport();
    // Stops the year being read: the screen then shows no report.
    void cancelLoad();
    void showLoadProgress();
    // After each answer: a failed one drops the figures held and says why.
    void settleLoad();
    void dropFigures();
    void render();
    void renderHeader();
    void renderChecklist();
    void renderTabs();
    void dropTabs();
    void renderExportBar();
    void snack(const QString& message, bool error = false, const QString& actionLabel = {},
               std::function<void()> action = {});
    bool narrow() const;

    // The tab pages (gst_return_tabs.cpp, gst_return_forms.cpp).
    QWidget* overviewTab(bool narrow);
    QWidget* gstr3BTab(bool narrow);
    QWidget* gstr1Tab(bool narrow);
    QWidget* gstr9Tab(bool narrow);
    QWidget* monthTrendTab(bool narrow);

    GstReturnBackend m_backend;
    GstSelection m_sel;
    std::optional<GstReportData> m_report;
    std::optional<std::vector<GstReportData>> m_monthlyReports;
    // A month's GSTR-1 tables, or why they cannot be made (the export's own refusal).
    std::optional<Gstr1Data> m_gstr1;
    QString m_gstr1Problem;
    // The load under way: its cancel token and how many of its months are done (a year's).
    struct LoadState {
        GstService::CancelToken cancel{false};
        std::atomic<int> done{0};
        std::atomic<int> total{0};
    };
    std::shared_ptr<LoadState> m_load;
    bool m_exportingGstr1 = false;
    bool m_exportingGstr3B = false;
    // The two table-5 values, kept as typed across period changes.
    QString m_composition = QStringLiteral("0");
    QString m_exempt = QStringLiteral("0");
    bool m_builtNarrow = false;

    QVBoxLayout* m_root = nullptr;
    QPushButton* m_periodButton = nullptr;
    QList<QPushButton*> m_chips;
    QLabel* m_periodBadge = nullptr;
    QFrame* m_dueBadge = nullptr;
    QLabel* m_dueGstr1 = nullptr;
    QLabel* m_dueGstr3B = nullptr;
    QFrame* m_checklist = nullptr;
    LoadingPane* m_body = nullptr;
    QProgressBar* m_loadProgress = nullptr;
    QPushButton* m_cancelLoad = nullptr;
    QTimer* m_progressTimer = nullptr;
    QTabWidget* m_tabs = nullptr;
    QFrame* m_exportBar = nullptr;
};
