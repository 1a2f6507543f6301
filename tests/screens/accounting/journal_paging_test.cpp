// The journal over the books a page at a time: the rows, their order, the summary, the totals and
// the exports equal those of the same period read whole, in either order, on the wide table and the
// narrow day groups.

#include <QPointer>
#include <QScrollBar>
#include <QToolButton>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "journal_fixture.h"
#include "screens/accounting/journal_list_model.h"

namespace journal_screens {
namespace {

constexpr int kPage = 3;

QStringList idsOf(const std::vector<JournalEntry>& list) {
    QStringList out;
    for (const JournalEntry& e : list) out << e.entryId;
    return out;
}

class JournalPagingTest : public JournalTest {
protected:
    // Eleven entries over five days, three of them at one moment (a page must not split them), of
    // three types whose counts tie for the top.
    void fill() {
        signIn();
        const char* types[] = {"invoice", "expense", "manual"};
        for (int i = 0; i < 11; ++i) {
            const QDateTime when = i >= 4 && i <= 6 ? at(2026, 12, 9, 12) : at(2026, 12, 5 + i / 3, 8 + i);
            const double amount = 100 + i * 7.25;
            post(when, QString::fromLatin1(types[i % 3]), QStringLiteral("Entry %1").arg(i),
                 {{"1001", amount, 0}, {"4001", 0, amount}});
        }
    }
    // The pages the screen has read, counted on the pool's threads.
    std::shared_ptr<std::atomic<int>> pageReads = std::make_shared<std::atomic<int>>(0);
    // A journal reading pages of kPage entries from the books; `kept` also reads a type's entries
    // by its own pages, a search's through kPage entries at a time, and sums the views from the
    // kept days (or those days summed by month, as the screen reads them on its own).
    JournalScreen* paged(bool kept = false, bool months = false) {
        AccountingService* books = &accounting();
        JournalScreen::Source source;
        const auto sums = months ? AccountingService::SumsBy::month : AccountingService::SumsBy::day;
        source.summary = [books, sums](const QDateTime& a, const QDateTime& b, const QString& type) {
            return books->getJournalSummary(a, b, sums, type);
        };
        source.page = [books, reads = pageReads](const QDateTime& a, const QDateTime& b,
                                                 const JournalScreen::Source::Mark& after, bool newestFirst) {
            ++*reads;
            return newestFirst ? books->getJournalEntriesNewestPage(a, b, after, kPage)
                               : books->getJournalEntriesPage(a, b, after, kPage);
        };
        if (kept) {
            source.filterPage = [books, reads = pageReads](const JournalFigures::Filter& f, const QDateTime& a,
                                                           const QDateTime& b, const JournalScreen::Source::Mark& after) {
                ++*reads;
                return books->getJournalSearchPage(f.type == u"All" ? QString() : f.type, f.search, a, b, after,
                                                   f.newestFirst, kPage, kPage);
            };
            source.daySums = [books, months](const QDateTime& a, const QDateTime& b) {
                return months ? books->getJournalMonthSums(a, b) : books->getJournalDaySums(a, b);
            };
        }
        // A window so low that a page of three fills the list: a view whose rows do not fill it
        // asks for the next page by itself, and would read the period whole before a check sees it.
        window->resize(window->width(), 300);
        auto* screen = new JournalScreen(ctx(), nullptr, source);
        router->pushScreen(screen);
        EXPECT_TRUE(waitLoaded(screen, 1));
        return screen;
    }
    JournalScreen* kept(bool months = false) { return paged(true, months); }
    // Every text the summing view shows, in order.
    static std::string periodicTexts(const JournalScreen* screen) {
        processEventsUntil([&] {
            return !screen->bodyPending() && screen->findChild<QWidget*>(QStringLiteral("periodicBody"));
        });
        settle();
        QStringList out;
        if (const QWidget* body = screen->findChild<QWidget*>(QStringLiteral("periodicBody")))
            for (const QLabel* l : body->findChildren<QLabel*>()) out << l->objectName() + u'=' + l->text();
        return out.join(u'\n').toStdString();
    }
    // The same period read whole, as the list shows it in that order.
    std::vector<JournalEntry> whole(const JournalScreen* screen, bool newestFirst) {
        std::vector<JournalEntry> all =
            onWorker([&] { return accounting().getJournalEntriesBetween(screen->from(), periodEnd(screen)); });
        JournalFigures::Filter order;
        order.newestFirst = newestFirst;
        return JournalFigures::filtered(all, order);
    }
    // The period's last moment, as the screen reads it.
    static QDateTime periodEnd(const JournalScreen* screen) {
        return QDateTime(screen->to().date(), QTime(23, 59, 59, 999));
    }
    // Asks the list for its next page, as the view does when its end comes into sight (a list that
    // does not fill its view asks by itself), until every entry is read; the list grows in place.
    static void readToTheEnd(JournalScreen* screen, const QString& listName) {
        const JournalListModel* first = qobject_cast<JournalListModel*>(listOf(screen, listName)->model());
        ASSERT_TRUE(first);
        for (int guard = 0; !screen->hasEveryEntry() && guard < 20; ++guard) {
            auto* model = qobject_cast<JournalListModel*>(listOf(screen, listName)->model());
            ASSERT_EQ(model, first);
            const int held = int(screen->entries().size());
            if (model->canFetchMore({})) model->fetchMore({});
            ASSERT_TRUE(processEventsUntil([&] {
                return !screen->readingPages() && (int(screen->entries().size()) > held || screen->hasEveryEntry());
            }));
        }
        ASSERT_TRUE(screen->hasEveryEntry());
        EXPECT_FALSE(first->canFetchMore({}));
    }
};

TEST_F(JournalPagingTest, PagedRowsTotalsAndSummaryEqualTheWholeRead) {
    fill();
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        window->resize(wide ? 1280 : 600, 300);
        // The view asks for the next page by itself while its rows do not fill it, so how much is
        // read at any moment depends on the timing; the reads counted since the period opened show
        // that it was paged.
        int opened = *pageReads;
        JournalScreen* screen = paged();
        ASSERT_TRUE(screen);
        const QString list = wide ? QStringLiteral("wideTable") : QStringLiteral("dayGroups");
        for (const bool newestFirst : {true, false}) {
            SCOPED_TRACE(newestFirst ? "newest first" : "oldest first");
            if (screen->filter().newestFirst != newestFirst) {
                // Turning the order of a period not yet read whole opens it again in the other order
                // (one the view has meanwhile read to its end turns in place).
                const int loads = screen->loadsEnded();
                const bool readWhole = screen->hasEveryEntry();
                screen->toggleOrder();
                if (!readWhole) {
                    ASSERT_TRUE(waitLoaded(screen, loads + 1));
                }
            }
            const std::vector<JournalEntry> all = whole(screen, newestFirst);
            ASSERT_EQ(all.size(), 11u);
            // The summary and the totals row are the whole period's from the first page on.
            EXPECT_EQ(texts(screen, QStringLiteral("statValue")).value(0), QStringLiteral("11"));
            EXPECT_EQ(texts(screen, QStringLiteral("statValue")).value(1),
                      QStringLiteral("₹") + JournalFigures::compact(JournalFigures::sumDr(all)));
            QStringList top;
            for (const JournalFigures::TypeCount& t : JournalFigures::topTypes(all))
                top << t.type + u':' + QString::number(t.count);
            QStringList shownTop;
            settle();
            for (QLabel* chip : screen->findChildren<QLabel*>(QStringLiteral("topType")))
                shownTop << chip->property("type").toString() + u':' + chip->text().section(u':', -1).trimmed();
            EXPECT_EQ(shownTop, top);
            if (wide) {
                EXPECT_EQ(paintedText(screen, QStringLiteral("wideTotalDebit")),
                          JournalFigures::money(JournalFigures::sumDr(all)));
            }
            readToTheEnd(screen, list);
            // Eleven entries in pages of three (a page never splits one moment's three).
            EXPECT_GE(*pageReads - opened, 3);
            EXPECT_EQ(shownIds(screen, list), idsOf(all));
            EXPECT_EQ(screen->pdfTable().rows, JournalFigures::pdfTable(all, screen->from(), screen->to()).rows);
            if (!wide) {
                // Each day heads its own entries once, however the pages fell.
                auto* model = qobject_cast<JournalListModel*>(listOf(screen, list)->model());
                int days = 0;
                for (int r = 0; r < model->rowCount(); ++r)
                    if (const JournalListModel::Day* day = model->dayAt(r)) {
                        ++days;
                        int count = 0;
                        for (const JournalEntry& e : all)
                            count += e.entryDate.toLocalTime().date().toString(Qt::ISODate) == day->key;
                        EXPECT_EQ(day->count, count) << day->key.toStdString();
                    }
                EXPECT_EQ(days, 5);
            }
            // Read whole, the other order turns the held entries without reading again.
            if (newestFirst) {
                screen->toggleOrder();
                screen->toggleOrder();
                EXPECT_TRUE(screen->hasEveryEntry());
                EXPECT_EQ(shownIds(screen, list), idsOf(all));
                // Back to a paged period for the other order.
                const int loads = screen->loadsEnded();
                opened = *pageReads;
                screen->load();
                ASSERT_TRUE(waitLoaded(screen, loads + 1));
            }
        }
    }
}

// Scrolled to its end again and again, as a user does, the table lists every entry once in the
// order shown, its totals those of the period.
TEST_F(JournalPagingTest, ScrollingTheTableToItsEndListsEveryEntryOnceInOrder) {
    fill();
    window->resize(1280, 300);
    JournalScreen* screen = paged();
    ASSERT_TRUE(screen);
    const QString list = QStringLiteral("wideTable");
    const PaintedRows::ListView* view = listOf(screen, list);
    ASSERT_TRUE(view);
    for (int turn = 0; !screen->hasEveryEntry() && turn < 20; ++turn) {
        const std::size_t held = screen->entries().size();
        QCoreApplication::processEvents();
        ASSERT_EQ(listOf(screen, list), view) << "the list grows in place";
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        ASSERT_TRUE(processEventsUntil([&] {
            return !screen->readingPages() && (screen->entries().size() > held || screen->hasEveryEntry());
        }));
    }
    ASSERT_TRUE(screen->hasEveryEntry());
    EXPECT_FALSE(view->model()->canFetchMore({}));
    const std::vector<JournalEntry> all = whole(screen, true);
    EXPECT_EQ(shownIds(screen, list), idsOf(all));
    EXPECT_EQ(paintedText(screen, QStringLiteral("wideTotalDebit")), JournalFigures::money(JournalFigures::sumDr(all)));
}

TEST_F(JournalPagingTest, AFilterAViewAndAnExportReadEveryEntryFirst) {
    fill();
    JournalScreen* screen = paged();
    ASSERT_TRUE(screen);
    const std::vector<JournalEntry> all = whole(screen, true);
    ASSERT_FALSE(screen->hasEveryEntry());
    screen->setTypeFilter(QStringLiteral("expense"));
    ASSERT_TRUE(processEventsUntil([&] { return screen->hasEveryEntry() && !screen->readingPages(); }));
    JournalFigures::Filter expenses;
    expenses.type = QStringLiteral("expense");
    EXPECT_EQ(shownIds(screen, QStringLiteral("wideTable")), idsOf(JournalFigures::filtered(all, expenses)));

    JournalScreen* fresh = paged();
    ASSERT_FALSE(fresh->hasEveryEntry());
    fresh->selectMode(JournalScreen::ViewMode::monthly);
    ASSERT_TRUE(processEventsUntil([&] { return fresh->hasEveryEntry() && !fresh->readingPages(); }));
    EXPECT_EQ(fresh->entries().size(), all.size());

    JournalScreen* exporting = paged();
    ASSERT_FALSE(exporting->hasEveryEntry());
    bool ended = false;
    QObject::connect(exporting, &JournalScreen::exportFinished, [&ended] { ended = true; });
    exporting->exportExcel();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }, 20000));
    EXPECT_TRUE(exporting->hasEveryEntry());
    EXPECT_EQ(exporting->excelTable().rows.size(),
              JournalFigures::excelTable(all, exporting->from(), exporting->to()).rows.size());
    ASSERT_EQ(files.opened.size(), 1u);
}


