// The cashbook screen over a keyed database: its strip, filters and search, running balances,
// table and cards, opening row, periodic views, overlapping loads and exports.

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QToolButton>
#include <atomic>

#include "journal_fixture.h"
#include "screens/accounting/cashbook_model.h"
#include "screens/accounting/cashbook_screen.h"
#include "services/statements/statement_format.h"
#include "services/statements/statement_loader.h"
#include "support/pdf_tools.h"
#include "support/xlsx_reader.h"
#include "utils/app_exception.h"
#include "widgets/theme_tones.h"

namespace journal_screens {
namespace {

class CashbookTest : public JournalTest {
protected:
    // A sale in cash, a purchase from the bank, rent in cash and cash paid into the bank.
    void postBook() {
        post(at(2026, 5, 10), QStringLiteral("sale"), QStringLiteral("Counter sale"), {{"1001", 1000, 0}, {"4001", 0, 1000}});
        post(at(2026, 8, 2), QStringLiteral("purchase"), QStringLiteral("Stock bought"),
             {{"1201", 400, 0}, {"1002", 0, 400}});
        post(at(2026, 11, 3), QStringLiteral("expense"), QStringLiteral("Shop rent"), {{"5201", 200, 0}, {"1001", 0, 200}});
        post(at(2026, 12, 1), QStringLiteral("contra"), QStringLiteral("Cash to bank"), {{"1002", 300, 0}, {"1001", 0, 300}});
    }
    CashbookScreen* open() {
        router->push(QStringLiteral("/cashbook"));
        auto* screen = qobject_cast<CashbookScreen*>(router->currentScreen());
        EXPECT_TRUE(screen);
        if (screen) {
            EXPECT_TRUE(waitIdle(screen));
        }
        return screen;
    }
    // The route opened on its own period (this month so far) and then set to the financial year so
    // far, which holds every entry of postBook.
    CashbookScreen* openYear() {
        CashbookScreen* screen = open();
        if (screen) {
            screen->setPeriod(at(2026, 4, 1, 0), at(2026, 12, 14));
            EXPECT_TRUE(waitIdle(screen, 2));
        }
        return screen;
    }
    static bool waitIdle(CashbookScreen* screen, int loads = 1) {
        return processEventsUntil([&] { return screen->loadsEnded() >= loads && !screen->isLoading(); });
    }
    static bool exportsEnabled(const QWidget* screen) {
        return screen->findChild<QToolButton*>(QStringLiteral("exportPdf"))->isEnabled() &&
               screen->findChild<QToolButton*>(QStringLiteral("exportExcel"))->isEnabled();
    }
    static QStringList chipTexts(const QWidget* screen) {
        QStringList out;
        for (const QPushButton* b : screen->findChildren<QPushButton*>(QStringLiteral("filterChip"))) out << b->text();
        return out;
    }
    // The drawing of the entry of that narration in the list of that name ("desktopTable" or
    // "cardList"), none when the list does not show it.
    static std::optional<PaintedRows::Row> rowOf(const QWidget* screen, const char* list, const char* narration) {
        const PaintedRows::ListView* view = listOf(screen, QString::fromLatin1(list));
        if (!view) return std::nullopt;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (view->model()->index(r, 0).data(CashbookModel::NarrationRole).toString() == QLatin1String(narration))
                return view->rowAt(r);
        return std::nullopt;
    }
    static QString cellOf(const std::optional<PaintedRows::Row>& row, const char* name) {
        const PaintedRows::Piece* p = row ? row->piece(QString::fromLatin1(name)) : nullptr;
        return p ? p->text : QStringLiteral("?");
    }
    // The row of the balances brought forward.
    static std::optional<PaintedRows::Row> openingOf(const QWidget* screen) {
        const PaintedRows::ListView* view = listOf(screen);
        if (!view) return std::nullopt;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (view->model()->index(r, 0).data(CashbookModel::KindRole).toInt() == CashbookModel::OpeningRow)
                return view->rowAt(r);
        return std::nullopt;
    }
    // How many entries the list shows.
    static int entryRows(const QWidget* screen) {
        const PaintedRows::ListView* view = listOf(screen);
        int n = 0;
        for (int r = 0; view && r < view->model()->rowCount(); ++r)
            n += view->model()->index(r, 0).data(CashbookModel::KindRole).toInt() == CashbookModel::EntryRow;
        return n;
    }
};

TEST_F(CashbookTest, TheTableShowsRunningBalancesOnlyOverEveryEntryKind) {
    signIn();
    postBook();
    CashbookScreen* screen = openYear();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->isWide());
    EXPECT_EQ(chipTexts(screen), QStringList({"All (4)", "Receipts (1)", "Payments (2)", "Contra (1)"}));
    EXPECT_TRUE(exportsEnabled(screen));
    const auto rent = rowOf(screen, "desktopTable", "Shop rent");
    ASSERT_TRUE(rent);
    EXPECT_EQ(cellOf(rent, "typeBadge"), QStringLiteral("EXPENSE"));
    EXPECT_EQ(cellOf(rent, "cashOutCell"), QStringLiteral("200.00"));
    EXPECT_EQ(cellOf(rent, "cashBalCell"), QStringLiteral("800.00"));
    EXPECT_EQ(cellOf(rent, "bankBalCell"), QStringLiteral("-400.00"));
    EXPECT_EQ(paintedText(screen, QStringLiteral("totalsLabel")), QStringLiteral("PERIOD TOTAL  ·  4 entries"));
    EXPECT_EQ(paintedText(screen, QStringLiteral("cashBalTotal")), QStringLiteral("500.00"));

