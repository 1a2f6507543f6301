/*
 * Drives the whole GST return screen through its public calls and its named child widgets, and
 * checks what a user would read there. Most tests shape the fixture's canned report, open the
 * screen, and reload by picking a period after changing the report; a few store bills and run the
 * real backend down to the written file. Loads and exports answer through the event loop, so a
 * test waits with settle() or processEventsUntil() before it reads a result. Widgets inside the
 * tabs and the export bar are looked up again after a load, while the header's labels are fetched
 * once and read across loads.
 */
#include "gst_return_fixture.h"

#include <QDir>
#include <QProgressBar>

#include "providers/books_services.h"
#include "providers/demo_shop_seeder.h"
#include "screens/reports/gst_period_pickers.h"
#include "services/books/journal_bridge_service.h"
#include "utils/error_handler.h"
#include "widgets/loading_pane.h"
#include "widgets/theme_tones.h"

using namespace gst_screen;
using namespace GstReturnPeriod;

// ---- period, loading and header ----

TEST_F(GstReturnScreenTest, OpensOnThisMonthAndSwitchesKindsKeepingTheSelection) {
    open(canned());
    EXPECT_EQ(monthlyCalls.load(), 1);
    EXPECT_EQ(screen->selection().month, QDate(2026, 2, 1));
    EXPECT_EQ(screen->selection().quarter, 4) << "February lies in Q4 of the year that began in April 2025";
    EXPECT_EQ(screen->selection().year, 2025);
    auto* button = screen->findChild<QPushButton*>(QStringLiteral("periodButton"));
    EXPECT_TRUE(button->text().endsWith(QStringLiteral("Feb 2026")));
    EXPECT_EQ(namedChild<QTabWidget>(screen, QStringLiteral("gstTabs"))->count(), 3);
    EXPECT_EQ(namedChild<QTabWidget>(screen, QStringLiteral("gstTabs"))->tabText(2), QStringLiteral("GSTR-1 / HSN"));
    // Leaves the first tab on purpose, so that the later check for index 0 proves the switch moved
    // it back.
    namedChild<QTabWidget>(screen, QStringLiteral("gstTabs"))->setCurrentIndex(2);

    screen->switchPeriodType(GstPeriodType::quarterly);
    EXPECT_TRUE(screen->isLoading()) << "the spinner shows while the quarter loads";
    ASSERT_TRUE(settle());
    EXPECT_EQ(quarterlyCalls.load(), 1);
    EXPECT_TRUE(button->text().endsWith(QStringLiteral("Q4 2025")));
    EXPECT_EQ(namedChild<QTabWidget>(screen, QStringLiteral("gstTabs"))->count(), 2);
    EXPECT_EQ(namedChild<QTabWidget>(screen, QStringLiteral("gstTabs"))->currentIndex(), 0) << "a new kind starts on its first tab";
    EXPECT_EQ(screen->selection().month, QDate(2026, 2, 1));

    // Counts loads started rather than backend calls, so even a load that had not yet reached the
    // backend would be noticed.
    const int loads = screen->loadsStarted();
    screen->switchPeriodType(GstPeriodType::quarterly);
    EXPECT_EQ(screen->loadsStarted(), loads) << "the chip of the kind shown does nothing";
    EXPECT_FALSE(screen->isLoading());

    screen->switchPeriodType(GstPeriodType::annual);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(button->text().endsWith(QStringLiteral("2025")));
    // The annual view has three tabs like the monthly one, so the count alone would not tell them
    // apart; the titles do.
    const QStringList tabs = {namedChild<QTabWidget>(screen, QStringLiteral("gstTabs"))->tabText(0), namedChild<QTabWidget>(screen, QStringLiteral("gstTabs"))->tabText(1), namedChild<QTabWidget>(screen, QStringLiteral("gstTabs"))->tabText(2)};
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("OVERVIEW"), QStringLiteral("GSTR-9"), QStringLiteral("MONTH-WISE")}));
    screen->switchPeriodType(GstPeriodType::monthly);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(button->text().endsWith(QStringLiteral("Feb 2026"))) << "the month stayed selected";
}

TEST_F(GstReturnScreenTest, TheHeaderCountsDownToTheSelectionsDueDates) {
    open(canned());
    // These two labels are fetched once and read again after two loads, so the header has to keep
    // its label objects and only change their text.
    const auto* gstr1 = screen->findChild<QLabel*>(QStringLiteral("dueGstr1"));
    const auto* gstr3b = screen->findChild<QLabel*>(QStringLiteral("dueGstr3B"));
    // February 2026: due 11 and 20 March, seen from 10 February 10:00.
    EXPECT_EQ(gstr1->text(), QStringLiteral("GSTR-1: 28 days left"));
    EXPECT_EQ(gstr3b->text(), QStringLiteral("GSTR-3B: 37 days left"));
    EXPECT_EQ(toneOf(gstr1), tone::success.name());
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("periodBadge"))->text(), QStringLiteral("February 2026"));

    // A quarter can be picked while the monthly view is up. The wait lets any load that starts
    // finish before the kind changes, and the switch must then use Q3 of 2025 instead of the
    // opening Q4.
    screen->selectQuarter(3, 2025); // kept for the quarterly view
    ASSERT_TRUE(settle());
    screen->switchPeriodType(GstPeriodType::quarterly);
    ASSERT_TRUE(settle());
    // Q3 of 2025 is due 13 and 22 January 2026: past.
    EXPECT_EQ(gstr1->text(), QStringLiteral("GSTR-1: 28d overdue"));
    EXPECT_EQ(gstr3b->text(), QStringLiteral("GSTR-3B: 19d overdue"));
    EXPECT_EQ(toneOf(gstr3b), tone::danger.name());

    window->resize(600, 800); // the narrow layout has neither badge
    // The resize reaches the layout through events, so they must run before visibility is read.
    QApplication::processEvents();
    EXPECT_FALSE(screen->findChild<QLabel*>(QStringLiteral("periodBadge"))->isVisible());
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("dueBadge"))->isVisible());
}

