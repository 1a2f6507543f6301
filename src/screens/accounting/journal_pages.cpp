// The journal's loading: the period's first page with its counts and totals, the pages after it as
// the list scrolls, and every one of them for what needs the whole period (with a progress dialog
// for the exports).

#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <atomic>

#include "screens/accounting/journal_list_model.h"
#include "screens/accounting/journal_screen.h"
#include "widgets/run_async.h"

struct JournalScreen::PageRead {
    std::atomic<bool> cancelled{false};
    // How far into the period the read has come, in thousandths.
    std::atomic<int> permille{0};
};

struct JournalScreen::Loaded {
    AccountingService::JournalSummary summary;
    AccountingService::EntryPage page;
    bool newestFirst = true;
};

void JournalScreen::startLoad(quint64 generation) {
    // A read of the period before is let go, with what waited for it.
    cancelReading();
    ++m_pagesGeneration;
    runLoad(
        generation,
        [source = m_source, from = m_from, end = periodEnd(), newest = m_filter.newestFirst] {
            Loaded loaded;
            loaded.newestFirst = newest;
            if (!source.page) {
                loaded.page.entries = source.entries(from, end);
                return loaded;
            }
            if (source.summary) loaded.summary = source.summary(from, end);
            loaded.page = source.page(from, end, std::nullopt, newest);
            return loaded;
        },
        [this](Loaded* loaded) {
            // A failed load keeps the entries held, so the exports still have them.
            if (!loaded) return;
            m_entries = std::move(loaded->page.entries);
            m_next = loaded->page.next;
            m_summary = std::move(loaded->summary);
            m_readNewestFirst = loaded->newestFirst;
        });
}

bool JournalScreen::needsEveryEntry() const {
    return viewMode() != ViewMode::list || m_filter.type != QLatin1String("All") || !m_filter.search.isEmpty() ||
           m_filter.newestFirst != m_readNewestFirst;
}

std::vector<JournalEntry> JournalScreen::shownEntries() const {
    // The pages come in the order shown, unfiltered: what is held is what the list shows.
    return hasEveryEntry() ? filteredEntries() : m_entries;
}

void JournalScreen::readPages(bool all, bool progress, std::function<void()> then) {
    if (hasEveryEntry() || !m_source.page) {
        if (then) then();
        return;
    }
    if (then) m_afterRead.push_back(std::move(then));
    m_wantAll = m_wantAll || all;
    if (progress && !m_progress) {
        m_progress = new QProgressDialog(QStringLiteral("Reading the journal's entries…"), QStringLiteral("Cancel"), 0,
                                         1000, this);
        m_progress->setObjectName(QStringLiteral("readingProgress"));
        m_progress->setWindowModality(Qt::WindowModal);
        m_progress->setMinimumDuration(300);
        connect(m_progress, &QProgressDialog::canceled, this, &JournalScreen::cancelReading);
        auto* tick = new QTimer(m_progress);
        connect(tick, &QTimer::timeout, m_progress, [this] {
            if (m_read && m_progress) m_progress->setValue(m_read->permille);
        });
        tick->start(100);
    }
    if (!m_read) startRead();
}

void JournalScreen::startRead() {
    auto read = std::make_shared<PageRead>();
    m_read = read;
    const quint64 generation = m_pagesGeneration;
    runAsync(
        this,
        [page = m_source.page, from = m_from, to = periodEnd(), after = m_next, newest = m_readNewestFirst, read,
         all = m_wantAll] {
            AccountingService::EntryPage got{{}, after};
            const qint64 fromMs = from.toMSecsSinceEpoch(), toMs = to.toMSecsSinceEpoch();
            const qint64 span = std::max<qint64>(1, toMs - fromMs);
            do {
                AccountingService::EntryPage next = page(from, to, got.next, newest);
                for (JournalEntry& e : next.entries) got.entries.push_back(std::move(e));
                got.next = next.next;
                if (got.next) {
                    const qint64 done = newest ? toMs - got.next->entryDateMs : got.next->entryDateMs - fromMs;
                    read->permille = int(std::clamp<qint64>(done * 1000 / span, 0, 1000));
                }
            } while (all && got.next && !read->cancelled);
            return got;
        },
        [this, read, generation](AsyncResult<AccountingService::EntryPage> result) {
            pagesRead(read, generation, result.ok() ? &*result.value : nullptr, result.message());
        });
}

void JournalScreen::pagesRead(const std::shared_ptr<PageRead>& read, quint64 generation,
                              AccountingService::EntryPage* page, const QString& failure) {
    if (m_read == read) m_read.reset();
    if (generation != m_pagesGeneration) {
        // A read of a period left meanwhile; what waits now is the new period's.
        if (m_wantAll || !m_afterRead.empty()) startRead();
        return;
    }
    if (!page) {
        cancelReading();
        if (m_list) m_list->fetchEnded();
        m_bodyArea->setWidget(failedView(failure));
        return;
    }
    // What was read is kept, a cancelled read's too: the entries stay in order.
    const bool grows = m_list && !needsEveryEntry();
    std::vector<JournalEntry> added;
    if (grows) added = page->entries;
    for (JournalEntry& e : page->entries) m_entries.push_back(std::move(e));
    m_next = page->next;
    if (read->cancelled) {
        render();
        return;
    }
    if (!hasEveryEntry() && m_wantAll) {
        startRead();
        return;
    }
    m_wantAll = false;
    closeProgress();
    std::vector<std::function<void()>> after = std::move(m_afterRead);
    m_afterRead.clear();
    if (grows)
        // The list grows in place, its place in the scroll kept.
        m_list->appendEntries(std::move(added), !hasEveryEntry());
    else
        render();
    for (const std::function<void()>& f : after) f();
}

void JournalScreen::cancelReading() {
    if (m_read) m_read->cancelled = true;
    m_read.reset();
    m_wantAll = false;
    m_afterRead.clear();
    closeProgress();
}

void JournalScreen::closeProgress() {
    if (!m_progress) return;
    m_progress->disconnect(this);
    m_progress->deleteLater();
    m_progress = nullptr;
}