    // Searching under "all": the balances run over the matches, the totals keep the period's closings.
    screen->toggleSearch();
    screen->setSearch(QStringLiteral("rent"));
    ASSERT_TRUE(searched(screen));
    ASSERT_EQ(entryRows(screen), 1);
    EXPECT_EQ(cellOf(rowOf(screen, "desktopTable", "Shop rent"), "cashBalCell"), QStringLiteral("-200.00"));
    EXPECT_EQ(paintedText(screen, QStringLiteral("cashBalTotal")), QStringLiteral("500.00"));
    EXPECT_EQ(paintedText(screen, QStringLiteral("bankBalTotal")), QStringLiteral("-100.00"));
    EXPECT_EQ(paintedText(screen, QStringLiteral("totalsLabel")), QStringLiteral("PERIOD TOTAL  ·  1 entries"));

    screen->toggleSearch();
    screen->setFilter(CashbookFilter::Receipts);
    settle();
    EXPECT_FALSE(painted(screen, QStringLiteral("cashInCell")).isEmpty());
    EXPECT_TRUE(painted(screen, QStringLiteral("cashBalCell")).isEmpty());
    EXPECT_TRUE(painted(screen, QStringLiteral("cashBalTotal")).isEmpty());
    EXPECT_TRUE(painted(screen, QStringLiteral("headerCell")).filter(QStringLiteral("Bal")).isEmpty());
    EXPECT_EQ(entryRows(screen), 1);
}

// Below 900 pixels the cards: a contra shows both its sides and all three badges; an opening
// overdrawn cash shows its size under "Cash Out" and on the opening card.
TEST_F(CashbookTest, CardsAndTheOpeningRowShowSizesAndBadges) {
    signIn();
    post(at(2026, 3, 20), QStringLiteral("manual"), QStringLiteral("Short"), {{"3001", 1200, 0}, {"1001", 0, 1200}});
    post(at(2026, 12, 1), QStringLiteral("contra"), QStringLiteral("Cash to bank"), {{"1001", 300, 0}, {"1002", 0, 300}});
    CashbookScreen* screen = open();
    ASSERT_TRUE(screen);
    EXPECT_DOUBLE_EQ(screen->book().openingCash(), -1200);
    EXPECT_EQ(cellOf(openingOf(screen), "cashOutCell"), QStringLiteral("1,200.00"));
    EXPECT_EQ(cellOf(openingOf(screen), "cashBalCell"), QStringLiteral("-1,200.00"));
    window->resize(899, 800);
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isWide(); }));
    settle();
    ASSERT_TRUE(listOf(screen, QStringLiteral("cardList")));
    EXPECT_FALSE(listOf(screen, QStringLiteral("desktopTable")));
    EXPECT_EQ(cellOf(openingOf(screen), "openingCash"), QStringLiteral("Cash ₹1,200.00"));
    EXPECT_EQ(cellOf(openingOf(screen), "openingBank"), QStringLiteral("?")) << "no bank brought forward";
    const auto contra = rowOf(screen, "cardList", "Cash to bank");
    ASSERT_TRUE(contra);
    EXPECT_EQ(cellOf(contra, "inAmount"), QStringLiteral("+₹300.00"));
    EXPECT_EQ(cellOf(contra, "outAmount"), QStringLiteral("−₹300.00"));
    EXPECT_EQ(contra->texts(QStringLiteral("instrBadge")), QStringList({"Cash", "Bank", "Contra"}));
    EXPECT_EQ(cellOf(contra, "typeBadge"), QStringLiteral("CONTRA"));
}