TEST_F(GstReturnScreenTest, ALoadOvertakenByALaterPickIsDropped) {
    GstReturnBackend backend = canned();
    // Copied before the member is replaced, so that the wrapper calls the canned load and not
    // itself.
    const auto inner = backend.monthly;
    const std::shared_future<void> held = gate();
    backend.monthly = [inner, held](int m, int y) {
        // Only March waits. April has to be loaded while March still blocks its worker, so the two
        // loads must be able to run at the same time.
        if (m == 3) held.wait();
        return inner(m, y);
    };
    open(std::move(backend));
    screen->selectMonth(QDate(2026, 3, 15));
    screen->selectMonth(QDate(2026, 4, 2));
    // Waits for April's report itself and not merely for loading to end, as the point is which of
    // the two answers is on show.
    ASSERT_TRUE(processEventsUntil([this] { return screen->report() && screen->report()->month == 4; }));
    EXPECT_FALSE(screen->isLoading());
    // Now March finishes. waitForDone lets its worker end, and the event rounds deliver the late
    // answer to the screen; without them the checks below would pass before that answer had a
    // chance to do harm. The second round handles what the first one may have queued.
    release();
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_TRUE(screen->report());
    EXPECT_EQ(screen->report()->month, 4) << "March answered late and was not shown";
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("periodBadge"))->text(), QStringLiteral("April 2026"));
}

// A month that cannot be read must not leave the month before on show under its header: a return
// filed from those figures would be wrong. The failure is shown instead, and Retry reads the month.
TEST_F(GstReturnScreenTest, AFailedLoadShowsWhyAndNoFigureOfTheMonthBeforeUntilRetried) {
    // labelWith would not do here: the failed state may hide the tabs and leave their labels in
    // place, so the label has to be visible to count.
    const auto visibleWith = [this](const QString& exact) {
        for (const QLabel* l : screen->findChildren<QLabel*>())
            if (l->isVisible() && l->text() == exact) return true;
        return false;
    };
    const QString february = QStringLiteral("₹1,23,456.79");
    report.totalTaxableValue = 123456.79;
    open(canned());
    ASSERT_TRUE(visibleWith(february)) << "February's gross taxable is on show";
    auto* pane = screen->findChild<LoadingPane*>();
    ASSERT_TRUE(pane);

    // January is now refused by the canned backend, which throws the offline message. The screen
    // should pass that text on in both the pane and the snack bar.
    failMonth = 1;
    screen->selectMonth(QDate(2026, 1, 1));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(visibleWith(february)) << "no figure of February under January's header";
    // The old report must be gone from the screen's state as well as from view, since other code
    // reads it through report().
    EXPECT_FALSE(screen->report().has_value());
    EXPECT_EQ(pane->state(), LoadingPane::State::failed);
    EXPECT_EQ(pane->failureText(), QStringLiteral("Error loading report: ") + GstService::kOffline);
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("loadFailure"))->isVisible());
    EXPECT_FALSE(namedChild<QTabWidget>(screen, QStringLiteral("gstTabs"))->isVisible());
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("filingChecklist"))->isVisible());
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("exportBar"))->isVisible());
    EXPECT_EQ(snackText(), QStringLiteral("Error loading report: ") + GstService::kOffline);
    EXPECT_EQ(SnackBar::current(screen)->kind(), SnackBar::Kind::error);
    EXPECT_TRUE(screen->findChild<QPushButton*>(QStringLiteral("periodButton"))->text().endsWith(QStringLiteral("Jan 2026")));
    // The button names the month that was picked, whereas the badge names the report on show; with
    // no report it is a dash.
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("periodBadge"))->text(), QStringLiteral("—"));

    // The shop back online, Retry reads the month picked, not the one shown before.
    failMonth = 0;
    // A different figure from February's, so that seeing 2,000 proves a fresh read instead of the
    // old page shown again.
    report.totalTaxableValue = 2000;
    // The failed January call has already been counted, so the retry is measured from here and
    // must add exactly one.
    const int calls = monthlyCalls.load();
    QPushButton* retry = pane->retryButton();
    ASSERT_TRUE(retry->isVisible());
    retry->click();
    ASSERT_TRUE(settle());
    EXPECT_EQ(monthlyCalls.load(), calls + 1);
    ASSERT_TRUE(screen->report().has_value());
    EXPECT_EQ(screen->report()->month, 1);
    EXPECT_EQ(pane->state(), LoadingPane::State::content);
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("periodBadge"))->text(), QStringLiteral("January 2026"));
    EXPECT_TRUE(visibleWith(QStringLiteral("₹2,000.00")));
    EXPECT_FALSE(visibleWith(february));
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("exportBar"))->isVisible());
}

TEST_F(GstReturnScreenTest, WithoutThePermissionOnlyAccessDenied) {
    // Set before opening, because the screen is expected to ask for the permission before it loads
    // or builds its tabs: neither a backend call nor a tab widget may exist afterwards.
    refused.insert(QStringLiteral("financials_gst_return"));
    open(canned());
    EXPECT_TRUE(labelWith(screen, QStringLiteral("Access Denied")));
    EXPECT_TRUE(labelWith(screen, QStringLiteral("You do not have permission to view GST reports.")));
    EXPECT_EQ(monthlyCalls.load(), 0);
    EXPECT_FALSE(screen->findChild<QTabWidget*>(QStringLiteral("gstTabs")));
}

// ---- checklist and overview ----

