#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QTimer>
#include <functional>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "widgets/run_async.h"

// The rows of a long list read a page at a time. The view asks for the next page through
// `fetchMore` when its end comes into sight; one page is read at a time, off the GUI thread, and its
// answer is applied on the GUI thread. A later page is asked for as the page after the last row
// shown (its source reads it by that row's key in the list's order), never by a count of rows to
// step over, so a page deep in a long history costs what the first does. A new search text waits for a pause in the typing before the
// list is read again from its start; every new read (a search, a reload) starts a new generation,
// and an answer of an older generation is dropped, so a slow answer to an old search never lands
// over a newer one.
//
// A list whose pages change more than its rows (a book's running balances, a period's sums, the
// entries a filter or an export needs) has them read by its screen instead: `setPageReader` gives
// what the view's asking for more starts, and the screen puts the page's rows in and says so with
// `grown` (or `readEnded` when the page did not come). The rest of such a period, for a filter or an
// export, is read through the screen's `PageReading`.
class PagedListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kDefaultPageSize = 50;
    static constexpr int kDefaultPauseMs = 300;

    PagedListModel(int pageSize, int pauseMs, QObject* parent);

    int pageSize() const { return m_pageSize; }
    const QString& searchText() const { return m_search; }
    // Takes a new search text; the list is read again once the typing pauses. A text typed during
    // the pause starts the pause again. The same text again changes nothing.
    void setSearchText(const QString& text);
    // Reads the list again once a pause passes, as a new search text does: for a change of what
    // the list is read with other than its text (a bound typed in a field).
    void reloadAfterPause();
    // Ends a running pause at once (Enter in the search field): the list is read now.
    void searchNow();
    // Reads the list again from its first page with the search text it has.
    void reload();

    bool isPausing() const { return m_pause.isActive(); }
    // How long the running pause still lasts (−1 when none runs).
    int pauseRemainingMs() const { return m_pause.isActive() ? m_pause.remainingTime() : -1; }
    bool isLoading() const { return m_loading; }
    // Whether the running read is of the first page (a search, a reload) or of a later one.
    bool isLoadingFirst() const { return m_loading && m_readingFirst; }
    bool isLoadingMore() const { return m_loading && !m_readingFirst; }
    // Whether the last read started (running or ended) was of the first page.
    bool readingFirst() const { return m_readingFirst; }
    // How many page reads were started so far, and how many answered (those dropped as too old too).
    int readCount() const { return m_reads; }
    int answerCount() const { return m_answers; }
    // True once a read has ended and the list holds every row there is.
    bool isComplete() const { return m_complete; }
    // The failure of the last read, empty when it did not fail.
    const QString& failure() const { return m_failure; }

    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;
    // Whether a later page may be read now, and its read, for a list whose view does not ask by
    // itself (its rows part of a page that scrolls as a whole, whose scroll bar asks instead).
    bool canReadMore() const;
    void readMore();
    // The view showing the rows was scrolled (told before the view looks for more rows).
    virtual void viewScrolled() { m_failedUntilScroll = false; }

    // What starts the read of the next page of a list whose screen reads its pages.
    void setPageReader(std::function<void()> read) { m_pageReader = std::move(read); }
    // The page asked for did not come (it failed, or the screen let it go): it may be asked for again.
    void readEnded() { m_loading = false; }
    // The page asked for failed: it is asked for again only once the view is scrolled. (A view also
    // looks for more rows after every change of its geometry, which the failure itself may bring: a
    // spinner hidden, a message shown. The page would be read again and again, failing each time.)
    void readFailed() {
        m_loading = false;
        m_failedUntilScroll = true;
    }

Q_SIGNALS:
    // A read of the page from row `offset` has started (offset 0: the list is read afresh).
    void readStarted(int offset);
    // A page of `count` rows from row `offset` is in (offset 0: the list was replaced).
    void pageLoaded(int offset, int count);
    // A read failed; the rows read before stay.
    void loadFailed(const QString& message);