// Each card's icon says what raised its entry; a kind the cashbook does not name is a manual one.
TEST_F(CashbookTest, EachCardMarksWhatRaisedItsEntry) {
    struct Case {
        const char* type;
        const char* narration;
        QString icon;
    };
    const Case cases[] = {
        {"invoice", "Counter sale", "🏪"},     {"purchase", "Stock bought", "🛒"},
        {"salesReturn", "Goods back", "↩"},    {"purchaseReturn", "Sent back", "↩"},
        {"expense", "Shop rent", "🧾"},        {"wage", "Helper's wage", "👥"},
        {"contra", "Cash to bank", "⇄"},       {"paymentReceived", "Dues paid", "💳"},
        {"manual", "Correction", "📝"},
    };
    signIn();
    int day = 1;
    for (const Case& c : cases)
        post(at(2026, 12, day++), QString::fromLatin1(c.type), QString::fromLatin1(c.narration),
             {{"1001", 100, 0}, {"3001", 0, 100}});
    CashbookScreen* screen = open();
    ASSERT_TRUE(screen);
    window->resize(899, 800);
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isWide(); }));
    for (const Case& c : cases) {
        const auto card = rowOf(screen, "cardList", c.narration);
        ASSERT_TRUE(card) << c.narration;
        EXPECT_EQ(cellOf(card, "typeIcon"), c.icon) << c.type;
    }
}

TEST_F(CashbookTest, APeriodWithoutMovementSaysSoAndNothingExports) {
    signIn();
    CashbookScreen* screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(text(screen, QStringLiteral("emptyTitle")), QStringLiteral("No cash/bank transactions in this period"));
    EXPECT_FALSE(exportsEnabled(screen));
    EXPECT_EQ(text(screen->findChild<QWidget*>(QStringLiteral("receiptsCard")), QStringLiteral("flowValue")),
              QStringLiteral("0.00"));
}

