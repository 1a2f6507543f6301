#pragma once

#include <QString>
#include <QWidget>
#include <utility>

#include "widgets/loading_pane.h"
#include "widgets/paged_list_model.h"
#include "widgets/paged_list_view.h"
#include "widgets/picker_row_delegate.h"
#include "widgets/run_async.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The full page a purchasing screen picks a product or a supplier on: a back button that closes it
// with nothing, the query field, a clear button and the picker's own buttons in a bar over a body
// that shows a spinner while a search runs, the rows of its answer, or the picker's message page.
// The body follows the query at every change; an answer that arrives after a newer query started is
// dropped, so it always belongs to the newest query. Rows are chosen with the arrows and Enter or a
// tap, and the page closes through the router with the chosen record.
class PickerPage : public QWidget {
    Q_OBJECT
public:
    QLineEdit* searchField() const { return m_search; }
    PagedListView* list() const { return m_list; }
    bool isSearching() const { return m_searching; }
    bool isListShown() const;

Q_SIGNALS:
    // The body shows an answer (rows or the message page): emitted after every query that settles.
    void resultsShown();

protected:
    struct Bar {
        QString objectName;
        QString hint;
        bool framed = true;
        // Whether the clear button hides while the query is empty.
        bool clearOnlyWithQuery = true;
    };

    PickerPage(const Bar& bar, QWidget* parent, PickerRowDelegate::Look look = PickerRowDelegate::Look::card);

    // Shows the body for `query`, at once or through search().
    virtual void runQuery(const QString& query) = 0;
    // What the row of result `index` shows for a role of PickerRowDelegate.
    virtual QVariant rowData(int index, int role) const = 0;
    virtual void chooseRow(int index) = 0;

    // Buttons after the clear button, in the order given.
    void addAction(QPushButton* button);
    // The message page: the picker's own, or titledMessage()'s title over a line.
    void setMessagePage(QWidget* page);
    QWidget* titledMessage(QPushButton* button = nullptr);
    void showTitled(const QString& title, const QString& line);
    bool isMessageShown() const;
    // Empty while the titled message page is not shown.
    QString messageTitle() const;
    QString messageLine() const;

    // Runs the first query; the picker calls it at the end of its constructor.
    void start();
    void showMessagePage();
    void showRows(int count);
    // Runs `find` on the pool with the spinner showing; `settle` gets the newest query's answer only.
    template <class Find, class Settle>
    void search(Find find, Settle settle) {
        const int generation = m_body->generation();
        m_searching = true;
        showBusy();
        runAsync(this, std::move(find), [this, generation, settle = std::move(settle)](auto result) {
            if (generation != m_body->generation()) return;
            m_searching = false;
            settle(std::move(result));
            Q_EMIT resultsShown();
        });
    }
    // Closes the page with nothing picked (a derived page closes with its record through finish()).
    void dismiss();

    // Whether a highlighted row ends in the Enter mark: on a desktop layout.
    bool showsEnterMark() const;

private:
    void showBusy();

    QLineEdit* m_search;
    QPushButton* m_clear;
    QHBoxLayout* m_bar;
    LoadingPane* m_body;
    PagedRowsModel<int>* m_rows;
    PagedListView* m_list;
    QLabel* m_title = nullptr;
    QLabel* m_line = nullptr;
    bool m_searching = false;
};
