#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "widgets/keyboard_list_view.h"
#include "widgets/picker_row_delegate.h"
#include "widgets/run_async.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace billing {

// The full page the billing screen finds products and customers on: a query field with its hint,
// a back button at the left that closes the page with nothing, action buttons at the right (a clear
// button while the query is not empty, and the page's own), and a body rebuilt on every change of
// the query: a spinner, the rows of its answer in a keyboard list (painted by PickerRowDelegate's
// card look), or a message. Each rebuild carries a generation number; an answer that arrives after a newer query
// was started is dropped, so the body always follows the newest query. Closes through the router
// with the chosen record.
class SearchPage : public QWidget {
    Q_OBJECT
public:
    QLineEdit* queryField() const { return m_query; }
    QString query() const;
    void setQuery(const QString& text);
    KeyboardListView* list() const { return m_list; }
    bool isBusy() const;
    bool isListShown() const;
    // The texts of the view shown in place of the list, one to a line; empty while the list shows.
    QString messageText() const;
    // The message view's button (hidden unless the page shows one).
    QPushButton* messageButton() const { return m_messageButton; }
    QPushButton* clearButton() const { return m_clear; }

Q_SIGNALS:
    // The body shows an answer (rows, a message): emitted after every rebuild that settles.
    void bodyShown();

protected:
    // `rules`: how the result list answers the arrows and Enter (KeyboardListView).
    SearchPage(const QString& hint, QWidget* parent, KeyboardListView::Rules rules = KeyboardListView::Rules::wrapping);

    // Rebuilds the body for `query`. Asynchronous answers are shown only while isNewest(generation).
    virtual void rebuild(const QString& query, quint64 generation) = 0;
    // What the row of result `index` shows for a role of PickerRowDelegate (the Enter mark is the
    // page's own: a highlighted row ends in it on a desktop layout).
    virtual QVariant rowData(int index, int role) const = 0;
    virtual void chooseRow(int index) = 0;

    // Runs the first rebuild; the derived page calls it at the end of its constructor.
    void start();
    bool isNewest(quint64 generation) const { return generation == m_generation; }
    void showBusy();
    // A new list of `count` rows (at least one), highlighted as its rules start a list.
    void showRows(int count);
    void showMessage(const QString& symbol, const QString& title, const QString& line, bool withButton = false);
    void addAction(QPushButton* button);
    void setMessageButton(const QString& label, std::function<void()> pressed);
    // Closes the page with nothing chosen (a derived page closes with its record through finish()).
    void dismiss();

    // Runs `find` off the GUI thread for the rebuild `generation` and shows its answer, unless a
    // newer query has started since: the rows (kept in `into`), or `failed(message)`, or `none()`
    // when it found nothing. `into` is emptied first, so it never holds a stale list.
    template <class Record, class Find, class Failed, class None>
    void showFound(quint64 generation, std::vector<Record>& into, Find find, Failed failed, None none) {
        showBusy();
        runAsync(this, std::move(find),
                 [this, generation, &into, failed = std::move(failed),
                  none = std::move(none)](AsyncResult<std::vector<Record>> result) {
                     if (!isNewest(generation)) return;
                     into.clear();
                     if (!result.ok()) return failed(result.message());
                     if (result.value->empty()) return none();
                     into = std::move(*result.value);
                     showRows(int(into.size()));
                 });
    }

private:
    void queryChanged();

    QLineEdit* m_query;
    QHBoxLayout* m_actions;
    QPushButton* m_clear;
    QStackedWidget* m_body;
    KeyboardListView* m_list;
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_line;
    QPushButton* m_messageButton;
    quint64 m_generation = 0;
};

} // namespace billing