// The quarters take their colours and the months fill their bars by money in against the busiest
// month's; the views are worked out from the entries held, without a load.
TEST_F(CashbookTest, PeriodsTakeTheirColoursAndMonthsTheirFills) {
    signIn();
    postBook();
    CashbookScreen* screen = openYear();
    ASSERT_TRUE(screen);
    screen->selectMode(CashbookScreen::ViewMode::monthly);
    settle();
    QStringList months;
    for (const QWidget* r : screen->findChildren<QWidget*>(QStringLiteral("periodRow"))) {
        const auto* fill = r->findChild<QProgressBar*>(QStringLiteral("fillBar"));
        months << r->property("label").toString() + QStringLiteral(" ") + r->property("accent").toString() +
                      QStringLiteral(" ") +
                      (fill ? QString::number(double(fill->value()) / fill->maximum()) : QStringLiteral("no bar"));
    }
    // One entry in each of May, August, November and December; only May's sale and December's
    // contra bring money in.
    const QString c = tone::cyan.name();
    EXPECT_EQ(months, QStringList({"Apr 2026 " + c + " 0", "May 2026 " + c + " 1", "Jun 2026 " + c + " 0",
                                   "Jul 2026 " + c + " 0", "Aug 2026 " + c + " 0", "Sep 2026 " + c + " 0",
                                   "Oct 2026 " + c + " 0", "Nov 2026 " + c + " 0", "Dec 2026 " + c + " 0.3"}));

    screen->selectMode(CashbookScreen::ViewMode::quarterly);
    settle();
    EXPECT_EQ(screen->loadsEnded(), 2);
    QStringList accents;
    for (const QWidget* r : screen->findChildren<QWidget*>(QStringLiteral("periodRow")))
        accents << r->property("label").toString().left(2) + QStringLiteral("=") + r->property("accent").toString();
    EXPECT_EQ(accents,
              QStringList({"Q1=" + tone::accent.name(), "Q2=" + tone::success.name(), "Q3=" + tone::warning.name()}));
    EXPECT_EQ(text(screen, QStringLiteral("bannerEntries")), QStringLiteral("4 Transactions"));

    screen->setPeriod(at(2026, 1, 1, 0), at(2026, 3, 31, 0));
    ASSERT_TRUE(waitIdle(screen, 3));
    settle();
    const auto rows = screen->findChildren<QWidget*>(QStringLiteral("periodRow"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->property("accent").toString(), tone::purple.name()) << "Q4 purple";
}

// A period chosen while the first is still loading: the second period's entries are shown.
TEST_F(CashbookTest, TheLastChosenPeriodWins) {
    QSemaphore held;
    std::atomic<bool> holding{true};
    struct Release {
        QSemaphore& s;
        std::atomic<bool>& h;
        ~Release() {
            h = false;
            s.release(8);
        }
    } release{held, holding};
    Account cash(at(2026, 1, 1));
    cash.accountId = QStringLiteral("C");
    cash.accountCode = QStringLiteral("1001");
    cash.accountName = QStringLiteral("Cash in Hand");
    cash.accountType = QStringLiteral("Asset");
    cash.normalBalance = QStringLiteral("Debit");
    CashbookScreen::Source source = [&, cash](const QDateTime& from, const QDateTime& to) {
        if (holding && from.date().month() == 3) held.acquire();
        JournalEntry e = entry(QStringLiteral("E"), from.addDays(1), QStringLiteral("sale"),
                               QStringLiteral("Month %1").arg(from.date().month()), {});
        JournalEntryLine l(from);
        l.accountId = QStringLiteral("C");
        l.debitAmount = 10;
        e.lines.push_back(l);
        return Cashbook({cash}, {}, {e}, from, to);
    };
    auto* screen = new CashbookScreen(ctx(), nullptr, source);
    router->pushScreen(screen);
    ASSERT_TRUE(waitIdle(screen));
    screen->setPeriod(at(2026, 3, 1, 0), at(2026, 3, 31, 0)); // held back
    screen->setPeriod(at(2026, 11, 1, 0), at(2026, 11, 30, 0));
    ASSERT_TRUE(processEventsUntil([&] { return screen->loadsEnded() == 2; }));
    holding = false;
    held.release();
    ASSERT_TRUE(processEventsUntil([&] { return screen->loadsEnded() == 3; }));
    ASSERT_EQ(screen->book().entries().size(), 1u);
    EXPECT_EQ(screen->book().entries()[0].narration, QStringLiteral("Month 11"));
    EXPECT_EQ(screen->exportTables().pdfRows.size() > 0, true);
}

// A search or filter that leaves nothing says so, apart from a period without entries.
TEST_F(CashbookTest, AFilterThatLeavesNothingSaysSo) {
    signIn();
    postBook();
    CashbookScreen* screen = openYear();
    ASSERT_TRUE(screen);
    screen->toggleSearch();
    screen->setSearch(QStringLiteral("salary"));
    ASSERT_TRUE(searched(screen));
    EXPECT_EQ(text(screen, QStringLiteral("emptyTitle")), QStringLiteral("No entries match your filter"));
    EXPECT_EQ(entryRows(screen), 0);
    EXPECT_TRUE(exportsEnabled(screen)) << "the exports hold every entry whatever the search";
    EXPECT_EQ(chipTexts(screen), QStringList({"All (4)", "Receipts (1)", "Payments (2)", "Contra (1)"}));

    screen->setSearch(QStringLiteral("rent"));
    screen->setFilter(CashbookFilter::Contra);
    settle();
    EXPECT_EQ(text(screen, QStringLiteral("emptyTitle")), QStringLiteral("No entries match your filter"));
    screen->setFilter(CashbookFilter::All);
    settle();
    EXPECT_EQ(entryRows(screen), 1);
}

// Keys typed in a burst draw the list once, when typing pauses: not at every key.
TEST_F(CashbookTest, TypingDrawsTheListOnceItPauses) {
    signIn();
    postBook();
    CashbookScreen* screen = openYear();
    ASSERT_TRUE(screen);
    screen->toggleSearch();
    auto* body = screen->findChild<QScrollArea*>(QStringLiteral("body"));
    ASSERT_TRUE(body);
    const QWidget* before = body->widget();
    auto* field = screen->findChild<QLineEdit*>(QStringLiteral("searchField"));
    ASSERT_TRUE(field);
    QTest::keyClicks(field, QStringLiteral("rent"));
    EXPECT_EQ(body->widget(), before) << "nothing is drawn while the keys come";
    EXPECT_TRUE(screen->bodyPending());
    EXPECT_EQ(screen->rows().size(), 1u) << "the rows follow the text at once";
    ASSERT_TRUE(searched(screen));
    EXPECT_NE(body->widget(), before);
    EXPECT_EQ(entryRows(screen), 1);
}

// A failed load says why, with nothing to export, until "Retry" reads the period (this month so far,
// with the contra of 1 Dec) again; F5 reads it again too and finds what was posted meanwhile.
TEST_F(CashbookTest, AFailedLoadOffersRetryAndF5ReadsAgain) {
    signIn();
    postBook();
    std::atomic<bool> failing{true};
    AccountingService* books = &accounting();
    CashbookScreen::Source source = [&failing, books](const QDateTime& from, const QDateTime& to) {
        if (failing) throw AppException(QStringLiteral("The shop's file could not be read."));
        StatementLoad<Cashbook> load = StatementLoader(*books).cashbook(from, to);
        if (!load.ok()) throw AppException(load.error);
        return std::move(*load.value);
    };
    auto* screen = new CashbookScreen(ctx(), nullptr, source);
    router->pushScreen(screen);
    ASSERT_TRUE(waitIdle(screen));
    EXPECT_EQ(paneText(screen, LoadingPane::State::failed), QStringLiteral("The shop's file could not be read."));
    EXPECT_FALSE(exportsEnabled(screen));
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("stripHolder"))->isVisible());
    failing = false;
    clickRetry(screen);
    ASSERT_TRUE(waitIdle(screen, 2));
    EXPECT_TRUE(screen->loadError().isEmpty());
    EXPECT_EQ(screen->book().entries().size(), 1u);
    EXPECT_TRUE(exportsEnabled(screen));

    post(at(2026, 12, 12), QStringLiteral("expense"), QStringLiteral("Tea for staff"), {{"5201", 50, 0}, {"1001", 0, 50}});
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(screen, Qt::Key_F5);
    ASSERT_TRUE(waitIdle(screen, 3));
    EXPECT_EQ(screen->book().entries().size(), 2u);
    EXPECT_TRUE(rowOf(screen, "desktopTable", "Tea for staff"));
}

