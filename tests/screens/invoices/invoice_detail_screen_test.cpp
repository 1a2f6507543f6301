// The invoice detail: its actions by status and rights, lines that could not be read, the summary,
// finalizing, cancelling and deleting with their questions and the service's own refusals, editing,
// and printing.

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>

#include "database/core/database.h"
#include "invoice_screens_fixture.h"
#include "screens/billing/create_invoice_screen.h"
#include "widgets/finalize_invoice_dialog.h"
#include "services/documents/print_settings_service.h"
#include "utils/error_handler.h"
#include "support/named_child.h"

namespace invoice_screens {
namespace {

// The rights a cashier signs in with to be offered the full set of actions. The other tests keep
// the fixture's administrator, whose permission list is empty.
const QStringList kAllSalesKeys{QStringLiteral("sales_view"), QStringLiteral("sales_export"),
                                QStringLiteral("sales_edit_invoice"), QStringLiteral("sales_finalize_draft"),
                                QStringLiteral("sales_delete_invoice")};

// Runs on the shop that InvoiceScreensTest sets up, with the clock moved back. A test opens a
// bill, presses an action and compares the screen, the snack bar and what the database then holds.
class InvoiceDetailTest : public InvoiceScreensTest {
protected:
    // The bills here are at 12 %, a rate until 21 September 2025.
    void SetUp() override {
        // The base set-up makes the terminal whose clock is changed next, so it has to run first.
        // The shop's own row keeps the base's date; whatever now() stamps afterwards takes the new
        // one.
        InvoiceScreensTest::SetUp();
        terminal->clock->set(QDateTime(QDate(2025, 9, 15), QTime(10, 30)));
    }
    // Waits until every call the screen started has answered.
    void settle() {
        // Two rounds, because an answer handled by processEvents may start another call on the
        // pool. A longer chain of calls could outlast this wait.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
};

TEST_F(InvoiceDetailTest, TheActionsFollowTheStatusAndTheKeys) {
    product(QStringLiteral("P1"), 112, 12);
    // Priced to match the product: 100 net plus 12 % is its 112.
    const Invoice draft = sell(InvoiceStatus::draft, {line(QStringLiteral("P1"), 1, 100)});
    const Invoice completed = sell(InvoiceStatus::completed, {line(QStringLiteral("P1"), 1, 100)});
    // Cancelled and returned bills are written straight to the tables, so no stock moves for them
    // and their total is simply the number given.
    Invoice cancelled =
        store(bill(QStringLiteral("X"), InvoiceStatus::cancelled, 50), {line(QStringLiteral("P1"), 1, 50)});
    Invoice returned =
        store(bill(QStringLiteral("R"), InvoiceStatus::returned, 50), {line(QStringLiteral("P1"), 1, 50)});
    // One bill seen by one user. The actions are tooltips in the order the screen gives them, and
    // finalizeNow tells whether the separate button of that name exists.
    struct Case {
        const char* name;
        QStringList keys;
        Invoice invoice;
        QStringList actions;
        bool finalizeNow;
    };
    // The full set less sales_finalize_draft: the draft should lose its finalize action and the
    // finalizeNow button, and keep the rest.
    const QStringList withoutFinalize{QStringLiteral("sales_view"), QStringLiteral("sales_export"),
                                      QStringLiteral("sales_edit_invoice"), QStringLiteral("sales_delete_invoice")};
    // Status and rights both count. Cancelling is offered on the completed bill and not on the
    // cancelled or returned one, while a draft seen with sales_view alone still offers sharing and
    // its challan.
    const std::vector<Case> cases{
        {"draft",
         kAllSalesKeys,
         draft,
         {"Export Excel", "Export PDF", "Edit Draft", "Share Invoice", "Print Delivery Challan",
          "Finalize & Post to Accounts", "Delete Invoice"},
         true},
        {"completed",
         kAllSalesKeys,
         completed,
         {"Export Excel", "Export PDF", "Share Invoice", "Print Final Invoice", "Cancel Invoice"},
         false},
        {"cancelled",
         kAllSalesKeys,
         cancelled,
         {"Export Excel", "Export PDF", "Share Invoice", "Print Final Invoice"},
         false},
        {"returned",
         kAllSalesKeys,
         returned,
         {"Export Excel", "Export PDF", "Share Invoice", "Print Final Invoice"},
         false},
        {"draft without finalizing",
         withoutFinalize,
         draft,
         {"Export Excel", "Export PDF", "Edit Draft", "Share Invoice", "Print Delivery Challan", "Delete Invoice"},
         false},
        {"draft, viewing only",
         {QStringLiteral("sales_view")},
         draft,
         {"Share Invoice", "Print Delivery Challan"},
         false},
    };
    for (const Case& c : cases) {
        // Signing in comes before opening, so the screen is built under this case's rights. The
        // same draft serves three cases, which works because no action is pressed here.
        signIn(QStringLiteral("cashier"), c.keys);
        InvoiceDetailScreen* screen = openDetail(c.invoice);
        ASSERT_NE(screen, nullptr) << c.name;
        // The whole list is compared, so a missing, extra or reordered action fails. An action the
        // user has no right to is absent, not greyed out.
        EXPECT_EQ(screen->actionTooltips(), c.actions) << c.name;
        EXPECT_EQ(screen->findChildren<QPushButton*>(QStringLiteral("finalizeNow")).size(), c.finalizeNow ? 1 : 0)
            << c.name;
        // The banner follows the status alone: the viewing-only case expects the banner on the
        // draft but no finalizeNow button.
        EXPECT_EQ(screen->findChildren<QFrame*>(QStringLiteral("draftBanner")).isEmpty(),
                  c.invoice.status != InvoiceStatus::draft)
            << c.name;
        for (const QString& tip : c.actions)
            EXPECT_TRUE(screen->action(tip)->isEnabled()) << c.name << " " << qPrintable(tip);
    }
}

TEST_F(InvoiceDetailTest, LinesThatCouldNotBeReadTurnOffWhatNeedsThem) {
    product(QStringLiteral("P1"), 112, 12);
    const Invoice draft = sell(InvoiceStatus::draft, {line(QStringLiteral("P1"), 1, 100)});
    // Renaming the table makes reading the lines fail while the invoice's own row stays readable.
    // It has to come after sell, which still needs the table, and before the screen loads.
    db().connection().executeScript(QStringLiteral("ALTER TABLE \"invoice_line_items\" RENAME TO \"gone\";"));
    InvoiceDetailScreen* screen = openDetail(draft);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->lines().empty());
    EXPECT_EQ(SnackBar::current(window.get())->kind(), SnackBar::Kind::error);
    // These actions work from the lines, so without them they stay in view but cannot be pressed.
    // Editing and deleting, checked next, stay open to the user.
    for (const char* off :
         {"Export Excel", "Export PDF", "Share Invoice", "Print Delivery Challan", "Finalize & Post to Accounts"})
        EXPECT_FALSE(screen->action(QString::fromLatin1(off))->isEnabled()) << off;
    for (const char* on : {"Edit Draft", "Delete Invoice"})
        EXPECT_TRUE(screen->action(QString::fromLatin1(on))->isEnabled()) << on;
    ASSERT_NE(namedChild<QPushButton>(screen, QStringLiteral("finalizeNow")), nullptr);
    EXPECT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("finalizeNow"))->isEnabled());
    // The subtotal and the discount are worked out from the lines, so with none read they are
    // zero. The total comes from the invoice itself and keeps its stored amount.
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("summary:") + QStringLiteral("Subtotal (MRP)"))->text(),
              QStringLiteral("₹0.00"));
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("summary:") + QStringLiteral("Discount"))->text(),
              QStringLiteral("₹0.00"));
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("summary:") + QStringLiteral("TOTAL AMOUNT"))->text(),
              QStringLiteral("₹") + QString::number(draft.totalAmount, 'f', 2));
    db().connection().executeScript(QStringLiteral("ALTER TABLE \"gone\" RENAME TO \"invoice_line_items\";"));
}