TEST_F(JournalPagingTest, ATypeFilterPagesThroughItsOwnEntriesWithItsCountsAndTotalsFromTheStart) {
    fill();
    for (const bool months : {false, true})
    for (const bool newestFirst : {true, false})
        for (const QString& type : {QStringLiteral("expense"), QStringLiteral("invoice"), QStringLiteral("wage")}) {
            SCOPED_TRACE(::testing::Message() << (months ? "by months, " : "by days, ") << type.toStdString()
                                              << (newestFirst ? ", newest first" : ", oldest first"));
            JournalScreen* screen = kept(months);
            ASSERT_TRUE(screen);
            if (screen->filter().newestFirst != newestFirst) {
                const int loads = screen->loadsEnded();
                screen->toggleOrder();
                ASSERT_TRUE(waitLoaded(screen, loads + 1));
            }
            // What the type's load read, taken as it ends: the list it draws then asks for the next
            // page by itself until its rows fill the view, and that read may end before any check.
            std::optional<std::pair<std::size_t, bool>> firstPage;
            const QMetaObject::Connection taken = QObject::connect(screen, &JournalScreen::loaded, screen, [&] {
                if (!firstPage) firstPage = std::pair(screen->entries().size(), screen->hasEveryEntry());
            });
            const QPointer<JournalListModel> replaced =
                qobject_cast<JournalListModel*>(listOf(screen, QStringLiteral("wideTable"))->model());
            ASSERT_TRUE(replaced);
            const int loads = screen->loadsEnded();
            screen->setTypeFilter(type);
            // The list the load replaces, still there until it is deleted, no longer reads pages.
            if (replaced && replaced->canFetchMore({})) replaced->fetchMore({});
            EXPECT_FALSE(screen->readingPages()) << "the replaced list read a page";
            ASSERT_TRUE(waitLoaded(screen, loads + 1));
            QObject::disconnect(taken);
            ASSERT_TRUE(firstPage);
            JournalFigures::Filter only;
            only.type = type;
            only.newestFirst = newestFirst;
            const std::vector<JournalEntry> expected = JournalFigures::filtered(whole(screen, newestFirst), only);
            // Its first page only, the count and sums of every entry of the type already shown.
            if (expected.size() > std::size_t(kPage)) {
                EXPECT_FALSE(firstPage->second);
                EXPECT_LE(firstPage->first, std::size_t(kPage));
            }
            EXPECT_EQ(texts(screen, QStringLiteral("statValue")).value(0), QString::number(expected.size()));
            EXPECT_EQ(texts(screen, QStringLiteral("statValue")).value(1),
                      QStringLiteral("₹") + JournalFigures::compact(JournalFigures::sumDr(expected)));
            EXPECT_EQ(texts(screen, QStringLiteral("statValue")).value(2),
                      QStringLiteral("₹") + JournalFigures::compact(JournalFigures::sumCr(expected)));
            if (expected.empty()) {
                // A type the period lacks says so, as any filter that leaves nothing does.
                settle();
                EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("noResults")));
                continue;
            }
            readToTheEnd(screen, QStringLiteral("wideTable"));
            EXPECT_EQ(shownIds(screen, QStringLiteral("wideTable")), idsOf(expected));
            // Back to every type: the period's own first page again.
            const int again = screen->loadsEnded();
            screen->setTypeFilter(QStringLiteral("All"));
            ASSERT_TRUE(waitLoaded(screen, again + 1));
            EXPECT_EQ(texts(screen, QStringLiteral("statValue")).value(0), QStringLiteral("11"));
        }
}

