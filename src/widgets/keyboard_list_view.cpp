/*
 * Gives the list plain row numbers to hold, so the model never carries the page's records: each
 * lookup passes the number to `describe`, and a chosen row goes back through `onSelect`.
 */
#include "widgets/keyboard_list_view.h"

#include <numeric>

namespace {

// A count of 3 gives 0, 1, 2; zero or a negative count gives no rows.
std::vector<int> places(int count) {
    std::vector<int> rows(size_t(qMax(0, count)));
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

} // namespace

KeyboardListView::KeyboardListView(Describe describe, Select onSelect, QWidget* parent, Rules rules)
    : PagedListView(parent, rules) {
    // The rows are the page's records by their place; the page says what each shows.
    m_rows = new PagedRowsModel<int>(
        {}, [describe = std::move(describe)](const int& row, int role) { return describe ? describe(row, role) : QVariant(); },
        this);
    setModel(m_rows);
    connect(this, &PagedListView::chosen, this, [onSelect = std::move(onSelect)](int row) {
        if (onSelect) onSelect(row);
    });
}

void KeyboardListView::setCount(int count) {
    // Read before the rows are replaced, since a model reset clears the view's current index. With
    // row 4 kept, a count of 5 restores it and a count of 4 does not.
    const int kept = currentRow();
    m_rows->setRows(places(count));
    if (kept >= 0 && kept < count) setCurrentRow(kept);
}

void KeyboardListView::replaceRows(int count) { m_rows->setRows(places(count)); }