TEST_F(GstReturnScreenTest, TheChecklistNamesEveryFailedCheck) {
    // There are four checks: shop GSTIN, state, HSN codes and B2B GSTINs. The first two cases fail
    // two checks each and so expect 2/4, and between them every check fails once. When all pass,
    // one summary line takes the place of the warnings, with B2CS as the rest of the bills: 3 - 1
    // = 2.
    struct Case {
        const char* name;
        bool gstin, state;
        int missingHsn, badB2b;
        QStringList lines;
        QString count;
    } cases[] = {
        {"no GSTIN, two bills lacking HSN", false, true, 2, 0,
         {QStringLiteral("⚠ Shop GSTIN not set in Settings"), QStringLiteral("⚠ 2 invoice(s) have missing HSN codes")},
         QStringLiteral("2/4 checks")},
        {"no state, a bad B2B GSTIN", true, false, 0, 1,
         {QStringLiteral("⚠ State/Place of Supply not configured"), QStringLiteral("⚠ 1 B2B customer(s) missing GSTIN")},
         QStringLiteral("2/4 checks")},
        {"all pass", true, true, 0, 0, {QStringLiteral("Filing ready · 3 invoices · 1 B2B · 2 B2CS")},
         QStringLiteral("4/4 checks")},
    };
    for (const Case& c : cases) {
        // Each field is written in each case, because `report` keeps its values from the case
        // before.
        report.hasGstin = c.gstin;
        report.hasState = c.state;
        report.invoicesMissingHsn = c.missingHsn;
        report.b2bMissingGstin = c.badB2b;
        report.totalInvoices = 3;
        report.b2bInvoices = 1;
        // The first case opens the screen. Later ones pick the same month again, which must start
        // a new load even though the selection is unchanged; otherwise the old checklist would be
        // read.
        if (screen) {
            screen->selectMonth(QDate(2026, 2, 1));
            ASSERT_TRUE(settle());
        } else {
            open(canned());
        }
        const auto* strip = screen->findChild<QWidget*>(QStringLiteral("filingChecklist"));
        ASSERT_TRUE(strip->isVisible()) << c.name;
        for (const QString& line : c.lines) EXPECT_TRUE(labelWith(strip, line)) << c.name << " " << line.toStdString();
        EXPECT_EQ(strip->findChild<QLabel*>(QStringLiteral("checklistCount"))->text(), c.count) << c.name;
        // Success is expected only for the case with a single line and a full count; the other two
        // want the amber tone.
        EXPECT_EQ(toneOf(strip), (c.lines.size() == 1 && c.count == QLatin1String("4/4 checks") ? tone::success : tone::warningDeep).name())
            << c.name;
    }
}

TEST_F(GstReturnScreenTest, TheBannerFollowsTheSignOfTheNetPayable) {
    // The net is output tax less input credit. 1000 - 2500 = -1500 is a credit shown as ₹1,500.00,
    // while exactly zero counts as an amount due of ₹0.00. In binary 0.1 + 0.2 comes out slightly
    // above 0.3, so the last two cases leave a tiny remainder on either side of zero, and neither
    // may turn the banner into a credit.
    struct Case {
        double output, itc;
        QString subtitle, caption, figure, colour;
    } cases[] = {
        {1000, 2500, QStringLiteral("Credit to carry forward"), QStringLiteral("TAX CREDIT POSITION"),
         QStringLiteral("₹1,500.00"), tone::success.name()},
        {800, 800, QStringLiteral("Amount due to government"), QStringLiteral("TOTAL GST LIABILITY"),
         QStringLiteral("₹0.00"), tone::danger.name()},
        // Floating-point crumbs below a paisa are no credit.
        {0.1 + 0.2, 0.3, QStringLiteral("Amount due to government"), QStringLiteral("TOTAL GST LIABILITY"),
         QStringLiteral("₹0.00"), tone::danger.name()},
        {0.3, 0.1 + 0.2, QStringLiteral("Amount due to government"), QStringLiteral("TOTAL GST LIABILITY"),
         QStringLiteral("₹0.00"), tone::danger.name()},
    };
    for (const Case& c : cases) {
        // Only CGST is filled, so the net of this one head is the net of the whole return.
        report.outputCgst = c.output;
        report.itcCgst = c.itc;
        if (screen) {
            screen->selectMonth(QDate(2026, 2, 1));
            ASSERT_TRUE(settle());
        } else {
            open(canned());
        }
        // Fetched inside the loop, after the load, so that it is the page built for this case.
        QWidget* overview = tab(0);
        EXPECT_TRUE(labelWith(overview, c.subtitle)) << c.subtitle.toStdString();
        const auto* banner = overview->findChild<QWidget*>(QStringLiteral("netPayableBanner"));
        ASSERT_TRUE(banner);
        EXPECT_EQ(toneOf(banner), c.colour);
        EXPECT_TRUE(labelWith(banner, c.caption));
        EXPECT_TRUE(labelWith(banner, c.figure)) << "the size without a sign";
    }
    // The last case nets to zero, so the advice still speaks of paying, with ₹0.00 as the sum.
    EXPECT_TRUE(labelWith(tab(0), QStringLiteral("Pay ₹0.00 via Challan PMT-06 on the GST portal before the due date.")));
    // The same credit as in the first case, now read from the stat card: the banner drops the
    // sign, the card keeps it.
    report.outputCgst = 1000;
    report.itcCgst = 2500;
    screen->selectMonth(QDate(2026, 2, 1));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(labelWith(tab(0), QStringLiteral("−₹1,500.00"))) << "the stat card keeps the sign";
}

