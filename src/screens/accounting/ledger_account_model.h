#pragma once

#include <QDateTime>
#include <QFont>
#include <vector>

#include "widgets/journal_painted_rows.h"
#include "widgets/paged_list_model.h"
#include "screens/accounting/ledger_account_figures.h"

// The rows of an account's ledger table: the column captions, the balance brought down, then one
// row per line with the balance after it. The lines and balances are the screen's own; a page read
// later adds its rows after the last, so the rows above (and the row the keyboard is on) stay. The
// screen reads the pages: a page's balances run on from the lines before it.
class LedgerAccountModel : public PagedListModel {
    Q_OBJECT
public:
    enum Kind { HeaderRow, OpeningRow, LineRow };
    enum Role { KindRole = Qt::UserRole + 1, EntryIdRole };

    explicit LedgerAccountModel(QObject* parent = nullptr) : PagedListModel(kDefaultPageSize, 0, parent) {}

    // Shows `lines` with the balance after each in `after` (both kept by the caller for as long as
    // they are shown), under an opening of `opening` on `from`; `more`: the period has lines after them.
    void show(const QDateTime& from, double opening, const std::vector<LedgerFigures::Line>* lines,
              const std::vector<double>* after, bool more);
    // Adds the rows of the lines added since the last show or grow.
    void grow(bool more);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Kind kindAt(int row) const;
    // The line of a line row, null for the others.
    const LedgerFigures::Line* lineAt(int row) const;
    // The balance a row ends on: the opening's, or the balance after the line.
    double balanceAt(int row) const;
    // The line's position among the lines (the stripes alternate by it), -1 for the other rows.
    int lineNumber(int row) const { return kindAt(row) == LineRow ? row - kHeads : -1; }
    const QDateTime& from() const { return m_from; }

    static PaintedRows::Row draw(const QModelIndex& index, int width, const QFont& font);

private:
    static constexpr int kHeads = 2;
    QDateTime m_from;
    double m_opening = 0;
    const std::vector<LedgerFigures::Line>* m_lines = nullptr;
    const std::vector<double>* m_after = nullptr;
    int m_shown = 0; // lines with a row
    bool m_open = false;
};