TEST_F(InvoiceDetailTest, LinesAndSummaryShowWhatIsStored) {
    // A GST-inclusive price backed out: the rate is stored to the last bit and shown to the paisa.
    InvoiceLineItem a = line(QStringLiteral("P1"), 2.5, 80.35714285714285);
    // From here the figures made by line() are replaced by hand. The texts expected below follow
    // from these: 2.5 at 56 is 140.00, and 140.00 less the 126.00 charged is the 14.00 saved. The
    // discount of 5 is not what the saving is taken from.
    a.mrp = 56;
    a.discount = 5;
    // The taxable value, without tax: 12 % of 112.5 is the 13.5 of IGST below, and both together
    // make the 126 charged.
    a.amount = 112.5;
    // The line helper makes its tax in two halves; they are cleared so that the IGST is the line's
    // whole tax.
    a.cgst = 0;
    a.sgst = 0;
    a.igst = 13.5; // inter-state: the line total holds its IGST
    a.warrantyPeriodMonths = 6;
    Invoice i = bill(QStringLiteral("S"), InvoiceStatus::completed, 126);
    // The bill helper sets the subtotal equal to the total, which would leave no room for tax, so
    // it is lowered to the taxable 112.5.
    i.subtotal = 112.5;
    i.igst = 13.5;
    store(i, {a});
    InvoiceDetailScreen* screen = openDetail(i);
    ASSERT_NE(screen, nullptr);
    // The bill's one line: its row's own texts and, on a wide window, its cells.
    QStringList texts;
    // The pattern accepts both names a line's widget may have. A label collected twice does no
    // harm, since the checks ask whether a text is contained.
    for (const QWidget* row : screen->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^line(Row|Card)$"))))
        for (const QLabel* label : row->findChildren<QLabel*>()) texts << label->text();
    for (const QLabel* cell : screen->findChildren<QLabel*>(QStringLiteral("cell"))) texts << cell->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("2.5 strip"))) << qPrintable(texts.join(u'|'));
    // A unit's price with its tax: 126.00 for 2.5.
    EXPECT_TRUE(texts.contains(QStringLiteral("₹50.40"))) << qPrintable(texts.join(u'|'));
    // The line's total with its tax: 112.50 + 13.50.
    EXPECT_TRUE(texts.contains(QStringLiteral("₹126.00")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Saved: ₹14.00"))) << "2.5 at 56 less the 126 charged";
    EXPECT_TRUE(texts.contains(QStringLiteral("Warranty: 6 Months")));
    // Quantity times MRP, 2.5 × 56, not the invoice's stored subtotal of 112.5.
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("summary:") + QStringLiteral("Subtotal (MRP)"))->text(),
              QStringLiteral("₹140.00"));
    // The subtotal less the discount is the total charged; its taxable value and GST are parts of it.
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("summary:") + QStringLiteral("Discount"))->text(),
              QStringLiteral("−₹14.00"));
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("summary:") + QStringLiteral("TOTAL AMOUNT"))->text(),
              QStringLiteral("₹126.00"));
    // Shown as a part of the total: 112.50 here and 13.50 of GST below add up to the 126.00 above,
    // so neither is added to it again.
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("summary:") + QStringLiteral("Taxable Amount (included)"))->text(),
              QStringLiteral("₹112.50"));
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("summary:") + QStringLiteral("GST (included)"))->text(),
              QStringLiteral("₹13.50"));
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("title"))->text(), QStringLiteral("Invoice: ") + i.invoiceNo);
}