// November carried 3,018.80 of credit; December's tax of 689.18 is paid from it, not in cash.
TEST_F(GstReturnScreenTest, TheReturnPaysTheMonthsTaxFromTheCreditCarriedIn) {
    report.outputCgst = report.outputSgst = 344.59;
    GstHeads in;
    // Heads are held in paise as whole numbers: 150940 is ₹1,509.40, and the two together make the
    // ₹3,018.80 carried in.
    in[GstHeads::cgst] = in[GstHeads::sgst] = 150940;
    // The set-off is worked from the report's own heads, so the output tax has to be filled in
    // before this line. No credit of the month itself is set, so what is used comes from the
    // carried balance.
    report.setOff = GstSetOff::work(in, report.creditHeads(), report.outputHeads());
    open(canned());
    QWidget* overview = tab(0);
    // 3,018.80 - 689.18 = 2,329.62 is left over. The month by itself would owe 689.18, so finding
    // that payment advice would mean the carried credit had been ignored.
    EXPECT_TRUE(labelWith(overview, QStringLiteral("Your ITC exceeds output tax — carry forward ₹2,329.62 to next period.")));
    EXPECT_FALSE(labelWith(overview, QStringLiteral("Pay ₹689.18 via Challan PMT-06 on the GST portal before the due date.")));
    EXPECT_TRUE(labelWith(overview, QStringLiteral("Credit to carry forward")));

    QWidget* gstr3b = tab(1);
    // Cells of a column share one object name and differ by their "head" property. A missing cell
    // yields "(none)", which equals no expected amount and so fails with a readable message.
    const auto cell = [gstr3b](const char* name, const QString& head) -> QString {
        for (QLabel* l : gstr3b->findChildren<QLabel*>(QString::fromLatin1(name)))
            if (l->property("head").toString() == head) return l->text();
        return QStringLiteral("(none)");
    };
    struct Row {
        QString head, creditIn, setOff, cash, creditOut;
    };
    // For CGST and SGST alike, 1,509.40 carried in less 344.59 set off leaves 1,164.81, and no
    // cash is due. IGST has neither tax nor credit and stays at zero across the row, and the total
    // row adds the heads up.
    for (const Row& r : {Row{QStringLiteral("CGST"), "₹1,509.40", "₹344.59", "₹0.00", "₹1,164.81"},
                         Row{QStringLiteral("SGST/UTGST"), "₹1,509.40", "₹344.59", "₹0.00", "₹1,164.81"},
                         Row{QStringLiteral("IGST"), "₹0.00", "₹0.00", "₹0.00", "₹0.00"},
                         Row{QStringLiteral("TOTAL"), "₹3,018.80", "₹689.18", "₹0.00", "₹2,329.62"}}) {
        SCOPED_TRACE(r.head.toStdString());
        EXPECT_EQ(cell("creditInCell", r.head), r.creditIn);
        EXPECT_EQ(cell("creditCell", r.head), QStringLiteral("₹0.00"));
        EXPECT_EQ(cell("setOffCell", r.head), r.setOff);
        EXPECT_EQ(cell("cashCell", r.head), r.cash);
        EXPECT_EQ(cell("creditOutCell", r.head), r.creditOut);
    }
    // Each credit pays its own head here, and the sentence names only the uses that took place, so
    // IGST does not appear in it.
    const auto* order = gstr3b->findChild<QLabel*>(QStringLiteral("setOffOrder"));
    ASSERT_TRUE(order);
    EXPECT_EQ(order->text(), QStringLiteral("Set-off: CGST credit ₹344.59 against CGST; SGST/UTGST credit ₹344.59 "
                                            "against SGST/UTGST."));
}

// ---- GSTR-3B ----

TEST_F(GstReturnScreenTest, TheGstr3BTabWarnsAndMarksCredits) {
    // CGST nets to 100 - 250 = -150, a credit; SGST to 100 - 40 = 60, to be paid; IGST to zero.
    report.outputCgst = report.outputSgst = 100;
    report.itcCgst = 250;
    report.itcSgst = 40;
    report.unregisteredBatchCount = 3;
    // These amounts must stay out of the credit: were the 90 counted, CGST would net to -240
    // instead of the -150 expected below.
    report.unregisteredItcCgstOrIgst = 90;
    report.unregisteredItcSgst = 90;
    report.unregisteredPurchaseValue = 1500;
    open(canned());
    QWidget* gstr3b = tab(1);
    EXPECT_TRUE(shows(gstr3b, QStringLiteral("All sales appear to be intra-state.")));
    EXPECT_TRUE(shows(gstr3b, QStringLiteral("3 receipt(s) from suppliers without a GSTIN give no input tax credit")));
    EXPECT_FALSE(shows(gstr3b, QStringLiteral("yourself"))) << "no tax is to be paid on goods bought";
    EXPECT_FALSE(shows(gstr3b, QStringLiteral("RCM")));
    const auto* note = gstr3b->findChild<QLabel*>(QStringLiteral("table5Note"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), QStringLiteral("3 purchase receipt(s) from suppliers without a GSTIN. Value: ₹1,500.00."));
    // Finds the net cell of one tax head. The figure and its CR or PAY tag are labels inside that
    // cell, so the checks below cannot match text from another column.
    const auto netCell = [gstr3b](const QString& head) -> QWidget* {
        for (QWidget* w : gstr3b->findChildren<QWidget*>(QStringLiteral("netCell")))
            if (w->property("head").toString() == head) return w;
        return nullptr;
    };
    QWidget* cgst = netCell(QStringLiteral("CGST"));
    ASSERT_TRUE(cgst);
    EXPECT_TRUE(labelWith(cgst, QStringLiteral("₹150.00")));
    EXPECT_EQ(toneOf(labelWith(cgst, QStringLiteral("CR"))), tone::success.name());
    QWidget* sgst = netCell(QStringLiteral("SGST/UTGST"));
    EXPECT_TRUE(labelWith(sgst, QStringLiteral("PAY")));
    QWidget* igst = netCell(QStringLiteral("IGST"));
    EXPECT_EQ(toneOf(labelWith(igst, QStringLiteral("₹0.00"))), tone::inkMuted.name());
    // One label means the figure alone, with neither CR nor PAY beside it.
    EXPECT_EQ(igst->findChildren<QLabel*>().size(), 1) << "an even head has no tag";

    // Turns the shop into one with an inter-state sale, 1000 taxed at 18 % = 180 of IGST, which
    // should remove the intra-state notice.
    report.interStateTaxable = 1000;
    report.interStateIgst = 180;
    report.outputIgst = 180;
    // With no such receipts, the whole section has to go, its heading as well as its note,
    // although the purchase value above is still filled in.
    report.unregisteredBatchCount = 0;
    screen->selectMonth(QDate(2026, 2, 1));
    ASSERT_TRUE(settle());
    // The tab is fetched again after the load, and netCell, which captured the earlier pointer, is
    // not used past this point.
    gstr3b = tab(1);
    EXPECT_FALSE(shows(gstr3b, QStringLiteral("All sales appear to be intra-state.")));
    EXPECT_FALSE(gstr3b->findChild<QLabel*>(QStringLiteral("table5Note")));
    EXPECT_FALSE(shows(gstr3b, QStringLiteral("PURCHASES FROM UNREGISTERED SUPPLIERS")));
    // More than one row may be highlighted, so the loop asks whether the inter-state row is among
    // them.
    bool interHighlighted = false;
    for (const QWidget* w : gstr3b->findChildren<QWidget*>(QStringLiteral("highlightedRow")))
        interHighlighted |= w->property("code").toString() == QLatin1String("Inter");
    EXPECT_TRUE(interHighlighted);
}

