#pragma once

#include <QDateTime>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "models/user_performance_report.h"
#include "models/vendor.h"
#include "services/reports/user_performance_service.h"

class AppContext;
class LoadingPane;
class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;

// What the user performance screen reads and prints: the period's reports and the shop's profile
// (blocking, off the GUI thread, reporting its progress and stopped when asked), the device clock, and the print of the chosen reports through the
// system's dialog (on the GUI thread). Tests wrap the context's to hold a load back.
struct UserPerformanceBackend {
    struct Loaded {
        std::vector<UserPerformanceReport> reports;
        std::optional<Vendor> vendor;
    };
    std::function<Loaded(const QDateTime& start, const QDateTime& end, const UserPerformanceService::Progress&)> load;
    std::function<QDateTime()> now;
    // Failures are thrown.
    std::function<void(const QDate& firstDay, const QDate& lastDay, const std::vector<UserPerformanceReport>&,
                       const std::optional<Vendor>&)>
        print;

    static UserPerformanceBackend of(AppContext& context);
};

// The staff's figures of a period: the team's revenue and profit, a bar chart comparing the users
// chosen (the first three of each load), one card per chosen user with the incentive score and an
// insight, and the exports. Opens on the month so far: from the 1st at 00:00 to the moment it opens.
// While a period loads it shows how far the audit has gone and a "Cancel" button, which stops it
// and goes back to the period shown before.
class UserPerformanceScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QDate kFirstDay{2020, 1, 1};
    static constexpr int kPreselected = 3;

    explicit UserPerformanceScreen(AppContext& context, QWidget* parent = nullptr);
    UserPerformanceScreen(AppContext& context, UserPerformanceBackend backend, QWidget* parent = nullptr);

    QDateTime startDate() const { return m_startDate; }
    QDateTime endDate() const { return m_endDate; }
    const std::vector<UserPerformanceReport>& reports() const { return m_reports; }
    std::vector<UserPerformanceReport> selectedReports() const;
    QStringList selectedUserIds() const { return m_selectedUserIds; }
    bool isLoading() const;
    QString failure() const { return m_failure; }
    // The chart of the chosen users, or none while none is chosen.
    QWidget* chart() const { return m_chart; }

    // A period of whole days, from the first's 00:00 to the end of the last.
    void selectPeriod(const QDate& firstDay, const QDate& lastDay);
    void selectDateRange();
    void refresh();
    // Stops the period being loaded; nothing happens when none is.
    void cancelLoading();
    void toggleUser(const QString& userId);
    void exportExcel();
    void exportPdf();

Q_SIGNALS:
    void loaded();
    void exportFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildAppBar();
    void loadData();
    void applyLoad(UserPerformanceBackend::Loaded loaded, const QString& failure, bool cancelled,
                   const QDateTime& start, const QDateTime& end);
    void showProgress();
    void render();
    void renderAppBar();
    void renderContent();
    QWidget* metricsCard(QWidget* parent);
    QWidget* comparison(QWidget* parent);
    QWidget* chips(QWidget* parent);
    QWidget* card(const UserPerformanceReport& report, QWidget* parent);
    bool narrow() const;

    AppContext& m_context;
    UserPerformanceBackend m_backend;
    QDateTime m_startDate;
    QDateTime m_endDate;
    std::vector<UserPerformanceReport> m_reports;
    QStringList m_selectedUserIds;
    QString m_failure;
    std::optional<Vendor> m_vendor;
    // The period whose reports are shown, to go back to when a load is stopped.
    QDateTime m_shownStart;
    QDateTime m_shownEnd;
    // Of the load under way: written by its worker, read by the progress timer and the button.
    struct LoadState {
        std::atomic<bool> cancelled{false};
        std::atomic<int> done{0};
        std::atomic<int> total{0};
    };
    std::shared_ptr<LoadState> m_load;
    int m_builtWidthClass = -1;

    LoadingPane* m_pages = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    QTimer* m_progressTimer = nullptr;
    QWidget* m_page = nullptr;
    QLabel* m_title = nullptr;
    QList<QWidget*> m_wideActions;
    QList<QWidget*> m_narrowActions;
    QList<QWidget*> m_exportButtons;
    QList<QAction*> m_exportMenuActions;
    QVBoxLayout* m_content = nullptr;
    QWidget* m_chart = nullptr;
};
