// The journal's loading: the period's first page with its counts and totals, the pages after it as
// the list scrolls, and every one of them for what needs the whole period (with a progress dialog
// for the exports).

#include <algorithm>

#include "screens/accounting/journal_list_model.h"
#include "screens/accounting/journal_screen.h"
#include "widgets/run_async.h"

struct JournalScreen::Loaded {
    AccountingService::JournalSummary summary;
    AccountingService::EntryPage page;
    bool newestFirst = true;
};

void JournalScreen::startLoad(quint64 generation) {
    m_reading.newPeriod();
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
    if (m_reading.ask(this, QStringLiteral("Reading the journal's entries…"), all, progress, std::move(then),
                      [this] { cancelReading(); }))
        startRead();
}

void JournalScreen::startRead() {
    std::shared_ptr<PageReading::Read> read = m_reading.begin();
    runAsync(
        this,
        [page = m_source.page, from = m_from, to = periodEnd(), after = m_next, newest = m_readNewestFirst, read,
         all = m_reading.wantsAll()] {
            const qint64 fromMs = from.toMSecsSinceEpoch(), toMs = to.toMSecsSinceEpoch();
            const qint64 span = std::max<qint64>(1, toMs - fromMs);
            return PageReading::readOn<AccountingService::EntryPage>(
                *read, all, after, [&](const auto& mark) { return page(from, to, mark, newest); },
                [&](const auto& next) {
                    return (newest ? toMs - next.entryDateMs : next.entryDateMs - fromMs) * 1000 / span;
                });
        },
        [this, read, period = m_reading.period()](AsyncResult<AccountingService::EntryPage> result) {
            pagesRead(read, period, result.ok() ? &*result.value : nullptr, result.message());
        });
}

void JournalScreen::pagesRead(const std::shared_ptr<PageReading::Read>& read, quint64 period,
                              AccountingService::EntryPage* page, const QString& failure) {
    if (!m_reading.answered(read, period, [this] { startRead(); })) return;
    if (!page) {
        cancelReading();
        if (m_list) m_list->fetchEnded();
        showFailure(failure);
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
    if (!hasEveryEntry() && m_reading.wantsAll()) {
        startRead();
        return;
    }
    const std::vector<std::function<void()>> after = m_reading.finish();
    if (grows)
        // The list grows in place, its place in the scroll kept.
        m_list->appendEntries(std::move(added), !hasEveryEntry());
    else
        render();
    for (const std::function<void()>& f : after) f();
}

void JournalScreen::cancelReading() { m_reading.cancel(); }