// ---- GSTR-1 / HSN ----

TEST_F(GstReturnScreenTest, TheHsnTableRunsByNetTaxableWithMissingCodesInAmber) {
    // Opened first with no HSN rows, to see the message that stands in for the table.
    open(canned());
    EXPECT_TRUE(labelWith(tab(2), QStringLiteral("No HSN data available. Ensure line items have HSN codes.")));

    // Rows are keyed by code and rate together. The tax is halved as on a bill: 2000 at 18 % gives
    // 180 for each of CGST and SGST.
    const auto add = [this](const QString& code, double rate, double taxable) {
        HsnWiseSummary& h = report.hsnSummary.findOrAdd(HsnWiseSummary::keyOf(code, rate), code, rate);
        h.taxableValue = taxable;
        h.cgst = h.sgst = taxable * rate / 200;
    };
    // Added out of order on purpose. By taxable value the table must run 2000, 500, 200, 100, 50,
    // and the row without a code keeps its place by value instead of going to the end.
    add(QStringLiteral("3004"), 12, 500);
    add(QStringLiteral("N/A"), 5, 200);
    add(QStringLiteral("3306"), 18, 2000);
    add(QStringLiteral("7113"), 3, 100);
    add(QStringLiteral("7102"), 0.25, 50);
    report.totalInvoices = 4;
    report.b2bInvoices = 1;
    screen->selectMonth(QDate(2026, 2, 1));
    ASSERT_TRUE(settle());
    QWidget* table = tab(2)->findChild<QWidget*>(QStringLiteral("hsnTable"));
    ASSERT_TRUE(table);
    QStringList codes;
    // The "hsnRow" property leaves out labels that belong to no data row, and the alignment picks
    // the code column, which is set to the left while the figures are not.
    for (const QLabel* l : table->findChildren<QLabel*>())
        if (l->property("hsnRow").isValid() && l->alignment().testFlag(Qt::AlignLeft) &&
            !l->alignment().testFlag(Qt::AlignRight))
            codes << l->text();
    EXPECT_EQ(codes, (QStringList{QStringLiteral("3306"), QStringLiteral("3004"), QStringLiteral("N/A"),
                                  QStringLiteral("7113"), QStringLiteral("7102")}));
    // Rates are written without needless zeros, yet a quarter of a percent must not be rounded
    // away.
    for (const char* rate : {"18%", "3%", "0.25%"}) EXPECT_TRUE(labelWith(table, QString::fromLatin1(rate))) << rate;
    EXPECT_TRUE(labelWith(table, QStringLiteral("2,000.00"))) << "no rupee sign in the table";
    EXPECT_EQ(toneOf(labelWith(table, QStringLiteral("N/A"))), tone::warningDeep.name());
    EXPECT_EQ(toneOf(labelWith(table, QStringLiteral("3306"))), tone::ink.name());
    EXPECT_TRUE(table->findChild<QWidget*>(QStringLiteral("missingHsnRow")));
    // The counts come in widget order: 1 B2B bill, then 4 - 1 = 3 others.
    QStringList counts;
    for (const QLabel* l : tab(2)->findChildren<QLabel*>(QStringLiteral("classCount"))) counts << l->text();
    EXPECT_EQ(counts, (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
}

// ---- annual ----

TEST_F(GstReturnScreenTest, TheMonthWiseTabRunsAprilToMarchAndTotalsTheReport) {
    for (int i = 0; i < 12; ++i) {
        // Turns a row index into a calendar month: 0 gives 4 (April), 8 gives 12, and 9 wraps
        // round to 1 (January), which already lies in 2026.
        const int m = (i + 3) % 12 + 1;
        GstReportData r(m, m >= 4 ? 2025 : 2026);
        // April has a credit but no invoice. Its row shows dashes and NO DATA, yet its 70 must
        // still reach the total.
        if (m == 4) { // a month of purchases only
            r.itcCgst = 70;
        } else if (m == 5) {
            r.totalInvoices = 2;
            r.outputCgst = 300;
            r.itcCgst = 100;
        }
        months.push_back(r);
    }
    open(canned());
    screen->switchPeriodType(GstPeriodType::annual);
    ASSERT_TRUE(settle());
    QWidget* trend = tab(2)->findChild<QWidget*>(QStringLiteral("monthTable"));
    ASSERT_TRUE(trend);
    QStringList labels;
    // Keyed by the "monthRow" property, 0 to 11 for the months and 12 for the total. Labels
    // without the property are skipped.
    QMap<int, QStringList> rows;
    for (const QLabel* l : trend->findChildren<QLabel*>()) {
        if (!l->property("monthRow").isValid()) continue;
        rows[l->property("monthRow").toInt()] << l->text();
    }
    // value(0) gives an empty string for a row that is missing, so a gap shows up in the
    // comparison below.
    for (int i = 0; i < 12; ++i) labels << rows[i].value(0);
    EXPECT_EQ(labels, (QStringList{"Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec", "Jan", "Feb", "Mar"}));
    EXPECT_EQ(rows[0], (QStringList{"Apr", "—", "—", "—", "NO DATA"}));
    EXPECT_EQ(rows[1], (QStringList{"May", "₹300.00", "₹100.00", "₹200.00", "PAYABLE"}));
    // Credit is 100 from May plus April's 70 = 170, and 300 - 170 = 130 is left to pay.
    EXPECT_EQ(rows[12], (QStringList{"TOTAL", "₹300.00", "₹170.00", "₹130.00"})) << "April's ITC still counts";
    EXPECT_TRUE(labelWith(tab(1), QStringLiteral("Annual Return — 2025")));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("periodBadge"))->text(), QStringLiteral("FY 2025"));
    // The label is built with the same countdown function, so this checks the date, 31 December of
    // the year after, and not the wording.
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("dueGstr1"))->text(),
              QStringLiteral("GSTR-1: ") + dueDaysLabel(QDate(2026, 12, 31), ctx().clock().now()));
}

