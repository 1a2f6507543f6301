#pragma once

#include <QFont>
#include <functional>
#include <vector>

#include "models/journal_entry.h"
#include "widgets/paged_list_model.h"
#include "widgets/journal_painted_rows.h"

// The rows of the journal's entries view. Wide, the table: its heading, one row per entry and the
// totals. Narrow, the day groups: each day's heading (its date, count and debit sum) before its
// entries, the days in the list's order. An entry opens to its lines and closes again; a new list
// starts with every entry closed.
class JournalListModel : public PagedListModel {
    Q_OBJECT
public:
    enum Kind { HeadingRow, DayRow, EntryRow, TotalRow };
    enum Role { KindRole = Qt::UserRole + 1, EntryIdRole, DayKeyRole, ExpandedRole };

    struct Day {
        QString key; // "yyyy-MM-dd"
        int count = 0;
        double debit = 0;
    };

    explicit JournalListModel(QObject* parent = nullptr) : PagedListModel(kDefaultPageSize, 0, parent) {}

    // `list` is already filtered and ordered; `newestFirst` orders the days of the groups.
    void setEntries(std::vector<JournalEntry> list, bool wide, bool newestFirst);

    // While the period's entries come a page at a time (every entry listed, in the order shown),
    // the view's scrolling to the end asks `fetch` for the next page, which arrives by
    // appendEntries; the totals row shows the period's debits and credits meanwhile.
    void setFetch(std::function<void()> fetch, double periodDebit, double periodCredit);
    // The entries of the next page go on after the listed ones; a day the last page ended in grows.
    void appendEntries(std::vector<JournalEntry> list, bool more);
    int entryCount() const { return int(m_entries.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool wide() const { return m_wide; }
    Kind kindAt(int row) const;
    // The entry of an entry row and the day of a day row; null for any other row.
    const JournalEntry* entryAt(int row) const;
    const Day* dayAt(int row) const;
    bool isExpanded(int row) const;
    // Opens a closed entry's lines or closes open ones; other rows stay as they are.
    void toggle(int row);
    double debit() const { return m_debit; }
    double credit() const { return m_credit; }

    // The drawing of a row of this model at a width.
    static PaintedRows::Row draw(const QModelIndex& index, int width, const QFont& font);

private:
    struct Row {
        Kind kind = EntryRow;
        int item = -1; // the entry's or the day's position
    };
    std::vector<JournalEntry> m_entries;
    std::vector<Day> m_days;
    std::vector<Row> m_rows;
    std::vector<bool> m_open; // by entry
    bool m_wide = true;
    double m_debit = 0;
    double m_credit = 0;
};