TEST_F(InvoiceDetailTest, CancellingAsksGivesTheStockBackClosesWithTrueAndTheListReloads) {
    product(QStringLiteral("P1"), 112, 12, 20);
    const Invoice sold = sell(InvoiceStatus::completed, {line(QStringLiteral("P1"), 3, 100)});
    // Of 20 units the completed sale took 3. The draft that sell makes and deletes on the way
    // leaves no mark on the stock.
    ASSERT_EQ(stockOf(QStringLiteral("P1")), 17);
    // The list is opened first and opens the detail itself, because the test is about the list
    // reacting when the detail closes. openDetail would put the detail straight over the home
    // page.
    auto* list = open<InvoicesScreen>(QStringLiteral("/invoices"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return !list->isLoading(); }));
    ASSERT_EQ(list->invoices().size(), 1u);
    // Taken after the first load has ended, so a higher count later can only come from a new
    // request.
    const int loads = list->pageRequests();
    list->openInvoice(0);
    auto* screen = qobject_cast<InvoiceDetailScreen*>(router->currentScreen());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));

    // Saying no changes nothing.
    answerNextConfirmation(false);
    // The answer was set up before this click because its timers run when events are processed,
    // which may already happen inside the click while the dialog is up.
    screen->action(QStringLiteral("Cancel Invoice"))->click();
    settle();
    EXPECT_EQ(router->currentScreen(), screen);
    EXPECT_EQ(stockOf(QStringLiteral("P1")), 17);

    QStringList seen;
    answerNextConfirmation(true, &seen);
    screen->action(QStringLiteral("Cancel Invoice"))->click();
    // Compares with the pointer kept from before, so it is the same list that comes back and not a
    // new one.
    ASSERT_TRUE(processEventsUntil([&] { return router->currentScreen() == list; }));
    // The texts are gathered label by label, so each expected string has to match a whole label.
    EXPECT_TRUE(seen.contains(QStringLiteral("Cancel Invoice")));
    EXPECT_TRUE(seen.contains(QStringLiteral("Cancel invoice ") + sold.invoiceNo + u'?'));
    EXPECT_TRUE(seen.contains(QStringLiteral("Stock sold on this invoice will be returned to inventory and the sale + "
                                             "payment entries will be reversed. The invoice is kept and marked "
                                             "Cancelled for your records.")));
    EXPECT_EQ(snack(), InvoiceDetailScreen::kCancelled);
    // The notice is of the error kind although the cancelling went through, as the stock and the
    // status below show.
    EXPECT_EQ(SnackBar::current(window.get())->kind(), SnackBar::Kind::error);
    // The 3 units sold are back: 17 + 3.
    EXPECT_EQ(stockOf(QStringLiteral("P1")), 20);
    // Both conditions are needed: before the reload starts, the list is not loading either and
    // would still hold the old status.
    ASSERT_TRUE(processEventsUntil([&] { return list->pageRequests() > loads && !list->isLoading(); }));
    ASSERT_EQ(list->invoices().size(), 1u);
    EXPECT_EQ(list->invoices()[0].status, InvoiceStatus::cancelled);
}