// Both exports are real files holding every entry of the period the screen opened on (this month so
// far), whatever the filter; what came before is brought forward.
TEST_F(CashbookTest, TheExportsWriteEveryEntryOfThePeriod) {
    signIn();
    postBook();
    post(at(2026, 12, 5), QStringLiteral("invoice"), QStringLiteral("Card sale"), {{"1002", 250, 0}, {"4001", 0, 250}});
    CashbookScreen* screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->from(), at(2026, 12, 1, 0));
    screen->setFilter(CashbookFilter::Receipts);
    bool ended = false;
    QObject::connect(screen, &CashbookScreen::exportFinished, [&ended] { ended = true; });
    screen->exportExcel();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }, 20000));
    ASSERT_EQ(files.opened.size(), 1u);
    const XlsxReader::Book workbook = XlsxReader::read(files.opened[0]);
    ASSERT_EQ(workbook.sheets.size(), 1);
    EXPECT_TRUE(workbook.sheets[0].startsWith(QStringLiteral("Cashbook 01 Dec 2026"))) << workbook.sheets[0].toStdString();
    QStringList cells;
    for (const XlsxReader::Cell& c : workbook.cells) cells << c.value;
    for (const char* t : {"Opening Balance", "Card sale", "Cash to bank (Contra)"})
        EXPECT_TRUE(cells.contains(QString::fromLatin1(t))) << t;
    for (const char* t : {"Counter sale", "Stock bought", "Shop rent"})
        EXPECT_FALSE(cells.contains(QString::fromLatin1(t))) << t << " is before the period";

    ended = false;
    screen->exportPdf();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }, 20000));
    ASSERT_EQ(files.shared.size(), 1u);
    const QString pdf = PdfTools::text(
        PdfTools::write(documents.filePath(QStringLiteral("shown.pdf")), files.shared[0].bytes));
    for (const char* t : {"Cashbook", "Card sale", "Cash to bank"})
        EXPECT_TRUE(pdf.contains(QString::fromLatin1(t))) << t << ": " << pdf.toStdString();
    EXPECT_FALSE(pdf.contains(QStringLiteral("Shop rent"))) << pdf.toStdString();
}