// A year that reads month by month shows how far it is, and stops when cancelled: no figures shown,
// and the work stopped at its next month.
TEST_F(GstReturnScreenTest, TheYearShowsItsMonthsAsTheyAreReadAndCanBeCancelled) {
    // Atomic because the worker running the annual load writes them while the test reads them.
    std::atomic<int> monthsWorked{0};
    std::atomic<bool> stopped{false};
    GstReturnBackend backend = canned();
    const std::shared_future<void> held = gate();
    backend.annual = [&, held](int y, const GstService::CancelToken* cancel, const GstService::Progress& progress) {
        GstService::AnnualReport a;
        for (int i = 0; i < 12; ++i) {
            // The token is looked at only when a month begins, so a month already under way is
            // finished. It may be null, hence the first half of the test.
            if (cancel && *cancel) {
                stopped = true;
                throw AppException(AppErrorHandler::kCancelled);
            }
            // Comes after the look at the token: the cancel arrives while the fifth month waits
            // here, so that month is still counted and the sixth is the one that stops.
            if (i == 4) held.wait(); // four months done, then held back
            a.months.emplace_back((i + 3) % 12 + 1, y);
            ++monthsWorked;
            progress(i + 1, 12);
        }
        a.total = GstService::aggregateReports(a.months, y);
        return a;
    };
    open(backend);
    auto* bar = screen->findChild<QProgressBar*>(QStringLiteral("loadProgress"));
    auto* cancel = screen->findChild<QPushButton*>(QStringLiteral("cancelLoad"));
    ASSERT_TRUE(bar && cancel);
    // Asked relative to the parent, so that the answer is about the button's own state and not
    // about a hidden ancestor.
    EXPECT_FALSE(cancel->isVisibleTo(cancel->parentWidget())) << "a month loads without a way out: it is short";

    screen->switchPeriodType(GstPeriodType::annual);
    EXPECT_TRUE(cancel->isVisibleTo(screen));
    // The fifth month is held back, so the bar comes to rest at 4 and the checks that follow
    // cannot race with the load.
    ASSERT_TRUE(processEventsUntil([&] { return bar->value() == 4; }));
    EXPECT_EQ(bar->maximum(), 12);
    EXPECT_EQ(bar->text(), QStringLiteral("4 of 12 months"));
    EXPECT_TRUE(screen->isLoading());

    cancel->click();
    // The click can be made once only, and the load is still running at this point; it ends after
    // the gate opens.
    EXPECT_FALSE(cancel->isEnabled());
    release();
    // Cancelling ends the load like any other outcome: the thrown message goes to the snack bar,
    // no report is kept, and the empty state takes the place of the figures.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(stopped.load());
    EXPECT_EQ(monthsWorked.load(), 5) << "the month under way ends, the next is not begun";
    EXPECT_FALSE(screen->report().has_value());
    EXPECT_EQ(snackText(), AppErrorHandler::kCancelled);
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("emptyState"))->isVisibleTo(screen));

    // Picked again, the year loads whole.
    screen->selectYear(2025);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(screen->report().has_value());
    EXPECT_EQ(screen->report()->periodLabel(), QStringLiteral("FY 2025"));
}

// ---- exports ----

TEST_F(GstReturnScreenTest, TheExportBarOffersWhatTheViewAndTheUserAllow) {
    open(canned());
    EXPECT_TRUE(exportButton("exportGSTR1"));
    EXPECT_TRUE(exportButton("exportGSTR3B"));
    screen->switchPeriodType(GstPeriodType::quarterly);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(exportButton("exportGSTR1")) << "GSTR-1 is a month's";
    EXPECT_TRUE(exportButton("exportGSTR3B"));
    // Refused while the screen is open; the next load has to ask again. Back on the monthly view
    // GSTR-1 would be offered, so its absence now comes from the permission alone, which leaves
    // GSTR-3B untouched.
    refused.insert(QStringLiteral("financials_export_gst"));
    screen->switchPeriodType(GstPeriodType::monthly);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(exportButton("exportGSTR1"));
    EXPECT_TRUE(exportButton("exportGSTR3B"));
}

TEST_F(GstReturnScreenTest, TheTable5ValuesReachTheExportAsNumbers) {
    open(canned());
    auto* composition = tab(1)->findChild<QLineEdit*>(QStringLiteral("compositionInput"));
    auto* exempt = tab(1)->findChild<QLineEdit*>(QStringLiteral("exemptInput"));
    ASSERT_TRUE(composition && exempt);
    // One value that cannot be read as a number and one with a comma, to reach the export as 0 and
    // 1250.5.
    composition->setText(QStringLiteral("abc"));
    exempt->setText(QStringLiteral("1,250.50"));
    screen->selectMonth(QDate(2026, 1, 1)); // the typed values outlive a period change
    ASSERT_TRUE(settle());
    // Looked up anew, as the load may have replaced the input. The text comes back exactly as
    // typed, not as the 0 it is worth.
    EXPECT_EQ(tab(1)->findChild<QLineEdit*>(QStringLiteral("compositionInput"))->text(), QStringLiteral("abc"));
    // The button goes grey within the click itself, before the worker has answered, and its return
    // is the sign that the export is over.
    exportButton("exportGSTR3B")->click();
    EXPECT_FALSE(exportButton("exportGSTR3B")->isEnabled()) << "no second export while one runs";
    ASSERT_TRUE(processEventsUntil([this] { return exportButton("exportGSTR3B")->isEnabled(); }));
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(exported[0].first, 0.0);
    EXPECT_EQ(exported[0].second, 1250.5);
    EXPECT_EQ(snackText(), QStringLiteral("GSTR-3B saved: /docs/GSTR3B.xlsx"));
}

