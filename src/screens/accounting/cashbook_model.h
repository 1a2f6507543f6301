#pragma once

#include <QDateTime>
#include <functional>
#include <vector>

#include "screens/accounting/cashbook_screen.h"
#include "widgets/paged_list_model.h"

// The rows of the cashbook's list. The table (wide) has its heading, the balances brought forward,
// the entries with their running balances and the period's totals; the cards (narrow) the balances
// brought forward and the entries. A render hands over the whole list at once: the filter and the
// search change which entries run the balances, so no row keeps its figures across them.
class CashbookModel : public PagedListModel {
    Q_OBJECT
public:
    enum Kind { HeaderRow, OpeningRow, EntryRow, TotalsRow };
    enum Role { KindRole = Qt::UserRole + 1, NarrationRole };

    struct Sums {
        double cashIn = 0;
        double bankIn = 0;
        double cashOut = 0;
        double bankOut = 0;
    };

    explicit CashbookModel(QObject* parent = nullptr) : PagedListModel(kDefaultPageSize, 0, parent) {}

    // `table` adds the heading and the totals; `balances` the running balance columns.
    void setRows(const Cashbook& book, std::vector<CashbookScreen::Row> rows, bool table, bool balances);

    // While the book's entries come a page at a time (every entry listed, nothing filtered), the
    // view's scrolling to the end asks `fetch` for the next page, which arrives by appendRows; the
    // totals row shows the period's flows meanwhile.
    void setFetch(std::function<void()> fetch) { setPageReader(std::move(fetch)); }
    void appendRows(std::vector<CashbookScreen::Row> rows, bool more);
    const CashbookScreen::Row* lastEntry() const { return m_rows.empty() ? nullptr : &m_rows.back(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Kind kindAt(int row) const;
    // The entry of an entry row, null for any other.
    const CashbookScreen::Row* entryAt(int row) const;
    // The position of an entry row among the entries (the stripes alternate by it).
    int entryNumber(int row) const { return row - m_first; }
    int entryCount() const { return int(m_rows.size()); }
    bool balances() const { return m_balances; }
    const Sums& sums() const { return m_sums; }
    QDateTime from() const { return m_from; }
    double openingCash() const { return m_openingCash; }
    double openingBank() const { return m_openingBank; }
    double closingCash() const { return m_closingCash; }
    double closingBank() const { return m_closingBank; }

private:
    std::vector<CashbookScreen::Row> m_rows;
    bool m_table = true;
    bool m_balances = true;
    int m_first = 1;
    Sums m_sums;
    bool m_summed = true;
    QDateTime m_from;
    double m_openingCash = 0;
    double m_openingBank = 0;
    double m_closingCash = 0;
    double m_closingBank = 0;
};