// The period opens on its first page, its balances and totals whole already; the list reads on as
// it is scrolled to its end, and a filter or an export reads every entry first.
TEST_F(CashbookTest, ThePeriodOpensOnItsFirstPageAndReadsOnAsNeeded) {
    signIn();
    // Receipts into cash and the bank, every third a payment of rent in cash.
    for (int i = 0; i < 9; ++i) {
        const double amount = 100.0 + i;
        const QString narration = QStringLiteral("Entry %1").arg(i);
        if (i % 3 == 2)
            post(at(2026, 5, 1 + i), QStringLiteral("expense"), narration, {{"5201", amount, 0}, {"1001", 0, amount}});
        else
            post(at(2026, 5, 1 + i), QStringLiteral("invoice"), narration,
                 {{i % 3 ? "1002" : "1001", amount, 0}, {"4001", 0, amount}});
    }
    AccountingService* books = &accounting();
    constexpr int kPage = 2;
    const auto make = [this, books] {
        return new CashbookScreen(
            ctx(), nullptr,
            [books](const QDateTime& from, const QDateTime& to) {
                return *StatementLoader(*books).cashbookFirstPage(from, to, kPage).value;
            },
            [books](const Cashbook::PageRequest& r) { return StatementLoader(*books).cashbookPage(r, kPage); });
    };
    const Cashbook whole = *StatementLoader(*books).cashbook(at(2026, 4, 1, 0), at(2026, 12, 14)).value;
    ASSERT_EQ(whole.entries().size(), 9u);

    CashbookScreen* screen = make();
    router->pushScreen(screen);
    ASSERT_TRUE(waitIdle(screen));
    screen->setPeriod(at(2026, 4, 1, 0), at(2026, 12, 14));
    ASSERT_TRUE(waitIdle(screen, 2));
    // The first page, and what the list has read on since to fill its view (its pages read beside
    // the first page's load, so they may be in already).
    ASSERT_TRUE(processEventsUntil([&] { return !screen->readingPages(); }));
    ASSERT_GE(screen->book().entries().size(), std::size_t(kPage));
    EXPECT_EQ(entryRows(screen), int(screen->book().entries().size()));
    // Every filter is counted whole from the kept days already.
    EXPECT_EQ(chipTexts(screen), QStringList({"All (9)", "Receipts (6)", "Payments (3)", "Contra (0)"}));
    EXPECT_NEAR(screen->book().closingCash(), whole.closingCash(), 0.001);
    EXPECT_NEAR(screen->book().totalReceipts(), whole.totalReceipts(), 0.001);

    // A list that does not fill its view, or is scrolled to its end, asks for the next page and
    // grows by it, its running balances going on from the rows above.
    auto* model = qobject_cast<CashbookModel*>(listOf(screen)->model());
    ASSERT_TRUE(model);
    model->fetchMore({});
    ASSERT_TRUE(processEventsUntil([&] { return entryRows(screen) > kPage && !screen->readingPages(); }));
    EXPECT_EQ(entryRows(screen), int(screen->book().entries().size()));
    model = qobject_cast<CashbookModel*>(listOf(screen)->model());
    ASSERT_TRUE(model);
    double cash = whole.openingCash(), bank = whole.openingBank();
    std::size_t listed = 0;
    for (int r = 0; r < model->rowCount(); ++r) {
        const CashbookScreen::Row* row = model->entryAt(r);
        if (!row) continue;
        const CashbookEntry& e = whole.entries()[listed++];
        cash += e.cashDr - e.cashCr;
        bank += e.bankDr - e.bankCr;
        EXPECT_EQ(row->entry.narration, e.narration);
        EXPECT_NEAR(row->cash, cash, 0.001) << r;
        EXPECT_NEAR(row->bank, bank, 0.001) << r;
    }
    EXPECT_GT(listed, std::size_t(kPage));

    // A filter pages through its own entries, the chips counting every filter's from the kept days;
    // its list reads on as it is scrolled like the whole one. (The list above has read every entry
    // to fill its view, so a screen of its own opens on the filter; the filter is chosen before the
    // period, or the whole period's first page could read on to fill the view before it.)
    CashbookScreen* filtered = make();
    router->pushScreen(filtered);
    ASSERT_TRUE(waitIdle(filtered));
    filtered->setFilter(CashbookFilter::Payments);
    filtered->setPeriod(at(2026, 4, 1, 0), at(2026, 12, 14));
    ASSERT_TRUE(waitIdle(filtered, 2));
    ASSERT_TRUE(processEventsUntil([&] { return entryRows(filtered) > 0 && !filtered->readingPages(); }));
    ASSERT_FALSE(filtered->book().hasEveryEntry());
    EXPECT_EQ(chipTexts(filtered), QStringList({"All (9)", "Receipts (6)", "Payments (3)", "Contra (0)"}));
    for (int i = 0; i < 5 && !filtered->book().hasEveryPage(); ++i) {
        qobject_cast<CashbookModel*>(listOf(filtered)->model())->fetchMore({});
        ASSERT_TRUE(processEventsUntil([&] { return !filtered->readingPages(); }));
    }
    EXPECT_FALSE(filtered->book().hasEveryEntry()) << "only the filter's entries are read";
    for (const CashbookEntry& e : filtered->book().entries()) EXPECT_TRUE(e.isPayment()) << e.narration.toStdString();
    EXPECT_EQ(entryRows(filtered), 3);
    const std::vector<CashbookEntry> payments = whole.filtered(CashbookFilter::Payments, QString());
    ASSERT_EQ(filtered->rows().size(), payments.size());
    for (std::size_t i = 0; i < payments.size(); ++i)
        EXPECT_EQ(filtered->rows()[i].entry.narration, payments[i].narration);

    // The months are summed from the kept days: nothing more is read for them.
    filtered->selectMode(CashbookScreen::ViewMode::monthly);
    settle();
    EXPECT_FALSE(filtered->readingPages());
    EXPECT_FALSE(filtered->book().hasEveryEntry());
    QStringList counts, expected;
    for (const QLabel* l : filtered->findChildren<QLabel*>(QStringLiteral("periodCount"))) counts << l->text();
    for (const CashbookPeriod& p : whole.periods(SubPeriodMode::Monthly))
        expected << QString::number(p.count) + QStringLiteral(" entries");
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(text(filtered, QStringLiteral("bannerEntries")), QStringLiteral("9 Transactions"));

    // An export from a filter's pages holds every entry of the period, as the whole read's does. The
    // filter is chosen before the period, so the whole period's first page never stands in a view
    // that would read on to fill itself.
    CashbookScreen* fresh = make();
    router->pushScreen(fresh);
    ASSERT_TRUE(waitIdle(fresh));
    fresh->setFilter(CashbookFilter::Contra);
    fresh->setPeriod(at(2026, 4, 1, 0), at(2026, 12, 14));
    ASSERT_TRUE(waitIdle(fresh, 2));
    ASSERT_TRUE(processEventsUntil([&] { return fresh->book().hasEveryPage() && !fresh->readingPages(); }));
    ASSERT_FALSE(fresh->book().hasEveryEntry());
    bool ended = false;
    QObject::connect(fresh, &CashbookScreen::exportFinished, [&ended] { ended = true; });
    fresh->exportExcel();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }, 20000));
    EXPECT_EQ(fresh->exportTables().pdfRows, StatementExports::cashbook(whole).pdfRows);
    ASSERT_EQ(files.opened.size(), 1u);
    QStringList cells;
    for (const XlsxReader::Cell& c : XlsxReader::read(files.opened[0]).cells) cells << c.value;
    EXPECT_TRUE(cells.contains(QStringLiteral("Entry 8")));
}