protected:
    // Starts the read of at most `limit` rows for `search`: the first page when `offset` is 0, else
    // the page after the last row the list holds (row `offset` − 1). Its answer is handed to
    // `takePage` with the same `generation`. A list whose screen reads its pages asks its reader.
    virtual void readPage(quint64 generation, const QString& search, int offset, int limit);
    // Puts the rows of a page in (a first page replaces the list); returns how many it put in.
    virtual int applyPage(int, void*) { return 0; }
    // Whether a page of `count` rows, just put in, is the list's last: one short of a full page,
    // unless the source says otherwise.
    virtual bool endsList(int count) const { return count < m_pageSize; }

    // Applies an answer when it is still wanted: `rows` is null when the read failed with `message`.
    void takePage(quint64 generation, int offset, void* rows, const QString& message);
    // Every read still running is dropped and the list is whole as it stands (a list given at once).
    void settle(int count) { given(count, false); }
    // For a list whose screen reads its pages: every read still running is dropped and the `count`
    // rows the screen holds are the list, whole or with `more` to come.
    void given(int count, bool more);
    // The page the screen read is in, its `count` rows put in from row `offset`; `more` to come or not.
    void grown(int offset, int count, bool more);

private:
    void startRead(int offset, bool first);

    int m_pageSize;
    QTimer m_pause;
    QString m_search;
    quint64 m_generation = 0;
    bool m_started = false;
    bool m_loading = false;
    bool m_complete = false;
    bool m_readingFirst = true;
    int m_reads = 0;
    int m_answers = 0;
    QString m_failure;
    std::function<void()> m_pageReader;
    bool m_failedUntilScroll = false;
};

// Where a later page of a list of `Row`s begins: after `row`, a copy of the list's last (none for
// the first page), which holds `shown` rows. A source reads the rows that follow `row` by its key in
// the list's order; `shown` is only for a source whose order no stored column holds (a search
// ranked in memory, which counts its way there without reading a row).
template <class Row>
struct PageAfter {
    std::optional<Row> row;
    int shown = 0;
};

// A paged list of `Row`s: `read` runs off the GUI thread (it must not touch any widget, so it
// captures services, not screens) and gives the rows of one page, those after `after`; `show` gives
// what a row shows for a role. A list known at once (the batches of one product) is given with `setRows` and never read.
template <class Row>
class PagedRowsModel : public PagedListModel {
public:
    using Read = std::function<std::vector<Row>(const QString& search, const PageAfter<Row>& after, int limit)>;
    using Show = std::function<QVariant(const Row& row, int role)>;

    PagedRowsModel(Read read, Show show, QObject* parent, int pageSize = kDefaultPageSize,
                   int pauseMs = kDefaultPauseMs)
        : PagedListModel(pageSize, pauseMs, parent), m_read(std::move(read)), m_show(std::move(show)) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override {
        if (!index.isValid() || index.row() >= int(m_rows.size()) || !m_show) return {};
        return m_show(m_rows[size_t(index.row())], role);
    }
    const std::vector<Row>& rows() const { return m_rows; }
    const Row& at(int row) const { return m_rows.at(size_t(row)); }

    // Shows `rows` as the whole list at once.
    void setRows(std::vector<Row> rows) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        settle(int(m_rows.size()));
    }

protected:
    void readPage(quint64 generation, const QString& search, int offset, int limit) override {
        if (!m_read) {
            settle(int(m_rows.size()));
            return;
        }
        PageAfter<Row> after;
        if (!this->readingFirst() && !m_rows.empty()) after = {m_rows.back(), int(m_rows.size())};
        runAsync(
            this, [read = m_read, search, after = std::move(after), limit] { return read(search, after, limit); },
            [this, generation, offset](AsyncResult<std::vector<Row>> answer) {
                takePage(generation, offset, answer.ok() ? &*answer.value : nullptr, answer.message());
            });
    }

    int applyPage(int, void* given) override {
        auto& page = *static_cast<std::vector<Row>*>(given);
        const int count = int(page.size());
        if (this->readingFirst()) {
            beginResetModel();
            m_rows = std::move(page);
            endResetModel();
        } else if (count > 0) {
            beginInsertRows({}, int(m_rows.size()), int(m_rows.size()) + count - 1);
            m_rows.insert(m_rows.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
            endInsertRows();
        }
        return count;
    }

private:
    Read m_read;
    Show m_show;
    std::vector<Row> m_rows;
};
