/*
 * Exercises the product and customer search pages, from the typed query to the rows painted and
 * the choice handed back. Some tests build a page directly on a service or on a scripted lookup,
 * and others push it on the fixture's router, where page() finds it, screen is the page underneath
 * and popped receives the result. Queries answer later, through the event loop, so a test pumps
 * events until the list or a message appears before it reads any rows. The customer half also
 * covers late and failed answers and a registration that ends on the bill.
 */
#include "billing_flows_fixture.h"

#include <condition_variable>
#include <mutex>

#include "screens/billing/customer_lookup.h"
#include "screens/billing/customer_search_delegate.h"
#include "screens/billing/product_search_delegate.h"
#include "utils/app_exception.h"
#include "support/named_child.h"

namespace billing_tests {
namespace {

// Every text a row of the page's list shows, as painted (highlighted when it is the current row).
QStringList labelsOf(const KeyboardListView* list, int row) {
    // Being the current row is passed on because it changes the texts: the highlighted row also
    // carries the "↵" mark.
    return PickerRowDelegate::textsOf(list->model()->index(row, 0), list->currentRow() == row);
}

// ---- the product page ----

TEST(ProductRow, TheBadgeFollowsTheFormulation) {
    // The match ignores case and looks inside the text, so "oral SYRUP" is a syrup. Syrup is tried
    // before injection, which decides "Syrup for injection", and whatever matches neither falls
    // back to the pill.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"Syrup", "💧"},  {"oral SYRUP", "💧"}, {"Injection", "💉"}, {"Syrup for injection", "💧"},
        {"Tablet", "💊"}, {"", "💊"},
    };
    for (const auto& [formulation, symbol] : cases)
        EXPECT_EQ(billing::ProductSearchDelegate::formulationSymbol(QString::fromUtf8(formulation)),
                  QString::fromUtf8(symbol))
            << formulation;
}

TEST_F(BillingFlowsTest, AnEmptyProductQueryRunsNothingAndShowsTheHintInTheShopsWords) {
    // The row without a trade stands first, because tradeIs is not undone between rows.
    const std::vector<std::pair<QString, QString>> cases{
        {QString(), QStringLiteral("Search Products")},
        {QStringLiteral("Health Care"), QStringLiteral("Search Medicines")},
        {QStringLiteral("Grocery"), QStringLiteral("Search Items")},
    };
    for (const auto& [trade, hint] : cases) {
        if (!trade.isEmpty()) tradeIs(trade);
        // A new page for each row, built after the trade is set, so that its hint is in the words
        // of that trade.
        billing::ProductSearchDelegate search(ctx().inventory().products(), ctx().terminology());
        EXPECT_EQ(search.queryField()->placeholderText(), hint);
        // Checked without pumping events: a query started on opening would show as busy here.
        EXPECT_FALSE(search.isBusy());
        EXPECT_EQ(search.messageText(), hint + QStringLiteral("\nType product name or scan barcode"));
        EXPECT_FALSE(search.clearButton()->isVisibleTo(&search));
    }
}

TEST_F(BillingFlowsTest, TheProductPageListsMatchesByNameOrSaysThereAreNone) {
    // Stored from 52 down to 1, so the ascending order expected below has to come from the query.
    // The numbers are padded to two digits to make text order agree with number order, and 52
    // products go past the page's limit of 50.
    for (int i = 52; i >= 1; --i)
        product(QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')),
                [i](Product& x) { x.name = QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0')); });
    steps().addProduct();
    auto* search = page<billing::ProductSearchDelegate>();
    ASSERT_NE(search, nullptr);

    // A single blank already counts as typed text: the clear button appears and matches are
    // listed.
    QTest::keyClicks(search->queryField(), QStringLiteral(" "));
    EXPECT_TRUE(search->clearButton()->isVisibleTo(search));
    ASSERT_TRUE(processEventsUntil([&] { return search->isListShown(); }));
    ASSERT_EQ(search->results().size(), 50u);
    EXPECT_EQ(search->results().front().name, QStringLiteral("Item 01"));
    // The list ends at the fiftieth name, so Item 51 and Item 52 are cut off.
    EXPECT_EQ(search->results().back().name, QStringLiteral("Item 50"));

    search->setQuery(QStringLiteral("xyz"));
    ASSERT_TRUE(processEventsUntil([&] { return !search->messageText().isEmpty(); }));
    EXPECT_EQ(search->messageText(), QStringLiteral("No results for \"xyz\"\nTry adjusting your search terms"));

    search->clearButton()->click();
    EXPECT_EQ(search->query(), QString());
    // The hint is back as soon as the click returns, with no wait for a query.
    EXPECT_EQ(search->messageText(), QStringLiteral("Search Products\nType product name or scan barcode"));
}

TEST_F(BillingFlowsTest, AProductRowMarksLowStockAndShowsItsDetails) {
    product(QStringLiteral("A"), [](Product& x) {
        x.name = QStringLiteral("Alpha Syrup");
        // The two stocks lie on either side of the limit: 10 is still marked as low and 11 is not.
        x.totalStock = 10;
        x.formulation = QStringLiteral("Syrup");
        x.genericName = QStringLiteral("Paracetamol");
        x.mrp = 42.5;
    });
    product(QStringLiteral("B"), [](Product& x) {
        x.name = QStringLiteral("Beta Shot");
        x.totalStock = 11;
        x.formulation = QStringLiteral("Injection");
    });
    steps().addProduct();
    auto* search = page<billing::ProductSearchDelegate>();
    ASSERT_NE(search, nullptr);
    // The letter occurs in both names, and Alpha sorts before Beta, which fixes the rows read
    // below.
    search->setQuery(QStringLiteral("a"));
    ASSERT_TRUE(processEventsUntil([&] { return search->isListShown(); }));
    ASSERT_EQ(search->results().size(), 2u);
    const QStringList alpha = labelsOf(search->list(), 0);
    const QStringList beta = labelsOf(search->list(), 1);
    EXPECT_TRUE(alpha.contains(QStringLiteral("LOW STOCK")));
    EXPECT_FALSE(beta.contains(QStringLiteral("LOW STOCK")));
    EXPECT_TRUE(alpha.contains(QStringLiteral("💧")));
    EXPECT_TRUE(beta.contains(QStringLiteral("💉")));
    EXPECT_TRUE(alpha.contains(QStringLiteral("Paracetamol")));
    EXPECT_TRUE(alpha.contains(QStringLiteral("MRP: ₹42.50")));
    // The first row is highlighted as soon as the list is shown, so the Enter mark is on Alpha and
    // not on Beta.
    EXPECT_TRUE(alpha.contains(QStringLiteral("↵")));
    EXPECT_FALSE(beta.contains(QStringLiteral("↵")));
}

TEST_F(BillingFlowsTest, EnterChoosesTheHighlightedProductAndANewQueryStartsAtTheFirstRow) {
    // By name the order is One, Three, Two, which is not the order of the numbers. The row indexes
    // below count on it.
    for (const char* name : {"Cap One", "Cap Three", "Cap Two"})
        product(QString::fromLatin1(name).remove(QLatin1Char(' ')),
                [name](Product& x) { x.name = QString::fromLatin1(name); });
    router->push(billing::kProductSearchRoute, [this](std::optional<Product> r) { popped = r; });
    auto* search = page<billing::ProductSearchDelegate>();
    ASSERT_NE(search, nullptr);
    QTest::keyClicks(search->queryField(), QStringLiteral("cap"));
    // The number of rows is awaited as well, since a shown list may still belong to a shorter
    // text.
    ASSERT_TRUE(processEventsUntil([&] { return search->isListShown() && search->results().size() == 3; }));
    QTest::keyClick(search->queryField(), Qt::Key_Down);
    EXPECT_EQ(search->list()->selectedIndex(), 1);
    // The query is now "cap t", which leaves Three and Two. The highlight had moved to row 1 and
    // has to return to row 0.
    QTest::keyClicks(search->queryField(), QStringLiteral(" t"));
    ASSERT_TRUE(processEventsUntil([&] { return search->isListShown() && search->results().size() == 2; }));
    EXPECT_EQ(search->list()->selectedIndex(), 0);
    // Enter on the number pad arrives as Key_Enter with the keypad modifier. It must not choose a
    // row, so the page stays open.
    QTest::keyClick(search->queryField(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(router->currentScreen(), search);
    // From row 0 the highlight goes to row 1, which is Cap Two in the shortened list, and Return
    // closes the page with it.
    QTest::keyClick(search->queryField(), Qt::Key_Down);
    QTest::keyClick(search->queryField(), Qt::Key_Return);
    ASSERT_EQ(router->currentScreen(), screen);
    ASSERT_TRUE(popped.has_value());
    EXPECT_EQ(popped->name, QStringLiteral("Cap Two"));
}

TEST_F(BillingFlowsTest, EnterSellsTheNameTypedBeforeANameThatOnlyContainsIt) {
    for (const char* name :
         {"Multivitamin Capsule", "Vitamin C 500mg", "Becosule Vitamin C 500mg", "Calpol (paracetamol)",
          "Paracetamol 650", "Calc 500 Tablet"})
        product(QString::fromLatin1(name).remove(QLatin1Char(' ')), [name](Product& x) { x.name = QString::fromLatin1(name); });
    // Names that begin with the text come first: for "para", Calpol (paracetamol) sorts earlier
    // but merely contains it. No name begins with "c 500", so the first by name of those
    // containing it is sold, Becosule. The last case shows that upper and lower case are alike.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"vitamin c", "Vitamin C 500mg"},
        {"para", "Paracetamol 650"},
        {"c 500", "Becosule Vitamin C 500mg"},
        {"Vitamin C 500MG", "Vitamin C 500mg"},
    };
    for (const auto& [typed, chosen] : cases) {
        SCOPED_TRACE(typed);
        // Cleared for each case, or the product chosen in the case before would pass for this
        // one's.
        popped.reset();
        router->push(billing::kProductSearchRoute, [this](std::optional<Product> r) { popped = r; });
        auto* search = page<billing::ProductSearchDelegate>();
        ASSERT_NE(search, nullptr);
        QTest::keyClicks(search->queryField(), QString::fromLatin1(typed));
        // The list can be on screen and the query complete while the rows still answer a shorter
        // text, so settle() comes before Return is pressed.
        ASSERT_TRUE(processEventsUntil([&] { return search->isListShown() && search->query() == QString::fromLatin1(typed); }));
        settle();
        QTest::keyClick(search->queryField(), Qt::Key_Return);
        ASSERT_EQ(router->currentScreen(), screen);
        ASSERT_TRUE(popped.has_value());
        EXPECT_EQ(popped->name, QString::fromLatin1(chosen));
    }
}

TEST_F(BillingFlowsTest, ATabletScanOnThePageClosesWithTheProductOrLeavesTheCodeAsTheQuery) {
    // At this width the scan button opens the camera page. The desktop test further down keeps the
    // fixture's own width and gets a message instead.
    window->resize(900, 800);
    const Product p = product(QStringLiteral("P1"), [](Product& x) { x.barcode = QStringLiteral("8901234"); });
    struct Case {
        const char* code;
        bool closes;
    };
    // An unknown code stays on the page as the query, "-1" stands for a scan given up and leaves
    // the query empty, and a known barcode closes the page with its product.
    for (const Case& c : std::vector<Case>{{"5550001", false}, {"-1", false}, {"8901234", true}}) {
        SCOPED_TRACE(c.code);
        popped.reset();
        router->go(QStringLiteral("/"));
        // Read again after going back to the start, since the closing check compares with the page
        // that lies under the search in this round.
        screen = router->currentScreen();
        router->push(billing::kProductSearchRoute, [this](std::optional<Product> r) { popped = r; });
        auto* search = page<billing::ProductSearchDelegate>();
        ASSERT_NE(search, nullptr);
        namedChild<QPushButton>(search, QStringLiteral("scanButton"))->click();
        ASSERT_EQ(router->currentScreen()->objectName(), QStringLiteral("camera"));
        // Plays the camera's part: its page is closed with the code as the result, as a scan would
        // do.
        closeTopWith(billing::kCameraScanRoute, QString::fromLatin1(c.code));
        settle();
        if (c.closes) {
            EXPECT_EQ(router->currentScreen(), screen);
            ASSERT_TRUE(popped.has_value());
            EXPECT_EQ(popped->productId, p.productId);
            continue;
        }
        EXPECT_EQ(router->currentScreen(), search);
        EXPECT_FALSE(popped.has_value());
        if (QString::fromLatin1(c.code) == QStringLiteral("-1")) {
            EXPECT_EQ(search->query(), QString());
        } else {
            EXPECT_EQ(search->query(), QString::fromLatin1(c.code));
            EXPECT_TRUE(
                processEventsUntil([&] { return search->messageText().startsWith(QStringLiteral("No results")); }));
        }
    }
}

TEST_F(BillingFlowsTest, TheDesktopScanButtonWaitsForTheWedgeScanner) {
    router->push(billing::kProductSearchRoute);
    auto* search = page<billing::ProductSearchDelegate>();
    ASSERT_NE(search, nullptr);
    namedChild<QPushButton>(search, QStringLiteral("scanButton"))->click();
    EXPECT_EQ(snack(), QStringLiteral("Scanner Ready: Please scan the product barcode now."));
    // The page stays open and no camera page is pushed, because a wedge scanner types its code
    // like a keyboard.
    EXPECT_EQ(router->currentScreen(), search);
}

// ---- the customer page ----

// Customers read from memory; the query "slow" answers only once released, "boom" fails.
class ScriptedLookup : public billing::CustomerLookup {
public:
    // Both reads note the limit they were asked for and share answer(). The unfiltered read passes
    // an empty text, so its customer is named "Answer " with nothing after it.
    std::vector<Customer> getAllCustomers(int limit) override {
        lastLimit = limit;
        return answer(QString());
    }
    std::vector<Customer> searchCustomers(const QString& text, int limit) override {
        lastLimit = limit;
        return answer(text);
    }
    // Lets "slow" queries through, both those already waiting and those still to come. The flag is
    // set under the lock and the waiters are woken after it is dropped, so they do not wake only
    // to wait for the mutex.
    void release() {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
    }
    // Atomic because the lookup runs away from the test's own thread, which reads the value at the
    // end.
    std::atomic<int> lastLimit{0};

private:
    // Runs on the thread that made the query. Just "slow" takes the mutex, so other texts are
    // answered while a slow one is still held back.
    std::vector<Customer> answer(const QString& text) {
        if (text == QStringLiteral("slow")) {
            std::unique_lock lock(m_mutex);
            // The predicate covers a release that came before the wait as well as a spurious
            // wake-up.
            m_wake.wait(lock, [&] { return m_released; });
        }
        if (text == QStringLiteral("boom")) throw AppException(QStringLiteral("The customer list could not be read."));
        Customer c(BillingFlowsTest::now());
        c.customerId = QStringLiteral("C-") + text;
        c.name = QStringLiteral("Answer ") + text;
        return {c};
    }
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // It is not set back, so one release() holds for the rest of the object's life.
    bool m_released = false;
};

TEST_F(BillingFlowsTest, OnlyTheNewestQuerysAnswerIsShown) {
    auto lookup = std::make_shared<ScriptedLookup>();
    billing::CustomerSearchDelegate search(lookup);
    // The page lists customers on opening. That first answer is awaited so that it cannot be
    // mistaken for the one to "fast".
    ASSERT_TRUE(processEventsUntil([&] { return search.isListShown(); }));
    search.setQuery(QStringLiteral("slow"));
    EXPECT_TRUE(search.isBusy());
    // Asked while "slow" is still blocked in the lookup, so the second query must not queue behind
    // the first.
    search.setQuery(QStringLiteral("fast"));
    ASSERT_TRUE(processEventsUntil([&] { return search.isListShown(); }));
    EXPECT_EQ(search.results().at(0).name, QStringLiteral("Answer fast"));
    lookup->release();
    // Gives the late answer to "slow" time to arrive. Without this the checks below could pass
    // simply because it had not come yet.
    settle();
    ASSERT_EQ(search.results().size(), 1u);
    EXPECT_EQ(search.results().at(0).name, QStringLiteral("Answer fast"));
    EXPECT_EQ(lookup->lastLimit.load(), 50);
}

TEST_F(BillingFlowsTest, AFailedCustomerQueryShowsItsMessageAndStillOffersToRegister) {
    billing::CustomerSearchDelegate search(std::make_shared<ScriptedLookup>());
    search.setQuery(QStringLiteral("boom"));
    ASSERT_TRUE(processEventsUntil([&] { return !search.messageText().isEmpty(); }));
    // The first line is the text of the exception the lookup threw, and the second is the page's
    // own advice.
    EXPECT_EQ(search.messageText(),
              QStringLiteral("The customer list could not be read.\nTry a different name or add a new customer"));
    EXPECT_TRUE(search.messageButton()->isVisibleTo(&search));
    EXPECT_EQ(search.messageButton()->text(), QStringLiteral("Register New Customer"));
}

TEST_F(BillingFlowsTest, TheCustomerPageListsTheFirstFiftyByNameAndTheirContacts) {
    // Fifty-two numbered names and the three "A" names below make 55 customers, five more than the
    // page lists.
    for (int i = 52; i >= 1; --i)
        customer(QStringLiteral("C%1").arg(i), QStringLiteral("Name %1").arg(i, 2, 10, QLatin1Char('0')));
    customer(QStringLiteral("CUST000"), QStringLiteral("A Walk-in"));
    customer(QStringLiteral("C90"), QStringLiteral("A Mail Only"), std::nullopt, QStringLiteral("a@b.in"));
    customer(QStringLiteral("C91"), QStringLiteral("A Phone"), QStringLiteral("9876543210"));
    router->push(billing::kCustomerSearchRoute);
    auto* search = page<billing::CustomerSearchDelegate>();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->queryField()->placeholderText(), QStringLiteral("Search Customers"));
    ASSERT_TRUE(processEventsUntil([&] { return search->isListShown(); }));
    ASSERT_EQ(search->results().size(), 50u);
    EXPECT_EQ(search->results()[0].name, QStringLiteral("A Mail Only"));
    // Three names beginning with "A" come first, so the fiftieth row is the forty-seventh numbered
    // name: 3 + 47 = 50.
    EXPECT_EQ(search->results()[49].name, QStringLiteral("Name 47"));
    const QStringList mail = labelsOf(search->list(), 0);
    const QStringList phone = labelsOf(search->list(), 1);
    const QStringList walkIn = labelsOf(search->list(), 2);
    // A missing phone is spelled out, and the mail address follows it after a dot.
    EXPECT_TRUE(mail.contains(QStringLiteral("No phone • a@b.in")));
    EXPECT_TRUE(phone.contains(QStringLiteral("9876543210")));
    EXPECT_FALSE(phone.contains(QStringLiteral("DEFAULT")));
    // The mark belongs to the walk-in customer, CUST000, and not to the first or the highlighted
    // row.
    EXPECT_TRUE(walkIn.contains(QStringLiteral("DEFAULT")));
    EXPECT_TRUE(walkIn.contains(QStringLiteral("No phone")));

    // Part of a phone number is enough to find a customer, though no name contains these digits.
    search->setQuery(QStringLiteral("987654"));
    ASSERT_TRUE(processEventsUntil([&] { return search->isListShown() && search->results().size() == 1; }));
    EXPECT_EQ(search->results()[0].customerId, QStringLiteral("C91"));
}

TEST_F(BillingFlowsTest, ACustomerRegisteredFromTheEmptyViewBecomesTheBillsCustomer) {
    customer(QStringLiteral("C1"), QStringLiteral("Ravi"));
    // Opened through the billing steps and not pushed directly, so that the customer handed back
    // ends up on the bill.
    steps().selectCustomer();
    auto* search = page<billing::CustomerSearchDelegate>();
    ASSERT_NE(search, nullptr);
    QTest::keyClicks(search->queryField(), QStringLiteral("zz"));
    ASSERT_TRUE(processEventsUntil([&] { return search->messageText().startsWith(QStringLiteral("No customers")); }));
    EXPECT_EQ(search->messageText(),
              QStringLiteral("No customers found for \"zz\"\nTry a different name or add a new customer"));
    ASSERT_TRUE(search->messageButton()->isVisibleTo(search));
    // A form left without saving keeps the page open.
    search->messageButton()->click();
    ASSERT_EQ(router->currentScreen()->objectName(), QStringLiteral("customerForm"));
    // Closed without a result, so the search page must still be there and the bill must keep the
    // walk-in customer.
    closeTop();
    ASSERT_EQ(router->currentScreen(), search);
    EXPECT_EQ(bill().customerId, QStringLiteral("CUST000"));
    search->messageButton()->click();
    ASSERT_EQ(router->currentScreen()->objectName(), QStringLiteral("customerForm"));
    EXPECT_EQ(formOpened, QStringLiteral("/customers/add"));
    // The form is opened with no customer to edit, which together with the path makes it a
    // registration.
    EXPECT_FALSE(formCustomer.has_value());

    Customer saved(now());
    saved.customerId = QStringLiteral("C2");
    saved.name = QStringLiteral("Zubin");
    saved.phone = QStringLiteral("9000000001");
    // One result closes two pages: the form returns the saved customer to the search page, which
    // closes with it in turn.
    closeTopWith(billing::kNewCustomerRoute, saved);
    EXPECT_EQ(router->currentScreen(), screen);
    EXPECT_EQ(bill().customerId, QStringLiteral("C2"));
    EXPECT_EQ(bill().customerName, QStringLiteral("Zubin"));
    EXPECT_EQ(bill().customerPhone, QStringLiteral("9000000001"));
    ASSERT_TRUE(steps().selectedCustomer().has_value());
    EXPECT_EQ(steps().selectedCustomer()->customerId, QStringLiteral("C2"));
}

} // namespace
} // namespace billing_tests
