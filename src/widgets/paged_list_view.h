#pragma once

#include <QListView>
#include <QPointer>

#include <QLineEdit>

// The view of a list the keyboard drives. Its current row is the highlighted one; Arrow Up and
// Arrow Down move it and the main Enter chooses it, both from the view and from the search field it
// is given (the typing focus may stay in the field). Printable keys typed on the view go to the
// search field, the field's text is the model's search text (a `PagedListModel`), and the current
// row follows each new answer. Escape is never the list's: it goes to the window around (a sheet
// closes). Only the main Enter chooses: the keypad's Enter is another key.
//
// Two sets of rules:
// - wrapping (the pickers): a new list starts at its first row, the highlight wraps around at both
//   ends, and a held key counts once (its repeats are let through);
// - bounded (the party pages): a new list starts with no row highlighted, Down goes to the first row
//   and stops at the last, Up stops at the first, a held key keeps moving, and Up or Enter with no
//   row highlighted are let through, except that Enter on a list of one row chooses it.
class PagedListView : public QListView {
    Q_OBJECT
public:
    enum class Rules { wrapping, bounded };
    // Whether the search field's text is also the model's search text, or the field only lends the
    // list its keys (the page runs its query itself).
    enum class FieldUse { searches, keysOnly };

    explicit PagedListView(QWidget* parent = nullptr, Rules rules = Rules::wrapping);

    void setModel(QAbstractItemModel* model) override;
    // The field whose text searches the list and whose arrows and Enter drive it (none: only the
    // view's own keys).
    void setSearchField(QLineEdit* field, FieldUse use = FieldUse::searches);
    QLineEdit* searchField() const { return m_field; }
    Rules rules() const { return m_rules; }

    // The highlighted row, −1 while none is.
    int currentRow() const;
    void setCurrentRow(int row);
    // Handles a key of the list's own (arrows, the main Enter) by the rules; false lets it through.
    // A sheet whose only control is the list hands it the keys that reach the sheet itself.
    bool takeKey(const QKeyEvent& key);

Q_SIGNALS:
    // A row was chosen: Enter on the highlighted one or a click.
    void chosen(int row);
    // The viewport took a new size (a grid of cards lays its cells out again).
    void viewportResized();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void verticalScrollbarValueChanged(int value) override;

private:
    void startAfresh();
    int count() const;

    Rules m_rules;
    QPointer<QLineEdit> m_field;
    // The scroll bar's next value change only keeps its value inside a new range: not a scroll.
    bool m_valueFollowsRange = false;
    FieldUse m_fieldUse = FieldUse::searches;
};