// A period of many pages read by scrolling the table to its end, again and again, as a user does:
// every entry is listed once, in the book's order, and the running balances of the last row are the
// period's closing ones.
TEST_F(CashbookTest, ScrollingToTheEndReadsEveryPageOnceAndTheLastRowClosesThePeriod) {
    signIn();
    constexpr int kEntries = 41, kPage = 4;
    for (int i = 0; i < kEntries; ++i) {
        const double amount = 50.0 + i;
        const QDateTime when = at(2026, 5, 1 + i % 28, 9 + i / 28);
        if (i % 4 == 3)
            post(when, QStringLiteral("expense"), QStringLiteral("Paid %1").arg(i),
                 {{"5201", amount, 0}, {i % 8 == 3 ? "1002" : "1001", 0, amount}});
        else
            post(when, QStringLiteral("invoice"), QStringLiteral("Sold %1").arg(i),
                 {{i % 2 ? "1002" : "1001", amount, 0}, {"4001", 0, amount}});
    }
    AccountingService* books = &accounting();
    const Cashbook whole = *StatementLoader(*books).cashbook(at(2026, 4, 1, 0), at(2026, 12, 14)).value;
    ASSERT_EQ(whole.entries().size(), std::size_t(kEntries));
    window->resize(window->width(), 420);
    auto* screen = new CashbookScreen(
        ctx(), nullptr,
        [books](const QDateTime& from, const QDateTime& to) {
            return *StatementLoader(*books).cashbookFirstPage(from, to, kPage).value;
        },
        [books](const Cashbook::PageRequest& r) { return StatementLoader(*books).cashbookPage(r, kPage); });
    router->pushScreen(screen);
    ASSERT_TRUE(waitIdle(screen));
    screen->setPeriod(at(2026, 4, 1, 0), at(2026, 12, 14));
    ASSERT_TRUE(waitIdle(screen, 2));
    ASSERT_TRUE(processEventsUntil([&] { return !screen->readingPages(); }));
    const PaintedRows::ListView* view = listOf(screen);
    ASSERT_TRUE(view);
    for (int turn = 0; !screen->book().hasEveryEntry() && turn < 2 * kEntries; ++turn) {
        const std::size_t held = screen->book().entries().size();
        QCoreApplication::processEvents();
        ASSERT_EQ(listOf(screen), view) << "the list grows in place";
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        ASSERT_TRUE(processEventsUntil([&] {
            return !screen->readingPages() &&
                   (screen->book().entries().size() > held || screen->book().hasEveryEntry());
        }));
    }
    ASSERT_TRUE(screen->book().hasEveryEntry());
    const auto* model = qobject_cast<CashbookModel*>(view->model());
    ASSERT_TRUE(model);
    EXPECT_FALSE(model->canFetchMore({}));
    ASSERT_EQ(model->entryCount(), kEntries);
    QStringList listed, expected;
    const CashbookScreen::Row* last = nullptr;
    for (int r = 0; r < model->rowCount(); ++r)
        if (const CashbookScreen::Row* row = model->entryAt(r)) {
            listed << row->entry.narration;
            last = row;
        }
    for (const CashbookEntry& e : whole.entries()) expected << e.narration;
    EXPECT_EQ(listed, expected);
    ASSERT_TRUE(last);
    EXPECT_NEAR(last->cash, whole.closingCash(), 0.001);
    EXPECT_NEAR(last->bank, whole.closingBank(), 0.001);
    EXPECT_EQ(paintedText(screen, QStringLiteral("cashBalTotal")), StatementFormat::amount(whole.closingCash()));
    EXPECT_EQ(paintedText(screen, QStringLiteral("bankBalTotal")), StatementFormat::amount(whole.closingBank()));
}

