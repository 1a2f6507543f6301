/*
 * Opens the customer detail page through the router and checks what its labels, history list and
 * edit button show against rows written to the database. A test signs in, stores its rows and then
 * calls detail(), which pushes the route and waits until loading ends, so the assertions read a
 * settled page. Rows have to be in place before detail(), because the page reads them while it
 * loads. From there the tests resize the window, click a history row or save the edit form, and
 * wait for the page to take up the change.
 */
#include <QSignalSpy>

#include "customer_screen_fixture.h"
#include "database/tables/invoice_tables.h"
#include "screens/customers/add_customer_screen.h"
#include "screens/customers/customer_detail_screen.h"
#include "screens/customers/customers_routes.h"
#include "widgets/card_row_delegate.h"
#include "widgets/paged_list_view.h"
#include "support/named_child.h"

using namespace customer_screens;

namespace {

class CustomerDetailScreenTest : public CustomerScreenTest {
protected:
    // The value of the profile row with that label ("Phone", "City/State"...), empty when no such
    // row shows.
    static QString rowValue(const CustomerDetailScreen* screen, const QString& label) {
        // The lookup goes by object name, so the label must match exactly: the wide layout has one
        // "City/State" row where the narrow one has "City" and "State". A row that exists but
        // holds no text also gives an empty string.
        const auto* row = screen->findChild<QLabel*>(QStringLiteral("row:") + label);
        return row ? row->text() : QString();
    }
    CustomerDetailScreen* detail(const Customer& customer) {
        auto* screen = open<CustomerDetailScreen>(kCustomerDetailRoute, customer);
        EXPECT_TRUE(screen);
        if (screen) {
            // Loading goes on after the screen has opened, so without this wait the assertions
            // could read labels that are not filled in yet. EXPECT is used because gtest's ASSERT
            // macros need a function that returns void; callers assert on the pointer instead.
            EXPECT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
        }
        return screen;
    }
    // Writes the bill straight into the table, by default as completed and paid. The number is a
    // fixed prefix plus the id, so id OLD-PAID gives "V1-K7Q-PH/OLD-PAID".
    void invoice(const QString& id, const QString& customerId, const QDateTime& date, double total,
                 InvoiceStatus status = InvoiceStatus::completed, PaymentStatus paid = PaymentStatus::paid) {
        InvoicesCompanion i;
        i.invoiceId = id;
        i.invoiceNo = QStringLiteral("V1-K7Q-PH/") + id;
        i.vendorId = kVendor;
        i.customerId = customerId;
        i.customerName = customerId;
        i.invoiceDate = date;
        i.totalAmount = total;
        i.status = status;
        i.paymentStatus = paid;
        sql::insert(db().connection(), i);
    }
};

TEST_F(CustomerDetailScreenTest, MissingDetailsReadNotAvailableInEitherLayout) {
    signIn();
    // Only the city is filled in, which leaves the other details unset and makes the "N/A" texts
    // below appear.
    const Customer bare = storeCustomer(QStringLiteral("C1"), QStringLiteral("ravi"), 0, [](CustomersCompanion& c) {
        c.city = std::optional<QString>(QStringLiteral("Mysuru"));
    });
    CustomerDetailScreen* screen = detail(bare);
    ASSERT_TRUE(screen);
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("name"))->text(), QStringLiteral("ravi"));
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("customerId"))->text(), QStringLiteral("Customer ID: C1"));
    for (const char* label : {"Phone", "Email", "GSTIN", "Street", "Pincode"})
        EXPECT_EQ(rowValue(screen, QString::fromLatin1(label)), QStringLiteral("N/A")) << label;
    // City and state share a row here, and the missing half gets its own "N/A" rather than
    // blanking the whole row.
    EXPECT_EQ(rowValue(screen, QStringLiteral("City/State")), QStringLiteral("Mysuru, N/A"));
    EXPECT_EQ(screen->historyText(), QStringLiteral("🧾 No invoices found"));

    // Going from the fixture's 1280 pixels to 700 switches to the narrow layout. rowValue() stays
    // empty while there is no "City" row, so a non-empty answer is the sign that the rows have
    // been rebuilt.
    window->resize(700, 800);
    ASSERT_TRUE(processEventsUntil([&] { return !rowValue(screen, QStringLiteral("City")).isEmpty(); }));
    EXPECT_EQ(rowValue(screen, QStringLiteral("City")), QStringLiteral("Mysuru"));
    EXPECT_EQ(rowValue(screen, QStringLiteral("State")), QStringLiteral("N/A"));
}