TEST_F(InvoiceDetailTest, AFinalizeRefusedForStockSaysSoAndTheDraftStays) {
    product(QStringLiteral("P1"), 112, 12, 2);
    // Five units asked for with two in stock. The draft can be stored because it takes no stock;
    // the shortage matters when it is finalized.
    const Invoice draft = sell(InvoiceStatus::draft, {line(QStringLiteral("P1"), 5, 100)});
    InvoiceDetailScreen* screen = openDetail(draft);
    ASSERT_NE(screen, nullptr);
    namedChild<QPushButton>(screen, QStringLiteral("finalizeNow"))->click();
    // A second press while the dialog is up opens nothing more.
    EXPECT_FALSE(screen->action(QStringLiteral("Finalize & Post to Accounts"))->isEnabled());
    auto* dialog = this->dialog<FinalizeInvoiceDialog>();
    ASSERT_NE(dialog, nullptr);
    // The dialog loads its banks after it opens, so it is confirmed once that has ended.
    ASSERT_TRUE(processEventsUntil([&] { return !dialog->isLoadingBanks(); }));
    EXPECT_EQ(dialog->amountField()->text(), QString::number(draft.totalAmount, 'f', 2));
    dialog->confirm();
    // Not being busy is not enough, as that could also hold before the call begins; the snack
    // marks that the refusal has arrived.
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isBusy() && !snack().isEmpty(); }));
    settle();
    // The wording belongs to the service, so naming the product or mentioning stock will do. The
    // general message for unexpected errors, checked next, will not.
    EXPECT_TRUE(snack().contains(QStringLiteral("P1")) ||
                snack().contains(QStringLiteral("stock"), Qt::CaseInsensitive))
        << qPrintable(snack());
    EXPECT_NE(snack(), AppErrorHandler::kUnexpected);
    EXPECT_EQ(router->currentScreen(), screen);
    EXPECT_FALSE(popped.closed());
    // Read afresh through the service, since the screen's own copy would not show what was stored.
    EXPECT_EQ(onWorker([&] { return invoices().getInvoice(draft.invoiceId); })->status, InvoiceStatus::draft);
    EXPECT_EQ(stockOf(QStringLiteral("P1")), 2);
    // The action is free again after the refusal, so the user can try once more.
    EXPECT_TRUE(screen->action(QStringLiteral("Finalize & Post to Accounts"))->isEnabled());
}