// A search pages through its own matches as the list scrolls: its rows, their running balances from
// the opening ones and its totals are those of the whole period read and searched, and a step of
// the read that finds no match reads on by itself, the list having nothing new to ask again for.
TEST_F(CashbookTest, ASearchPagesThroughItsMatchesWithTheWholeReadsBalancesAndTotals) {
    signIn();
    // Sales into cash and the bank, every fifth a payment of rent; the one "Needle" comes last.
    for (int i = 0; i < 30; ++i) {
        const double amount = 100.0 + i;
        const QDateTime when = at(2026, 5, 1 + i % 28, 9 + i / 28);
        if (i % 5 == 4)
            post(when, QStringLiteral("expense"), QStringLiteral("Rent %1").arg(i),
                 {{"5201", amount, 0}, {"1001", 0, amount}});
        else
            post(when, QStringLiteral("invoice"), QStringLiteral("Sale %1").arg(i),
                 {{i % 2 ? "1002" : "1001", amount, 0}, {"4001", 0, amount}});
    }
    post(at(2026, 6, 20), QStringLiteral("expense"), QStringLiteral("Needle"), {{"5201", 7.5, 0}, {"1002", 0, 7.5}});
    AccountingService* books = &accounting();
    constexpr int kPage = 1;
    const Cashbook whole = *StatementLoader(*books).cashbook(at(2026, 4, 1, 0), at(2026, 12, 14)).value;
    ASSERT_GT(whole.entries().size(), std::size_t(kPage * StatementLoader::kSearchStepPages));
    for (const char* text : {"RENT", "needle"}) {
        SCOPED_TRACE(text);
        auto* screen = new CashbookScreen(
            ctx(), nullptr,
            [books](const QDateTime& from, const QDateTime& to) {
                return *StatementLoader(*books).cashbookFirstPage(from, to, kPage).value;
            },
            [books](const Cashbook::PageRequest& r) { return StatementLoader(*books).cashbookPage(r, kPage); });
        router->pushScreen(screen);
        ASSERT_TRUE(waitIdle(screen));
        // The search is typed before the period is chosen, so the period's unsearched first page
        // never stands in a view that would read on to fill itself.
        screen->toggleSearch();
        screen->setSearch(QString::fromLatin1(text));
        ASSERT_TRUE(searched(screen));
        screen->setPeriod(at(2026, 4, 1, 0), at(2026, 12, 14));
        ASSERT_TRUE(waitIdle(screen, 2));
        ASSERT_TRUE(processEventsUntil([&] { return entryRows(screen) > 0 && !screen->readingPages(); }));
        for (int i = 0; i < 40 && !screen->book().hasEveryPage(); ++i) {
            qobject_cast<CashbookModel*>(listOf(screen)->model())->fetchMore({});
            ASSERT_TRUE(processEventsUntil([&] { return !screen->readingPages(); }));
        }
        ASSERT_TRUE(screen->book().hasEveryPage());
        EXPECT_FALSE(screen->book().hasEveryEntry()) << "only the search's entries are read";
        EXPECT_EQ(chipTexts(screen), QStringList({"All (31)", "Receipts (24)", "Payments (7)", "Contra (0)"}));

        const std::vector<CashbookRow> expected = CashbookRow::withBalances(
            whole.filtered(CashbookFilter::All, QString::fromLatin1(text)), whole.openingCash(), whole.openingBank());
        ASSERT_FALSE(expected.empty());
        const auto* model = qobject_cast<CashbookModel*>(listOf(screen)->model());
        ASSERT_TRUE(model);
        ASSERT_EQ(model->entryCount(), int(expected.size()));
        CashbookModel::Sums sums;
        std::size_t listed = 0;
        for (int r = 0; r < model->rowCount(); ++r) {
            const CashbookScreen::Row* row = model->entryAt(r);
            if (!row) continue;
            const CashbookRow& e = expected[listed++];
            EXPECT_EQ(row->entry.narration, e.entry.narration);
            EXPECT_NEAR(row->cash, e.cash, 0.001) << r;
            EXPECT_NEAR(row->bank, e.bank, 0.001) << r;
            sums.cashIn += e.entry.cashDr;
            sums.bankIn += e.entry.bankDr;
            sums.cashOut += e.entry.cashCr;
            sums.bankOut += e.entry.bankCr;
        }
        // The totals are the matches' sums; the balances' totals the period's closing ones.
        EXPECT_EQ(paintedText(screen, QStringLiteral("totalsLabel")),
                  QStringLiteral("PERIOD TOTAL  ·  %1 entries").arg(expected.size()));
        for (const auto& [name, value] :
             {std::pair{"cashInTotal", sums.cashIn}, std::pair{"bankInTotal", sums.bankIn},
              std::pair{"cashOutTotal", sums.cashOut}, std::pair{"bankOutTotal", sums.bankOut},
              std::pair{"cashBalTotal", whole.closingCash()}, std::pair{"bankBalTotal", whole.closingBank()}})
            EXPECT_EQ(paintedText(screen, QString::fromLatin1(name)).toStdString(),
                      StatementFormat::amount(value).toStdString())
                << name;
    }
}

} // namespace
} // namespace journal_screens
