/*
 * Checks how a customer gets onto the bill: through the search page, as the walk-in, or from the
 * customer form. Each test starts a step, lets the page it opens return a result or close without
 * one, and then compares the bill with the customer the steps remember. The two differ for a
 * walk-in: the bill names one, but the steps hold no selected customer, so there is nothing to
 * edit.
 */
#include "billing_flows_fixture.h"

#include "screens/billing/customer_search_delegate.h"

namespace billing_tests {
namespace {

// Adds the search by name that the tests use to get a stored customer onto the bill.
class CustomerStepsTest : public BillingFlowsTest {
protected:
    // Chooses the stored customer named `name` on the customer search page.
    void choose(const QString& name) {
        steps().selectCustomer();
        auto* search = page<billing::CustomerSearchDelegate>();
        ASSERT_NE(search, nullptr);
        QTest::keyClicks(search->queryField(), name);
        // The results follow the typing with a delay, so Enter waits until the list is down to the
        // one customer asked for. It then cannot pick another.
        ASSERT_TRUE(processEventsUntil([&] {
            return search->isListShown() && search->results().size() == 1 && search->results()[0].name == name;
        }));
        QTest::keyClick(search->queryField(), Qt::Key_Return);
        ASSERT_EQ(router->currentScreen(), screen);
    }
};

TEST_F(CustomerStepsTest, ChoosingACustomerPutsItOnTheBillAndKeepsTheLineSelection) {
    customer(QStringLiteral("C1"), QStringLiteral("Asha"), QStringLiteral("9800000001"));
    customer(QStringLiteral("C2"), QStringLiteral("Bala"));
    choose(QStringLiteral("Asha"));
    EXPECT_EQ(bill().customerId, QStringLiteral("C1"));
    EXPECT_EQ(bill().customerName, QStringLiteral("Asha"));
    EXPECT_EQ(bill().customerPhone, QStringLiteral("9800000001"));
    choose(QStringLiteral("Bala"));
    EXPECT_EQ(bill().customerId, QStringLiteral("C2"));
    EXPECT_EQ(bill().customerName, QStringLiteral("Bala"));
    // Bala has no phone, so Asha's number must be cleared and not carried over to the new
    // customer.
    EXPECT_EQ(bill().customerPhone, std::nullopt);
    EXPECT_EQ(steps().selectedCustomer()->customerId, QStringLiteral("C2"));
    EXPECT_EQ(selectionCleared, 0);

    // Leaving the page changes nothing.
    steps().selectCustomer();
    ASSERT_NE(page<billing::CustomerSearchDelegate>(), nullptr);
    closeTop();
    EXPECT_EQ(bill().customerId, QStringLiteral("C2"));
}

TEST_F(CustomerStepsTest, WalkInNamesTheCustomerInTheShopsWordsAndClearsTheLineSelection) {
    struct Case {
        QString category; // empty: no trade chosen
        QString name;
    };
    // The row without a trade has to come first, because a trade once set stays in force for the
    // rows after it. Grocery has no wording of its own here and gives the same name as no trade.
    const std::vector<Case> cases{
        {QString(), QStringLiteral("Walk-in Customer")},
        {QStringLiteral("Grocery"), QStringLiteral("Walk-in Customer")},
        {QStringLiteral("Health Care"), QStringLiteral("Walk-in Patient")},
        {QStringLiteral("Electronics"), QStringLiteral("Walk-in Client")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.name + c.category));
        if (!c.category.isEmpty()) tradeIs(c.category);
        // The steps are dropped so that the next use starts under this row's trade, and the
        // counter restarts so that each row expects exactly one clearing.
        flows.reset();
        selectionCleared = 0;
        customer(QStringLiteral("C1"), QStringLiteral("Asha"), QStringLiteral("9800000001"));
        choose(QStringLiteral("Asha"));
        ASSERT_EQ(bill().customerId, QStringLiteral("C1"));
        steps().walkIn();
        EXPECT_EQ(bill().customerId, QStringLiteral("CUST000"));
        EXPECT_EQ(bill().customerName, c.name);
        EXPECT_EQ(bill().customerPhone, std::nullopt);
        EXPECT_FALSE(steps().selectedCustomer().has_value());
        EXPECT_EQ(selectionCleared, 1);
    }
}

TEST_F(CustomerStepsTest, EditingOpensOnlyACustomerChosenHereAndTakesTheSavedRecord) {
    // A new bill shows the walk-in customer, yet there is nothing to edit.
    steps().editCustomer();
    EXPECT_EQ(router->depth(), 1);
    EXPECT_EQ(formOpened, QString());

    customer(QStringLiteral("C1"), QStringLiteral("Asha"), QStringLiteral("9800000001"));
    choose(QStringLiteral("Asha"));
    steps().editCustomer();
    ASSERT_EQ(router->currentScreen()->objectName(), QStringLiteral("customerForm"));
    EXPECT_EQ(formOpened, QStringLiteral("/customers/edit"));
    ASSERT_TRUE(formCustomer.has_value());
    EXPECT_EQ(formCustomer->customerId, QStringLiteral("C1"));
    // The form was handed the chosen customer, and a changed copy of it plays the saved record.
    // The copy is not written to the store here, so the new name can only come from the form's
    // result.
    Customer edited = *formCustomer;
    edited.name = QStringLiteral("Asha Rao");
    closeTopWith(billing::kEditCustomerRoute, edited);
    EXPECT_EQ(bill().customerName, QStringLiteral("Asha Rao"));
    EXPECT_EQ(steps().selectedCustomer()->name, QStringLiteral("Asha Rao"));

    // Leaving the form without saving keeps the customer.
    steps().editCustomer();
    closeTop();
    EXPECT_EQ(bill().customerName, QStringLiteral("Asha Rao"));

    // After the walk-in there is again nothing to edit.
    steps().walkIn();
    // The path from the earlier edit is still held, so it is cleared first; otherwise the check
    // could not tell an unopened form from the old one.
    formOpened.clear();
    steps().editCustomer();
    EXPECT_EQ(formOpened, QString());
}

TEST_F(CustomerStepsTest, ANewCustomerFromTheFormBecomesTheBillsUnlessTheScreenWentAway) {
    steps().newCustomer();
    ASSERT_EQ(router->currentScreen()->objectName(), QStringLiteral("customerForm"));
    EXPECT_EQ(formOpened, QStringLiteral("/customers/add"));
    // The form for a new customer opens blank, with no record handed to it.
    EXPECT_FALSE(formCustomer.has_value());
    Customer saved(now());
    saved.customerId = QStringLiteral("C7");
    saved.name = QStringLiteral("Kiran");
    closeTopWith(billing::kNewCustomerRoute, saved);
    EXPECT_EQ(bill().customerId, QStringLiteral("C7"));

    steps().newCustomer();
    // The billing screen goes away while the form is open. The customer saved after that, C8, must
    // reach neither the bill nor the steps, and both stay with C7.
    screenShown = false;
    Customer late(now());
    late.customerId = QStringLiteral("C8");
    late.name = QStringLiteral("Late");
    closeTopWith(billing::kNewCustomerRoute, late);
    EXPECT_EQ(bill().customerId, QStringLiteral("C7"));
    EXPECT_EQ(steps().selectedCustomer()->customerId, QStringLiteral("C7"));
}

} // namespace
} // namespace billing_tests