TEST_F(InvoiceDetailTest, FinalizingADraftRecordsThePaymentAndClosesWithTrue) {
    product(QStringLiteral("P1"), 112, 12, 10);
    const Invoice draft = sell(InvoiceStatus::draft, {line(QStringLiteral("P1"), 2, 100)});
    InvoiceDetailScreen* screen = openDetail(draft);
    ASSERT_NE(screen, nullptr);
    screen->action(QStringLiteral("Finalize & Post to Accounts"))->click();
    auto* dialog = this->dialog<FinalizeInvoiceDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return !dialog->isLoadingBanks(); }));
    // The amount is left as the dialog filled it in, which is why the paid amount below equals the
    // draft's total.
    dialog->confirm();
    ASSERT_TRUE(processEventsUntil([&] { return popped.closed(); }));
    EXPECT_EQ(popped.as<bool>(), std::optional<bool>(true));
    EXPECT_EQ(snack(), InvoiceDetailScreen::kFinalized);
    const auto stored = onWorker([&] { return invoices().getInvoice(draft.invoiceId); });
    EXPECT_EQ(stored->status, InvoiceStatus::completed);
    EXPECT_EQ(stored->paidAmount, draft.totalAmount);
    // Finalizing is what takes the stock: 10 less the 2 on the draft.
    EXPECT_EQ(stockOf(QStringLiteral("P1")), 8);
}

TEST_F(InvoiceDetailTest, DeletingADraftAsksFirstAndClosesWithTrue) {
    product(QStringLiteral("P1"), 112, 12);
    const Invoice draft = sell(InvoiceStatus::draft, {line(QStringLiteral("P1"), 1, 100)});
    InvoiceDetailScreen* screen = openDetail(draft);
    ASSERT_NE(screen, nullptr);
    QStringList seen;
    answerNextConfirmation(true, &seen);
    screen->action(QStringLiteral("Delete Invoice"))->click();
    ASSERT_TRUE(processEventsUntil([&] { return popped.closed(); }));
    EXPECT_TRUE(seen.contains(QStringLiteral("Are you sure you want to delete this invoice?")));
    EXPECT_TRUE(seen.contains(QStringLiteral(
        "If this invoice was finalized, stock levels and financial records will be automatically reverted.")));
    EXPECT_EQ(popped.as<bool>(), std::optional<bool>(true));
    EXPECT_EQ(snack(), InvoiceDetailScreen::kDeleted);
    const auto stored = onWorker([&] { return invoices().getInvoice(draft.invoiceId); });
    // Either outcome counts as deleted: the row is gone, or it is kept and flagged.
    EXPECT_TRUE(!stored || stored->isDeleted);
}

