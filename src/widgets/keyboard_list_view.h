#pragma once

#include <QWidget>
#include <functional>

class QScrollArea;
class QVBoxLayout;

// A list whose highlighted row follows Arrow Up and Arrow Down while the typing focus stays
// wherever it is (a search field), and whose Enter chooses the highlighted row. While shown it sees
// every key press of the application; it takes only those three keys, and only while it holds rows.
// Only the main Enter chooses: the keypad's Enter is another key.
//
// Two sets of rules:
// - wrapping (the pickers of billing and purchasing): a new list starts at its first row, the
//   highlight wraps around at both ends, and a held key counts once (its repeats are let through);
// - bounded (the party pages of the money screens): a new list starts with no row highlighted, Down
//   goes to the first row and stops at the last, Up stops at the first, a held key keeps moving,
//   and Up or Enter with no row highlighted are let through (Enter then submits the query field),
//   except that Enter on a list of one row chooses it.
//   The list scrolls to keep the highlighted row in view.
class KeyboardListView : public QWidget {
    Q_OBJECT
public:
    // Makes the row of item `index`, drawn as highlighted or not.
    using RowBuilder = std::function<QWidget*(int index, bool highlighted)>;
    using Select = std::function<void(int index)>;

    enum class Rules { wrapping, bounded };

    KeyboardListView(RowBuilder buildRow, Select onSelect, QWidget* parent = nullptr, Rules rules = Rules::wrapping);
    ~KeyboardListView() override;

    // Shows `count` rows. A highlight past the new end goes back to the start.
    void setCount(int count);
    // Shows a new list of `count` rows, highlighted from the start whatever was highlighted before.
    void replaceRows(int count);
    int count() const { return m_count; }
    // −1 while no row is highlighted (bounded rules only).
    int selectedIndex() const { return m_selected; }
    // The row widget at `index` (tests tap rows).
    QWidget* row(int index) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    void listen(bool on);
    int start() const { return m_rules == Rules::bounded ? -1 : 0; }
    void moveTo(int index);

    RowBuilder m_buildRow;
    Select m_onSelect;
    Rules m_rules;
    QScrollArea* m_scroll;
    QWidget* m_body;
    QVBoxLayout* m_rows;
    int m_count = 0;
    int m_selected = 0;
    bool m_listening = false;
};
