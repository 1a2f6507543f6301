#pragma once

#include <QDate>
#include <QDateTime>
#include <QWidget>
#include <functional>
#include <vector>

#include "services/reports/daily_sales_service.h"

class AppContext;
class LoadingPane;
class QFrame;
class QLabel;
class QPushButton;
class QTableWidget;

// What the daily sales report reads: a day's rows (blocking, off the GUI thread) and the device
// clock, whose date is "today". Tests wrap the context's to hold a load back.
struct DailySalesBackend {
    std::function<std::vector<UserSalesRow>(const QDate& day)> load;
    std::function<QDateTime()> now;

    static DailySalesBackend of(AppContext& context);
};

// One calendar day's sales per staff member, by payment mode (cash, UPI, card, credit, other), with
// the bills counted, the day's totals and the two exports. Opens on today.
class DailySalesReportScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QDate kFirstDay{2024, 1, 1};

    explicit DailySalesReportScreen(AppContext& context, QWidget* parent = nullptr);
    DailySalesReportScreen(AppContext& context, DailySalesBackend backend, QWidget* parent = nullptr);

    QDate selectedDate() const { return m_selectedDate; }
    const std::vector<UserSalesRow>& rows() const { return m_rows; }
    bool isLoading() const;
    // The text of the last load's failure; empty after a load that succeeded.
    QString failure() const;

    void selectDate(const QDate& day);
    void previousDay();
    void nextDay();
    // The date picker, from 1 January 2024 to today.
    void pickDate();
    void refresh();
    void exportPdf();
    void exportExcel();

Q_SIGNALS:
    // A load has ended (rows or failure shown).
    void loaded();
    void exportFinished();

private:
    QWidget* buildAppBar();
    QWidget* buildDateBar();
    QWidget* buildSummary();
    void loadReport();
    void render();
    void fillTable();
    bool isToday() const;

    AppContext& m_context;
    DailySalesBackend m_backend;
    QDate m_selectedDate;
    std::vector<UserSalesRow> m_rows;

    QPushButton* m_exportExcel = nullptr;
    QPushButton* m_exportPdf = nullptr;
    QPushButton* m_dateField = nullptr;
    QLabel* m_todayBadge = nullptr;
    QPushButton* m_next = nullptr;
    QFrame* m_summary = nullptr;
    QLabel* m_grandTotal = nullptr;
    QLabel* m_invoices = nullptr;
    QLabel* m_staff = nullptr;
    LoadingPane* m_body = nullptr;
    QLabel* m_emptyText = nullptr;
    QTableWidget* m_table = nullptr;
};