TEST_F(GstReturnScreenTest, TheMonthsBillsShowAndExportFromTheDatabase) {
    // B1 names a customer GSTIN whose check digit holds, so it counts as B2B; the other two have
    // none and count as B2CS.
    storeBill(QStringLiteral("B1"), QDate(2026, 2, 3), 1000, 18, kShopGstin);
    storeBill(QStringLiteral("B2"), QDate(2026, 2, 4), 500, 12);
    storeBill(QStringLiteral("B3"), QDate(2026, 2, 5), 200, 12);
    // The real backend this time: the figures come from the stored bills, and the exports pass
    // through the recording file services that SetUp installed.
    open(GstReturnBackend::of(ctx()));
    ASSERT_TRUE(screen->report()) << snackText().toStdString();
    const auto* strip = screen->findChild<QWidget*>(QStringLiteral("filingChecklist"));
    EXPECT_TRUE(labelWith(strip, QStringLiteral("Filing ready · 3 invoices · 1 B2B · 2 B2CS")));
    EXPECT_EQ(strip->findChild<QLabel*>(QStringLiteral("checklistCount"))->text(), QStringLiteral("4/4 checks"));
    EXPECT_TRUE(labelWith(tab(0), QStringLiteral("₹264.00"))) << "180 + 60 + 24 of output tax";

    exportButton("exportGSTR3B")->click();
    ASSERT_TRUE(processEventsUntil([this] { return snackText().startsWith(QStringLiteral("GSTR-3B saved: ")); }))
        << snackText().toStdString();
    // One file for one click, and the snack bar must name that very path.
    ASSERT_EQ(files->written.size(), 1u);
    const QString path = files->written[0];
    EXPECT_EQ(snackText(), QStringLiteral("GSTR-3B saved: ") + path);
    EXPECT_TRUE(QFileInfo::exists(path));
    SnackBar* bar = SnackBar::current(screen);
    ASSERT_TRUE(bar->actionButton()->isVisible());
    EXPECT_EQ(bar->actionButton()->text(), QStringLiteral("OPEN"));
    // OPEN hands the path to the file services, which only note it, so no other program is started
    // by the test.
    bar->actionButton()->click();
    EXPECT_EQ(files->opened, (std::vector<QString>{path}));

    exportButton("exportGSTR1")->click();
    ASSERT_TRUE(processEventsUntil([this] { return snackText().startsWith(QStringLiteral("GSTR-1 saved: ")); }))
        << snackText().toStdString();
    EXPECT_EQ(files->written.size(), 2u);

    // Makes the next export fail on its folder. The reason is expected word for word behind
    // "Export failed: ", and the button must not stay disabled.
    files->failFolder = QStringLiteral("The documents folder cannot be made.");
    exportButton("exportGSTR3B")->click();
    ASSERT_TRUE(processEventsUntil([this] { return snackText().startsWith(QStringLiteral("Export failed: ")); }));
    EXPECT_EQ(snackText(), QStringLiteral("Export failed: The documents folder cannot be made."));
    EXPECT_EQ(SnackBar::current(screen)->kind(), SnackBar::Kind::error);
    EXPECT_TRUE(exportButton("exportGSTR3B")->isEnabled()) << "usable again after a failure";
}

TEST_F(GstReturnScreenTest, AB2BGstinWithABadCheckDigitFailsTheLastCheck) {
    // The shop's own GSTIN with another last character, so the length and pattern still fit and
    // only the check digit is wrong. The other three checks pass, hence 3/4.
    storeBill(QStringLiteral("B1"), QDate(2026, 2, 3), 1000, 18, QStringLiteral("29ABCDE1234F1Z0"));
    open(GstReturnBackend::of(ctx()));
    ASSERT_TRUE(screen->report()) << snackText().toStdString();
    const auto* strip = screen->findChild<QWidget*>(QStringLiteral("filingChecklist"));
    EXPECT_TRUE(labelWith(strip, QStringLiteral("⚠ 1 B2B customer(s) missing GSTIN")));
    EXPECT_EQ(strip->findChild<QLabel*>(QStringLiteral("checklistCount"))->text(), QStringLiteral("3/4 checks"));
}

// ---- pickers and closing ----

