#pragma once

#include <functional>

#include "widgets/paged_list_model.h"
#include "widgets/paged_list_view.h"

// A keyboard-driven list of rows a page holds itself (its answer to a query it ran): the page says
// how many rows there are and what each shows for a role of its delegate; the view keeps the
// highlight (its current row), moves it with the arrows from its search field or from itself, and
// chooses it with the main Enter or a click, by the rules of PagedListView. Letters typed on the
// list go on in the search field. Nothing is built per row: a delegate paints them.
class KeyboardListView : public PagedListView {
    Q_OBJECT
public:
    // What row `row` shows for `role`.
    using Describe = std::function<QVariant(int row, int role)>;
    using Select = std::function<void(int row)>;

    KeyboardListView(Describe describe, Select onSelect, QWidget* parent = nullptr, Rules rules = Rules::wrapping);

    // The same list drawn again with `count` rows: the highlight stays, unless it falls past the
    // new end, where it starts afresh.
    void setCount(int count);
    // A new list of `count` rows, highlighted as its rules start a list whatever was before.
    void replaceRows(int count);
    int count() const { return int(m_rows->rows().size()); }
    // −1 while no row is highlighted.
    int selectedIndex() const { return currentRow(); }

private:
    PagedRowsModel<int>* m_rows;
};
