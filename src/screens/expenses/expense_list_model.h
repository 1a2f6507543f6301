#pragma once

#include <QAbstractListModel>
#include <QDate>
#include <QFont>
#include <vector>

#include "models/expense.h"
#include "widgets/journal_painted_rows.h"
#include "services/expenses/expense_list_figures.h"

// The rows of the expense list. Narrow, the day groups: each day's heading ("Today", "Yesterday"
// or its date, and the day's total) before that day's cards. Wide, the table: its heading, one row
// per expense and the total of what is listed. Both end in room for the floating button.
class ExpenseListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Kind { HeadingRow, DayRow, ExpenseRow, TotalRow, EndRow };
    enum Role { KindRole = Qt::UserRole + 1, ExpenseIdRole, LinkedRole };

    struct Day {
        QString label;
        double total = 0;
    };

    explicit ExpenseListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // The filtered expenses of `figures`, grouped by day against `today` when not `wide`.
    void setExpenses(const ExpenseListFigures& figures, const QDate& today, bool wide);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool wide() const { return m_wide; }
    Kind kindAt(int row) const;
    // The expense of an expense row and the day of a day row; null for any other row.
    const Expense* expenseAt(int row) const;
    const Day* dayAt(int row) const;
    // The position of an expense row among the expenses (the table's stripes alternate by it).
    int expenseNumber(int row) const;
    double total() const { return m_total; }

    // The drawing of a row of this model at a width.
    static PaintedRows::Row draw(const QModelIndex& index, int width, const QFont& font);

private:
    struct Row {
        Kind kind = ExpenseRow;
        int item = -1;
    };
    std::vector<Expense> m_expenses;
    std::vector<Day> m_days;
    std::vector<Row> m_rows;
    bool m_wide = false;
    double m_total = 0;
};