TEST_F(JournalPagingTest, ASearchPagesThroughWhatItFindsAndShowsWhatTheWholeReadShows) {
    fill();
    const struct {
        const char* search;
        const char* type;
    } cases[] = {
        {"ENTRY", "All"},          // every entry, in capitals
        {"entry 1", "All"},        // a partial word: "Entry 1" and "Entry 10"
        {"expense", "All"},        // a type name
        {"cash in", "All"},        // an account name
        {"entry 0", "All"},        // one entry, the period's oldest
        {"entry", "invoice"},      // with a type filter
        {"no such entry", "All"}}; // nothing
    for (const bool newestFirst : {true, false})
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.search << ", " << c.type
                                              << (newestFirst ? ", newest first" : ", oldest first"));
            JournalScreen* screen = kept();
            ASSERT_TRUE(screen);
            if (screen->filter().newestFirst != newestFirst) {
                const int loads = screen->loadsEnded();
                screen->toggleOrder();
                ASSERT_TRUE(waitLoaded(screen, loads + 1));
            }
            const QString type = QString::fromLatin1(c.type);
            if (type != QLatin1String("All")) {
                const int loads = screen->loadsEnded();
                screen->setTypeFilter(type);
                ASSERT_TRUE(waitLoaded(screen, loads + 1));
            }
            JournalFigures::Filter filter;
            filter.type = type;
            filter.search = QString::fromLatin1(c.search);
            filter.newestFirst = newestFirst;
            const std::vector<JournalEntry> expected = JournalFigures::filtered(whole(screen, newestFirst), filter);
            const int loads = screen->loadsEnded();
            screen->setSearch(filter.search);
            ASSERT_TRUE(waitLoaded(screen, loads + 1));
            if (expected.size() == 11u) {
                // Its first stretch only, its figures those of what it has found.
                EXPECT_FALSE(screen->hasEveryEntry());
                EXPECT_LE(screen->entries().size(), std::size_t(kPage));
                EXPECT_EQ(texts(screen, QStringLiteral("statValue")).value(0),
                          QString::number(screen->entries().size()));
            }
            // The list reads on as it is scrolled (or by itself while it has found nothing to show);
            // a stretch that finds nothing still answers.
            for (int guard = 0; !screen->hasEveryEntry() && guard < 40; ++guard) {
                settle();
                if (const PaintedRows::ListView* list = listOf(screen, QStringLiteral("wideTable"))) {
                    auto* model = qobject_cast<JournalListModel*>(list->model());
                    if (model && model->canFetchMore({})) model->fetchMore({});
                }
                ASSERT_TRUE(processEventsUntil([&] { return !screen->readingPages() && !screen->isLoading(); }));
                processEventsUntil([&] { return screen->hasEveryEntry(); }, 20);
            }
            ASSERT_TRUE(screen->hasEveryEntry());
            ASSERT_TRUE(processEventsUntil([&] { return !screen->readingPages() && !screen->bodyPending(); }));
            settle();
            EXPECT_EQ(shownIds(screen, QStringLiteral("wideTable")), idsOf(expected));
            EXPECT_EQ(texts(screen, QStringLiteral("statValue")).value(0), QString::number(expected.size()));
            if (expected.empty()) {
                EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("noResults")));
            } else {
                EXPECT_EQ(texts(screen, QStringLiteral("statValue")).value(1),
                          QStringLiteral("₹") + JournalFigures::compact(JournalFigures::sumDr(expected)));
                EXPECT_EQ(paintedText(screen, QStringLiteral("wideTotalDebit")),
                          JournalFigures::money(JournalFigures::sumDr(expected)));
            }
            EXPECT_EQ(screen->pdfTable().rows, JournalFigures::pdfTable(expected, screen->from(), screen->to()).rows);
            // No search again: the period's (or the type's) own first page, its counts whole.
            const int again = screen->loadsEnded();
            screen->setSearch(QString());
            ASSERT_TRUE(waitLoaded(screen, again + 1));
            JournalFigures::Filter typeOnly = filter;
            typeOnly.search.clear();
            EXPECT_EQ(texts(screen, QStringLiteral("statValue")).value(0),
                      QString::number(JournalFigures::filtered(whole(screen, newestFirst), typeOnly).size()));
        }
}

