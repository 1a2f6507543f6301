#pragma once

#include <QDateTime>
#include <QWidget>

#include "services/staff/attendance_service.h"
#include "screens/staff/staff_texts.h"
#include "widgets/card_list_pages.h"

class AppContext;
class QLabel;
class QPushButton;
class QVBoxLayout;

// "/attendance", home page 8 and the settings card "Staff Attendance": one day's attendance of
// every login but the administrators and of every active member without a login, stepped through
// by day, counted by state and exported. Holders of "attendance_manage" mark a person present, on
// duty, absent or for half a day from a card's menu; others see the day only. A failed load shows
// its text with "Retry" in place of the list; a failed mark says so in a snack bar.
class AttendanceManagementScreen : public QWidget {
    Q_OBJECT
public:
    explicit AttendanceManagementScreen(AppContext& context, QWidget* parent = nullptr);

    // ---- what every part of the screen shares ----
    // "PRESENT", "ON DUTY", "ABSENT", "HALF DAY", else "NOT MARKED" (also for no record).
    static QString badgeText(const std::optional<AttendanceRecord>& record);
    // "09:15 AM".
    static QString timeText(const QDateTime& time);

    void load();
    // Moves the selected date by whole days (the time of day stays) and loads.
    void stepDays(int days);
    void setSelectedDate(const QDate& day);
    // Marks the entry at `index` with one of AttendanceService::kManualStatuses.
    void mark(int index, const QString& status);

    bool isLoading() const { return m_pages.stack->state() == LoadingPane::State::busy; }
    const QDateTime& selectedDate() const { return m_selected; }
    const AttendanceService::Day& day() const { return m_day; }
    // Records of that status on the day; "UNMARKED" counts the entries without a record.
    int count(const QString& status) const;
    // Which body shows: "loading", "list", "empty" or "error".
    QString bodyState() const;
    QString errorText() const;
    int cardCount() const { return m_pages.cardCount(); }

    // The exports' tables, as handed to the export helper.
    std::vector<QStringList> pdfRows() const;
    QString pdfFooter() const;
    QString workbookSummary() const;

Q_SIGNALS:
    // A load or a mark has ended (tests wait on it).
    void settled();

private:
    void buildHeader(QVBoxLayout* outer);
    void buildBody();
    // The date, the steps and exports, and the counts of the day held.
    void refreshDay();
    QWidget* buildCard(const StaffAttendanceEntry& entry, int index);
    std::optional<AttendanceRecord> recordOf(const StaffAttendanceEntry& entry) const;
    void exportExcel();
    void exportPdf();
    void pickDate();

    AppContext& m_context;
    QDateTime m_selected;
    AttendanceService::Day m_day;
    bool m_canMark = false;

    QPushButton* m_date = nullptr;
    QPushButton* m_forward = nullptr;
    staff_texts::ExportButtons m_exports;
    QLabel* m_stats[4] = {};
    CardListPages m_pages;
};
