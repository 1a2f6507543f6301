#pragma once

#include <QWidget>
#include <functional>

class QScrollArea;
class QVBoxLayout;

// A list whose highlighted row follows Arrow Up and Arrow Down while the typing focus stays
// wherever it is (a search field), and whose Enter chooses the highlighted row. The highlight wraps
// around at both ends. While shown it sees every key press of the application; it takes only those
// three keys, and only while it holds rows. A held key counts once (its repeats are let through), and
// only the main Enter chooses: the keypad's Enter is another key.
class KeyboardListView : public QWidget {
    Q_OBJECT
public:
    // Makes the row of item `index`, drawn as highlighted or not.
    using RowBuilder = std::function<QWidget*(int index, bool highlighted)>;
    using Select = std::function<void(int index)>;

    KeyboardListView(RowBuilder buildRow, Select onSelect, QWidget* parent = nullptr);
    ~KeyboardListView() override;

    // Shows `count` rows. A highlight past the new end goes back to the first row.
    void setCount(int count);
    // Shows a new list of `count` rows, highlighted from the first whatever was highlighted before.
    void replaceRows(int count);
    int count() const { return m_count; }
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

    RowBuilder m_buildRow;
    Select m_onSelect;
    QScrollArea* m_scroll;
    QWidget* m_body;
    QVBoxLayout* m_rows;
    int m_count = 0;
    int m_selected = 0;
    bool m_listening = false;
};