TEST_F(JournalPagingTest, TheSummingViewsFromTheKeptDaysShowWhatTheWholeReadShows) {
    fill();
    for (const bool months : {false, true})
    for (const QString& type : {QStringLiteral("All"), QStringLiteral("expense")})
        for (const JournalScreen::ViewMode mode :
             {JournalScreen::ViewMode::monthly, JournalScreen::ViewMode::quarterly, JournalScreen::ViewMode::fyear}) {
            SCOPED_TRACE(::testing::Message() << (months ? "by months, " : "by days, ") << type.toStdString()
                                              << ", mode " << int(mode));
            JournalScreen* whole = paged();
            whole->setTypeFilter(type);
            whole->selectMode(mode);
            ASSERT_TRUE(processEventsUntil([&] { return whole->hasEveryEntry() && !whole->readingPages(); }));
            const std::string read = periodicTexts(whole);
            JournalScreen* screen = kept(months);
            const int loads = screen->loadsEnded();
            screen->setTypeFilter(type);
            if (type != QLatin1String("All")) {
                ASSERT_TRUE(waitLoaded(screen, loads + 1));
            }
            // A page the list asked for to fill its view is counted when its read begins: it ends
            // before the count is taken, so only what the view itself reads is measured.
            settle();
            const int pages = *pageReads;
            screen->selectMode(mode);
            settle();
            EXPECT_EQ(*pageReads, pages) << "the view read entries";
            EXPECT_FALSE(screen->hasEveryEntry());
            EXPECT_EQ(periodicTexts(screen), read);
            EXPECT_NE(read.find("Debit"), std::string::npos);
        }
}
} // namespace
} // namespace journal_screens