TEST_F(CustomerDetailScreenTest, TheBalanceCardWarnsOnlyWhenTheCustomerOwes) {
    signIn();
    struct Case {
        double balance;
        const char* shown;
        const char* icon;
    };
    // Covers both sides of zero and zero itself: only a balance above zero gets the warning icon,
    // while a credit of 5 gets the tick. Amounts are grouped the Indian way, 12,34,567.50, and the
    // minus is the typographic sign, not a hyphen.
    for (const Case& c : {Case{1234567.5, "₹12,34,567.50", "⚠"}, Case{0, "₹0.00", "✓"}, Case{-5, "−₹5.00", "✓"}}) {
        // The three cases share the id C1, so the customer of the case before is removed first.
        db().connection().execute(QStringLiteral("DELETE FROM customers"));
        const Customer customer = storeCustomer(QStringLiteral("C1"), QStringLiteral("Ravi Kumar"), c.balance);
        CustomerDetailScreen* screen = detail(customer);
        ASSERT_TRUE(screen);
        EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("balance"))->text(), QString::fromUtf8(c.shown))
            << c.balance;
        EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("balanceIcon"))->text(), QString::fromUtf8(c.icon))
            << c.balance;
    }
}

TEST_F(CustomerDetailScreenTest, TheHistoryIsTheCustomersOwnInvoicesTaggedByPayment) {
    signIn();
    const Customer customer = storeCustomer(QStringLiteral("C1"), QStringLiteral("Ravi Kumar"), 700);
    // The five bills lie one day apart from 10 to 14 January 2023, so newest first runs from VOID
    // down to OLD-PAID, and all of them are older than the 2025 bills added next.
    const QDateTime old(QDate(2023, 1, 10), QTime(9, 15));
    invoice(QStringLiteral("OLD-PAID"), QStringLiteral("C1"), old, 1200);
    invoice(QStringLiteral("OLD-UNPAID"), QStringLiteral("C1"), old.addDays(1), 700, InvoiceStatus::completed,
            PaymentStatus::unpaid);
    invoice(QStringLiteral("PART"), QStringLiteral("C1"), old.addDays(2), 300, InvoiceStatus::completed,
            PaymentStatus::partiallyPaid);
    invoice(QStringLiteral("DRAFT"), QStringLiteral("C1"), old.addDays(3), 50, InvoiceStatus::draft,
            PaymentStatus::unpaid);
    invoice(QStringLiteral("VOID"), QStringLiteral("C1"), old.addDays(4), 80, InvoiceStatus::cancelled,
            PaymentStatus::unpaid);
    // The shop's thousand newest bills are all other people's.
    db().connection().transaction([&] {
        // A history that took the shop's newest 1000 bills and then picked out C1's would come up
        // empty, so this proves that the customer is part of the query. One transaction spares a
        // commit for each row.
        for (int i = 0; i < 1000; ++i)
            invoice(QStringLiteral("N%1").arg(i), QStringLiteral("C9"),
                    QDateTime(QDate(2025, 1, 1), QTime(8, 0)).addSecs(i * 60), 100);
    });
    CustomerDetailScreen* screen = detail(customer);
    ASSERT_TRUE(screen);
    // Fatal on purpose, because the loop below indexes up to row 4.
    ASSERT_EQ(screen->invoices().size(), 5u);
    auto* history = namedChild<PagedListView>(screen, QStringLiteral("invoiceHistory"));
    ASSERT_EQ(history->model()->rowCount(), 5);
    const auto shown = [&](int row, int role) { return history->model()->index(row, 0).data(role).toString(); };
    const QStringList ids{"VOID", "DRAFT", "PART", "OLD-UNPAID", "OLD-PAID"};
    // Status goes before payment: VOID and DRAFT are both unpaid, yet their tags name the status.
    // Only the three completed bills are tagged by what was paid.
    const QStringList tags{"CANCELLED", "DRAFT", "PARTIAL", "UNPAID", "PAID"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(screen->invoices()[size_t(i)].invoiceId, ids[i]);
        EXPECT_EQ(shown(i, CardRowDelegate::AmountDetailRole), tags[i]) << ids[i].toStdString();
    }
    // The three texts go into one list so that the test checks what the row says without fixing
    // which role carries which text.
    const QStringList texts{shown(4, Qt::DisplayRole), shown(4, CardRowDelegate::DetailRole),
                            shown(4, CardRowDelegate::AmountRole)};
    EXPECT_TRUE(texts.contains(QStringLiteral("Invoice #V1-K7Q-PH/OLD-PAID")));
    EXPECT_TRUE(texts.contains(QStringLiteral("10 Jan 2023, 09:15 AM")));
    EXPECT_TRUE(texts.contains(QStringLiteral("₹1,200.00")));
    // The list stands as tall as its rows, so the page shows every one of them.
    EXPECT_GE(history->height(), history->visualRect(history->model()->index(4, 0)).bottom());

    // A row opens the invoice's detail with that invoice.
    QTest::mouseClick(history->viewport(), Qt::LeftButton, {},
                      history->visualRect(history->model()->index(3, 0)).center());
    EXPECT_EQ(router->currentScreen()->objectName(), QStringLiteral("InvoiceDetailScreen"));
    EXPECT_EQ(openedInvoices, QStringList{QStringLiteral("OLD-UNPAID")});
    // A detail that changed the bill has the customer and the history read again.
    QSignalSpy reloaded(screen, &CustomerDetailScreen::loaded);
    // The result true stands for a changed bill. The spy is connected before this pop, and wait()
    // counts only signals that arrive while it runs, so the reload has to finish through the event
    // loop after pop() has returned.
    router->pop(kInvoiceDetailRoute, true);
    ASSERT_TRUE(reloaded.wait(5000));
    EXPECT_EQ(screen->invoices().size(), 5u);
}

