#pragma once

#include <QPointer>
#include <QString>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QProgressDialog;
class QWidget;

// The reading of the pages of a period a list has not read yet, off the GUI thread, for a list whose
// screen reads its pages (a `PagedListModel` given a page reader): the read in flight, whether every
// page is wanted (a filter, a summing view or an export needs them all), what waits for the reading
// to end, and the progress shown meanwhile. The next page the view asks for is read through it too,
// so a period is read one way whatever wants it; each screen says how a page is read and what the
// pages read change.
class PageReading {
public:
    // One read on the pool: it stops between pages once cancelled and says how far it has come.
    struct Read {
        std::atomic<bool> cancelled{false};
        // How far into the period the read has come, in thousandths.
        std::atomic<int> permille{0};
    };

    ~PageReading();

    // A new period: the read in flight is let go, with what waited for it, and its answer, when it
    // comes, no longer counts.
    void newPeriod() {
        cancel();
        ++m_period;
    }
    quint64 period() const { return m_period; }
    // A new first page came in: a read begun before it answers for what was held before, so its
    // answer no longer counts, while what waits for pages is kept and starts again from the new page.
    void newFirstPage() { ++m_period; }
    // Takes in the answer of `read`, asked for the pages of `period`. False when a newer period
    // was asked for meanwhile: the answer is dropped and what waits for the new period's pages
    // starts with `restart`.
    bool answered(const std::shared_ptr<Read>& read, quint64 period, const std::function<void()>& restart);

    // Reads, off the GUI thread, the page at `from` (and, while `all`, each one after it until the
    // last or a cancel) with `readPage(mark)`, keeping `read.permille` at what `reached(mark)` says
    // of the page that comes next.
    template <class Page, class ReadPage, class Reached>
    static Page readOn(Read& read, bool all, decltype(Page::next) from, ReadPage readPage, Reached reached) {
        Page got{{}, from};
        do {
            Page page = readPage(got.next);
            for (auto& e : page.entries) got.entries.push_back(std::move(e));
            got.next = page.next;
            if (got.next) read.permille = int(std::clamp<qint64>(reached(*got.next), 0, 1000));
        } while (all && got.next && !read.cancelled);
        return got;
    }

    // Asks for the next page, or for every page when `all`; `then` runs once the pages asked for
    // are read (not after a failure or a cancel). With `progress`, a dialog saying `text` shows on
    // `parent` whose Cancel calls `onCancel`. True when no read runs yet and one must start.
    bool ask(QWidget* parent, const QString& text, bool all, bool progress, std::function<void()> then,
             std::function<void()> onCancel);
    // The read that starts now, the one in flight from here on.
    std::shared_ptr<Read> begin();
    // `read` has answered: it is in flight no more.
    void ended(const std::shared_ptr<Read>& read);

    bool running() const { return bool(m_read); }
    bool wantsAll() const { return m_wantAll; }
    // Whether anything still waits for pages (a new period's read then starts at once).
    bool waiting() const { return m_wantAll || !m_after.empty(); }
    // The pages asked for are read: the progress closes and what waited is handed back to run.
    std::vector<std::function<void()>> finish();
    // Stops the read in flight between its pages and forgets what waited.
    void cancel();

private:
    void closeProgress();

    std::shared_ptr<Read> m_read;
    quint64 m_period = 0;
    bool m_wantAll = false;
    std::vector<std::function<void()>> m_after;
    QPointer<QProgressDialog> m_progress;
};
