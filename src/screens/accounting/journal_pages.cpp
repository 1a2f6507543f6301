// The journal's loading: the period's first page with its counts and totals, the pages after it as
// the list scrolls, and every one of them for what needs the whole period (with a progress dialog
// for the exports).

#include <algorithm>
#include <utility>

#include "screens/accounting/journal_list_model.h"
#include "screens/accounting/journal_screen.h"
#include "widgets/run_async.h"

struct JournalScreen::Loaded {
    AccountingService::JournalSummary summary;
    AccountingService::EntryPage page;
    bool newestFirst = true;
    QString type = QStringLiteral("All");
    QString search;
    std::optional<std::vector<JournalEntry>> daySums;
};

void JournalScreen::startLoad(quint64 generation) {
    m_reading.newPeriod();
    runLoad(
        generation,
        [source = m_source, from = m_from, end = periodEnd(), newest = m_filter.newestFirst, type = m_filter.type,
         search = m_filter.search] {
            Loaded loaded;
            loaded.newestFirst = newest;
            if (!source.page) {
                loaded.page.entries = source.entries(from, end);
                return loaded;
            }
            // A type read by its own pages is summed alone; else the whole period is.
            const bool typed = source.filterPage && search.isEmpty() && type != QLatin1String("All");
            if (source.summary) loaded.summary = source.summary(from, end, typed ? type : QString());
            // The summary's own kept days when it was summed from them, else read beside it.
            if (source.daySums) {
                loaded.daySums = std::exchange(loaded.summary.daySums, std::nullopt);
                if (!loaded.daySums) loaded.daySums = source.daySums(from, end);
            }
            if (!search.isEmpty() && source.filterPage) {
                // A search's figures are those of the entries it has found so far.
                loaded.page = source.filterPage({type, search, newest}, from, end, std::nullopt);
                loaded.summary = {};
                loaded.summary.add(loaded.page.entries);
                std::tie(loaded.type, loaded.search) = std::pair(type, search);
                return loaded;
            }
            if (!loaded.daySums || !source.filterPage || type == QLatin1String("All")) {
                loaded.page = source.page(from, end, std::nullopt, newest);
                return loaded;
            }
            // One type's pages, its counts and totals those of its kept days.
            loaded.type = type;
            loaded.page = source.filterPage({type, {}, newest}, from, end, std::nullopt);
            AccountingService::JournalSummary& s = loaded.summary;
            const auto tally = s.byType.find(type);
            s.byType = tally == s.byType.end() ? decltype(s.byType){} : decltype(s.byType){*tally};
            const std::vector<JournalEntry> sums = JournalFigures::filtered(*loaded.daySums, {type, {}, true});
            s.entries = JournalFigures::entryCount(sums);
            std::tie(s.debit, s.credit) = std::pair(JournalFigures::sumDr(sums), JournalFigures::sumCr(sums));
            return loaded;
        },
        [this](Loaded* loaded) {
            // A failed load keeps the entries held, so the exports still have them.
            if (!loaded) return;
            m_reading.newFirstPage();
            m_entries = std::move(loaded->page.entries);
            m_next = loaded->page.next;
            m_summary = std::move(loaded->summary);
            m_readNewestFirst = loaded->newestFirst;
            m_readType = loaded->type;
            m_readSearch = loaded->search;
            m_daySums = std::move(loaded->daySums);
        });
}

bool JournalScreen::needsEveryEntry() const {
    if (viewMode() != ViewMode::list) return !m_daySums || !m_filter.search.isEmpty();
    return m_filter.type != m_readType || m_filter.newestFirst != m_readNewestFirst || m_filter.search != m_readSearch;
}

std::vector<JournalEntry> JournalScreen::shownEntries() const {
    // The summing views sum the kept days where there are some and no search narrows the entries.
    if (viewMode() != ViewMode::list && m_daySums && m_filter.search.isEmpty())
        return JournalFigures::filtered(*m_daySums, m_filter);
    // The pages come in the order shown, of the type read: what is held is what the list shows.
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
        [page = m_source.page, filterPage = m_source.filterPage, type = m_readType, search = m_readSearch,
         from = m_from, to = periodEnd(), after = m_next, newest = m_readNewestFirst, read,
         all = m_reading.wantsAll()] {
            const qint64 fromMs = from.toMSecsSinceEpoch(), toMs = to.toMSecsSinceEpoch();
            const qint64 span = std::max<qint64>(1, toMs - fromMs);
            return PageReading::readOn<AccountingService::EntryPage>(
                *read, all, after,
                [&](const auto& mark) {
                    return type == QLatin1String("All") && search.isEmpty()
                               ? page(from, to, mark, newest)
                               : filterPage({type, search, newest}, from, to, mark);
                },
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
        if (m_list) m_list->readEnded();
        showFailure(failure);
        return;
    }
    // What was read is kept, a cancelled read's too: the entries stay in order.
    const bool grows = m_list && !needsEveryEntry() && !m_entries.empty();
    std::vector<JournalEntry> added;
    if (grows) added = page->entries;
    if (!m_readSearch.isEmpty()) m_summary.add(page->entries);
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
    if (grows) {
        // The list grows in place, its place in the scroll kept, and a search's figures with it.
        if (!m_readSearch.isEmpty())
            m_list->setFetch([this] { readPages(false, false); }, m_summary.debit, m_summary.credit);
        m_list->appendEntries(std::move(added), !hasEveryEntry());
        if (!m_readSearch.isEmpty()) showSummary(m_entries);
    } else
        render();
    for (const std::function<void()>& f : after) f();
}

void JournalScreen::cancelReading() { m_reading.cancel(); }