TEST_F(InvoiceDetailTest, EditingOpensTheBillingScreenOnTheDraftAndASaveClosesWithTrue) {
    product(QStringLiteral("P1"), 112, 12);
    const Invoice draft = sell(InvoiceStatus::draft, {line(QStringLiteral("P1"), 1, 100)});
    InvoiceDetailScreen* screen = openDetail(draft);
    ASSERT_NE(screen, nullptr);
    screen->action(QStringLiteral("Edit Draft"))->click();
    auto* billing = qobject_cast<CreateInvoiceScreen*>(router->currentScreen());
    ASSERT_NE(billing, nullptr);
    EXPECT_TRUE(billing->isEditMode());
    // Stands in for a save: the billing route is closed with true, without storing anything. The
    // detail should then close itself with true, and that is the result popped holds.
    router->pop(kCreateInvoiceRoute, true);
    ASSERT_TRUE(processEventsUntil([&] { return popped.closed(); }));
    EXPECT_EQ(popped.as<bool>(), std::optional<bool>(true));
}

TEST_F(InvoiceDetailTest, PrintingTakesTheDocumentOfTheStatusAndAFailingPrinterSaysSo) {
    product(QStringLiteral("P1"), 112, 12);
    const Invoice draft = sell(InvoiceStatus::draft, {line(QStringLiteral("P1"), 1, 100)});
    const Invoice completed = sell(InvoiceStatus::completed, {line(QStringLiteral("P1"), 1, 100)});
    // A draft's challan has a fixed job name, while a completed bill's carries its invoice number.
    for (const auto& [invoice, tip, job] :
         {std::tuple{draft, "Print Delivery Challan", QStringLiteral("Challan_Draft.pdf")},
          std::tuple{completed, "Print Final Invoice", QStringLiteral("Invoice_") + completed.invoiceNo + ".pdf"}}) {
        // Cleared in each round, so the count of one below belongs to this press.
        printer.jobs.clear();
        InvoiceDetailScreen* screen = openDetail(invoice);
        ASSERT_NE(screen, nullptr);
        QSignalSpy printed(screen, &InvoiceDetailScreen::printFinished);
        screen->action(QString::fromLatin1(tip))->click();
        EXPECT_FALSE(screen->action(QString::fromLatin1(tip))->isEnabled()); // one press, one print
        // The spy's wait looks for a signal that arrives after it is called, so printing has to
        // finish after the click has returned.
        ASSERT_TRUE(printed.wait(10000));
        ASSERT_EQ(printer.jobs.size(), 1u);
        EXPECT_EQ(printer.jobs[0].jobName, job);
        EXPECT_TRUE(screen->action(QString::fromLatin1(tip))->isEnabled());
    }

    // A printer chosen in the settings that refuses the job.
    printer.failDirect = QStringLiteral("Printer \"Counter\" is not available.");
    PrintSettings settings;
    settings.selectedPrinterUrl = QStringLiteral("ipp://counter");
    settings.selectedPrinterName = QStringLiteral("Counter");
    // Saved before the print is started, so that the job goes to the chosen printer, the way that
    // failDirect makes fail.
    ctx().printSettings().save(settings);
    printer.jobs.clear();
    InvoiceDetailScreen* screen = openDetail(completed);
    QSignalSpy printed(screen, &InvoiceDetailScreen::printFinished);
    screen->action(QStringLiteral("Print Final Invoice"))->click();
    ASSERT_TRUE(printed.wait(10000));
    // The text after the check is evaluated only when the check fails, so jobs[0] is not touched
    // while the list is empty.
    EXPECT_TRUE(printer.jobs.empty()) << qPrintable(printer.jobs[0].jobName) << printer.jobs[0].viaDialog;
    // The screen puts its own words before the printer's message and passes that message on
    // unchanged.
    EXPECT_EQ(snack(), QStringLiteral("Error printing: Printer \"Counter\" is not available.")) << qPrintable(snack());
}

} // namespace
} // namespace invoice_screens