TEST_F(GstReturnScreenTest, ThePickersKeepToTheirBoundsAndOnlyAConfirmLoads) {
    // The dialogs are built on their own with a callback each, so no screen is opened here.
    const QDate today(2026, 2, 10);
    int picks = 0;
    QDate picked;
    GstMonthPickerDialog months(QDate(2026, 2, 1), today, [&](QDate d) {
        ++picks;
        picked = d;
    });
    EXPECT_FALSE(months.findChild<QPushButton*>(QStringLiteral("month3"))->isEnabled()) << "no month after this one";
    EXPECT_FALSE(months.findChild<QPushButton*>(QStringLiteral("nextYear"))->isEnabled());
    auto* previous = months.findChild<QPushButton*>(QStringLiteral("previousYear"));
    // More clicks than there are years: from 2026 six steps reach 2020, and the remaining ones
    // fall on a disabled button, which ignores them.
    for (int i = 0; i < 10; ++i) previous->click();
    EXPECT_EQ(months.shownYear(), 2020) << "nothing before January 2020";
    EXPECT_FALSE(previous->isEnabled());
    // A month button reports its pick at once, as the first of that month in the year shown.
    months.findChild<QPushButton*>(QStringLiteral("month11"))->click();
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(picked, QDate(2020, 11, 1));

    int quarterPicks = 0;
    // Opens on Q4 of 2025 with 2026 as the last year allowed, so the second step forward has no
    // effect.
    QuarterPickerDialog quarters(4, 2025, 2026, [&](int, int) { ++quarterPicks; });
    auto* next = quarters.findChild<QPushButton*>(QStringLiteral("nextYear"));
    next->click();
    next->click();
    EXPECT_EQ(quarters.year(), 2026) << "not beyond the current calendar year";
    EXPECT_FALSE(next->isEnabled());
    // Eight steps back from 2026 give 2018; this picker does not share the month picker's floor of
    // 2020.
    for (int i = 0; i < 8; ++i) quarters.findChild<QPushButton*>(QStringLiteral("previousYear"))->click();
    EXPECT_EQ(quarters.year(), 2018) << "the quarter's year may go below 2020";
    // A quarter button changes the dialog's own choice only. The cancel that follows has to drop
    // it without a call to the callback.
    quarters.findChild<QPushButton*>(QStringLiteral("quarter2"))->click();
    EXPECT_EQ(quarters.quarter(), 2);
    for (QPushButton* b : quarters.findChildren<QPushButton*>())
        if (b->text() == QLatin1String("CANCEL")) b->click();
    EXPECT_EQ(quarterPicks, 0) << "a cancelled picker calls nothing back";

    int yearPicked = 0;
    YearPickerDialog years(2025, 2026, [&](int y) { yearPicked = y; });
    QStringList chips;
    // Year chips carry a "year" property, which tells them from the dialog's other buttons. They
    // run from the newest year down to 2020.
    for (QPushButton* b : years.findChildren<QPushButton*>())
        if (b->property("year").isValid()) chips << b->text();
    EXPECT_EQ(chips, (QStringList{"2026", "2025", "2024", "2023", "2022", "2021", "2020"}));
    years.findChild<QPushButton*>(QStringLiteral("year2023"))->click();
    for (QPushButton* b : years.findChildren<QPushButton*>())
        if (b->text() == QLatin1String("VIEW REPORT")) b->click();
    EXPECT_EQ(yearPicked, 2023);
}

TEST_F(GstReturnScreenTest, ALoadAnsweringAfterTheScreenClosedChangesNothing) {
    GstReturnBackend backend = canned();
    const auto inner = backend.monthly;
    const std::shared_future<void> held = gate();
    backend.monthly = [inner, held](int m, int y) {
        if (m == 3) held.wait();
        return inner(m, y);
    };
    open(std::move(backend));
    screen->selectMonth(QDate(2026, 3, 1));
    EXPECT_TRUE(screen->isLoading());
    // The screen is deleted while March is still held in the backend. The pointer is cleared with
    // it, since the fixture's helpers would otherwise reach a dead object; the window no longer
    // lists the screen as its child and will not delete it twice.
    delete screen;
    screen = nullptr;
    release();
    QThreadPool::globalInstance()->waitForDone();
    // Runs whatever the finished load queued for the screen; a load that still addressed the
    // deleted object would show itself here.
    QApplication::processEvents();
    // February's opening load is the first call and March the second, which is counted only once
    // the gate is open.
    EXPECT_GE(monthlyCalls.load(), 2) << "the load ran to its end with nobody to answer";
}

TEST_F(GstReturnScreenTest, PurchaseReturnsReadAsReversalsInTable4) {
    // 4(C) is the credit less the reversal: 200 - 90 = 110.
    report.purchaseReturnCgst = 90;
    report.itcCgst = 200;
    open(canned());
    QWidget* gstr3b = tab(1);
    EXPECT_TRUE(labelWith(gstr3b, QStringLiteral("−₹90.00"))) << "a reversal carries its minus before the rupee";
    EXPECT_TRUE(labelWith(gstr3b, QStringLiteral("₹110.00"))) << "4(C) nets the reversal";
    // The reversal has the plain warning tone, not the deeper one that the checklist uses.
    EXPECT_EQ(toneOf(labelWith(gstr3b, QStringLiteral("−₹90.00"))), tone::warning.name());
}

TEST_F(GstReturnScreenTest, TheDemoShopsBillsShowAsThisMonthsFiguresAndExport) {
    bool seeded = false;
    onWorker([&] {
        seeded = DemoShopSeeder(ctx()).seedIfEmpty();
        // Waits until the journal postings that follow from the seeded bills are done, so that
        // they do not overlap with the screen's load.
        ctx().books().journalBridge().waitForPostings();
    });
    // True means that the seeder did its work: the vendor row stored in SetUp must not make the
    // shop count as already filled.
    ASSERT_TRUE(seeded);
    open(GstReturnBackend::of(ctx()));
    ASSERT_TRUE(screen->report()) << snackText().toStdString();
    EXPECT_EQ(screen->report()->totalInvoices, 3) << "the demo's three bills fall in this month";
    EXPECT_GT(screen->report()->totalTaxableValue, 0);
    exportButton("exportGSTR3B")->click();
    ASSERT_TRUE(processEventsUntil([this] { return snackText().startsWith(QStringLiteral("GSTR-3B saved: ")); }))
        << snackText().toStdString();
    ASSERT_EQ(files->written.size(), 1u);
    // The folder and the name's prefix are checked apart, since the rest of the name is left open
    // here.
    EXPECT_TRUE(files->written[0].startsWith(files->folder)) << "in the documents folder";
    EXPECT_TRUE(QFileInfo(files->written[0]).fileName().startsWith(QStringLiteral("GSTR3B_")));
}

TEST_F(GstReturnScreenTest, AnExportWithoutAPathShowsNothingAndFreesItsButton) {
    GstReturnBackend backend = canned();
    // An empty path stands for an export that ended without a file and without an error, so
    // neither a success nor a failure message may appear.
    backend.exportGstr1 = [](int, int) { return QString(); };
    open(std::move(backend));
    exportButton("exportGSTR1")->click();
    EXPECT_FALSE(exportButton("exportGSTR1")->isEnabled());
    // Read while GSTR-1 is still running, so each export must keep its own busy state.
    EXPECT_TRUE(exportButton("exportGSTR3B")->isEnabled()) << "the two exports run apart";
    ASSERT_TRUE(processEventsUntil([this] { return exportButton("exportGSTR1")->isEnabled(); }));
    EXPECT_EQ(snackText(), QString());
}