TEST_F(CustomerDetailScreenTest, TheStoredCustomerShowsWhateverCopyItWasOpenedWith) {
    signIn();
    storeCustomer(QStringLiteral("C1"), QStringLiteral("Ravi Kumar"), 450);
    // A hand-made copy in which only the id agrees with the stored row. Name and balance differ,
    // so the labels below tell which source the page used.
    Customer copy(ctx().clock().now());
    copy.customerId = QStringLiteral("C1");
    copy.name = QStringLiteral("Name from a chat");
    copy.outstandingBalance = 0;
    CustomerDetailScreen* screen = detail(copy);
    ASSERT_TRUE(screen);
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("name"))->text(), QStringLiteral("Ravi Kumar"));
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("balance"))->text(), QStringLiteral("₹450.00"));

    // With an id that has no row, the page still opens and ends its loading, but reports the
    // customer as not found instead of showing the copy.
    Customer stranger = copy;
    stranger.customerId = QStringLiteral("NOT-HERE");
    screen = detail(stranger);
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->isFound());
    EXPECT_EQ(screen->notice(), CustomerService::kNotFound);
}

TEST_F(CustomerDetailScreenTest, AnEditShowsTheSavedCustomerAtOnce) {
    signIn();
    const Customer customer = storeCustomer(QStringLiteral("C1"), QStringLiteral("Ravi Kumar"));
    invoice(QStringLiteral("I1"), QStringLiteral("C1"), QDateTime(QDate(2025, 2, 1), QTime(10, 0)), 100);
    CustomerDetailScreen* screen = detail(customer);
    ASSERT_TRUE(screen);
    // isHidden() tells whether the button itself was hidden, whatever the state of its parents,
    // which makes it the right question about a right.
    ASSERT_FALSE(namedChild<QPushButton>(screen, QStringLiteral("edit"))->isHidden());
    namedChild<QPushButton>(screen, QStringLiteral("edit"))->click();
    auto* form = qobject_cast<AddCustomerScreen*>(router->currentScreen());
    ASSERT_TRUE(form);
    // The form first loads the customer; text typed before that could be overwritten by the stored
    // values.
    ASSERT_TRUE(processEventsUntil([&] { return !form->isLoading(); }));
    form->field(AddCustomerScreen::Name)->setText(QStringLiteral("Ravi K. Rao"));
    form->field(AddCustomerScreen::Phone)->setText(QStringLiteral("9845012345"));
    form->save();
    // Comparing with the same pointer shows that the form closed and uncovered the page that was
    // already open, not a new one.
    ASSERT_TRUE(processEventsUntil([&] { return router->currentScreen() == screen; }));
    // There is no further wait here: the new name must already show by the time the form is gone.
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("name"))->text(), QStringLiteral("Ravi K. Rao"));
    EXPECT_EQ(rowValue(screen, QStringLiteral("Phone")), QStringLiteral("9845012345"));
    EXPECT_EQ(screen->invoices().size(), 1u);

    // Without the right to edit, no edit button.
    signIn(QStringLiteral("cashier"), {QStringLiteral("customer_view")});
    // The page is opened anew so that it is built under the cashier's rights.
    screen = detail(customer);
    ASSERT_TRUE(screen);
    EXPECT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("edit"))->isHidden());
}

} // namespace
