// The month's payroll on screen: the steps offered by status and key, one step at a time, the
// calculation's snack and zero-attendance warning, the table and the cards by window width, a
// failed load, the month bar and the export tables.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "database/daos/misc_dao.h"
#include "database/daos/payroll_dao.h"
#include "database/daos/vendor_dao.h"
#include "database/mappers/attendance_record_mapper.h"
#include "database/mappers/bank_account_mapper.h"
#include "database/mappers/salary_structure_mapper.h"
#include "providers/books_services.h"
#include "screens/staff/pay_slip_screen.h"
#include "screens/staff/payroll_run_screen.h"
#include "screens/staff/staff_screen_fixture.h"
#include "screens/staff/staff_texts.h"
#include "services/books/accounting_service.h"
#include "services/staff/payroll_service.h"
#include "services/staff/staff_service.h"
#include "support/named_child.h"
#include "support/sweep.h"

namespace staff_screens {
namespace {

// Each test writes staff, salary structures and March 2025 attendance through the DAOs, pushes a
// PayrollRunScreen on the router and drives it by its own methods. The answers its dialogs would
// give come from fixture fields, which a test may change between steps. Calculating, finalizing
// and disbursing finish on the event loop, so a wait helper has to run after each before its
// outcome is asserted. Outcomes are checked on the screen, and in several tests also against the
// run the payroll service has stored, because the two can differ when the run changes elsewhere.
const QString kMarch = QStringLiteral("2025-03");
// The tests pass this id to the service without reading it back from a calculated run, so it must
// stay equal to the id the service gives the March run of this shop.
const QString kRunId = QStringLiteral("V1-PR-2025-03");

class PayrollRunScreenTest : public StaffScreenTest {
protected:
    void SetUp() override {
        StaffScreenTest::SetUp();
        // A subclass that starts without a database stops here, because the seeding and the bank
        // account below both need an open one.
        if (!startsOpen()) return;
        ctx().books().accounting().seedDefaultAccounts();
        // The shop's bank pays its wages: its books hold no cash.
        db().vendorDao().upsertBankAccount(BankAccountMapper::toCompanion(BankAccount::create(
            {.accountId = QStringLiteral("ACC-SBI"), .bankName = QStringLiteral("State Bank"),
             .accountNumber = QStringLiteral("30012345678"), .vendorId = kVendor},
            kNow)));
    }

    PayrollService& payroll() { return ctx().staff().payroll(); }

    // A member paid 26,000 a month over 26 days, present on `days` days and half of one more when
    // `half`.
    Staff paid(const QString& id, const QString& name, int days, bool half = false, bool withStructure = true) {
        Staff s = member(id, name);
        // Without a structure the member still counts among the staff read for a calculation but
        // gets no pay slip, which the calculation test relies on.
        if (withStructure) {
            SalaryStructure st(kNow);
            st.structureId = QStringLiteral("SS-") + id;
            st.vendorId = kVendor;
            st.staffId = id;
            st.grossMonthly = 26000;
            db().payrollDao().upsertSalaryStructure(SalaryStructureMapper::toCompanion(st));
        }
        // The half day is the one after the last full day: with days = 20 and half set, d runs
        // from 1 to 21, days 1 to 20 are PRESENT and day 21 is HALF_DAY, giving 20.5 days. The
        // total must stay within March's 31 days, or the date is invalid.
        for (int d = 1; d <= days + (half ? 1 : 0); ++d) {
            const QDateTime day(QDate(2025, 3, d), QTime(0, 0));
            // Attendance is keyed by the member's effective user id, not the staff id, and the
            // record's id and its userId field have to use the same one.
            AttendanceRecord r = AttendanceRecord::create(
                {.recordId = AttendanceRecord::makeId(kVendor, day, s.effectiveUserId()),
                 .userId = s.effectiveUserId(),
                 .vendorId = kVendor,
                 .date = day,
                 .status = d > days ? QStringLiteral("HALF_DAY") : QStringLiteral("PRESENT")},
                kNow);
            db().miscDao().upsertAttendanceRecord(AttendanceRecordMapper::toCompanion(r));
        }
        return s;
    }
    // March calculated by the administrator, then moved on to `status`.
    void storedRun(const QString& status) {
        // Anil's full month earns 26,000 and Bina's 20.5 days earn 20,500, so the run's gross is
        // 46,500. The export, card and status tests depend on these figures and on Anil coming
        // before Bina.
        const std::vector<Staff> staff = {paid(QStringLiteral("S1"), QStringLiteral("Anil"), 26),
                                          paid(QStringLiteral("S2"), QStringLiteral("Bina"), 20, true)};
        payroll().calculatePayrollRun(kMarch, payroll().calculatePresentDaysMap(kMarch, staff), staff);
        // A disbursed run passes through finalizing first, since the service disburses only a
        // finalized run. Both steps are skipped for "draft".
        if (status != QLatin1String("draft")) payroll().finalizeRun(kRunId);
        if (status == QLatin1String("disbursed")) payroll().markDisbursed(kRunId, {.bankAccountId = QStringLiteral("ACC-SBI")});
    }
    PayrollRunScreen* open() {
        auto* s = push(new PayrollRunScreen(ctx()));
        // The lambda reads confirmAnswer when the question is put, not when it is installed, so a
        // test can change its mind after open(). The title is recorded even when the answer is no.
        s->setConfirm([this](QWidget*, const ConfirmationDialog::Options& o) {
            asked << o.title;
            return confirmAnswer;
        });
        // An empty payment stands for a dialog left without a choice. What the screen offered is
        // kept so a test can check the banks and the net pay.
        s->setChoosePayment([this](QWidget*, const PayrollRunScreen::PaymentChoice& c) {
            offered = c;
            return payment;
        });
        // The first load is waited for here, so callers start from a settled screen. A load that
        // does not settle marks the test failed but still returns the screen.
        EXPECT_TRUE(settle(s));
        return s;
    }
    static bool calculated(PayrollRunScreen* s) { return processEventsUntil([&] { return !s->isCalculating(); }); }
    // Finalizing and disbursing raise isBusy, while a calculation raises only isCalculating, so
    // this wait is of no use after calculate().
    static bool stepped(PayrollRunScreen* s) { return processEventsUntil([&] { return !s->isBusy(); }); }

    // Titles pile up over the whole test, so tests compare the last one, or the count before and
    // after a step.
    QStringList asked;
    bool confirmAnswer = true;
    // What the disbursal is answered, and what it offered.
    std::optional<PayrollService::Payment> payment = PayrollService::Payment{.bankAccountId = QStringLiteral("ACC-SBI")};
    // Stays empty until the screen first asks where to pay from.
    std::optional<PayrollRunScreen::PaymentChoice> offered;
};

TEST_F(PayrollRunScreenTest, TheTitleBarSweepsBetweenTwoTones) {
    PayrollRunScreen* s = open();
    ASSERT_TRUE(s);
    const QFrame* bar = s->findChild<QFrame*>(QStringLiteral("payrollTitleBar"));
    ASSERT_TRUE(bar);
    const auto [from, to] = sweepEnds(bar->styleSheet());
    // An empty first tone would differ from any real second one and let the comparison below pass,
    // so it is ruled out first.
    ASSERT_FALSE(from.isEmpty());
    EXPECT_NE(from, to);
}

TEST_F(PayrollRunScreenTest, TheStepsOnOfferFollowTheRunsStatusAndTheUsersKeys) {
    struct Case {
        const char* status; // "" for no run
        QStringList keys;   // a manager's; empty for the administrator
        QStringList shown;
    };
    const QStringList run{"payroll_view", "payroll_run"};
    const QStringList disburse{"payroll_view", "payroll_disburse"};
    // The order matters: all cases share one database and the run only moves forward, from none to
    // draft, finalized and disbursed. A new case belongs beside the others of its status.
    const Case cases[] = {
        {"", run, {"Calculate Payroll"}},
        {"", disburse, {}},
        {"draft", run, {"Calculate Payroll", "Finalize"}},
        {"draft", disburse, {}},
        {"finalized", run, {}},
        {"finalized", disburse, {"Mark Disbursed"}},
        {"disbursed", {}, {}},
    };
    QString stored;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " " + c.keys.join(u',').toStdString());
        // The previous pass may have left a manager signed in, so the administrator comes back
        // before the run is created or moved on.
        signInAdmin();
        // An empty status is false here, so the first two cases run with nothing stored. When a
        // case repeats the stored status no branch is taken and the run is left as it is.
        if (stored.isEmpty() && *c.status) {
            storedRun(QString::fromLatin1(c.status));
            stored = QString::fromLatin1(c.status);
        } else if (stored == QLatin1String("draft") && QLatin1String(c.status) == QLatin1String("finalized")) {
            payroll().finalizeRun(kRunId);
            stored = QStringLiteral("finalized");
        } else if (stored == QLatin1String("finalized") && QLatin1String(c.status) == QLatin1String("disbursed")) {
            payroll().markDisbursed(kRunId, {.bankAccountId = QStringLiteral("ACC-SBI")});
            stored = QStringLiteral("disbursed");
        }
        if (c.keys.isEmpty())
            signInAdmin();
        else
            signIn(QStringLiteral("M"), QStringLiteral("manager"), c.keys);
        PayrollRunScreen* s = open();
        EXPECT_EQ(actionTexts(s), c.shown);
        EXPECT_EQ(hasSummary(s), *c.status != '\0');
        if (!*c.status) {
            EXPECT_EQ(s->bodyState(), QStringLiteral("empty"));
            // With no run the empty body has its own calculate button, which follows the same key
            // as the action bar: visible for payroll_run, hidden for payroll_disburse.
            EXPECT_EQ(!namedChild<QPushButton>(s, QStringLiteral("emptyCalculate"))->isHidden(),
                      c.keys.contains(QStringLiteral("payroll_run")));
            EXPECT_FALSE(namedChild<QPushButton>(s, QStringLiteral("exportExcel"))->isEnabled());
        }
        // The screen is removed so that the next pass builds a new one under its own sign-in.
        router->maybePop();
    }
}

TEST_F(PayrollRunScreenTest, ACalculationCountsTheStaffReadWarnsOfZeroAttendanceAndShowsTheSlips) {
    paid(QStringLiteral("S1"), QStringLiteral("Anil"), 0);
    paid(QStringLiteral("S2"), QStringLiteral("Bina"), 0);
    paid(QStringLiteral("S3"), QStringLiteral("Chitra"), 20, true);
    paid(QStringLiteral("S4"), QStringLiteral("Dev"), 26, false, false); // no structure
    PayrollRunScreen* s = open();
    confirmAnswer = false;
    s->calculate();
    // The question is put within calculate() itself, so the refusal can be checked at once without
    // running the event loop: no calculation starts and no run is stored.
    EXPECT_EQ(asked, QStringList{QStringLiteral("Run Payroll for March 2025?")});
    EXPECT_FALSE(s->isCalculating());
    EXPECT_FALSE(payroll().getPayrollRunByMonth(kMarch));

    confirmAnswer = true;
    s->calculate();
    ASSERT_TRUE(calculated(s));
    EXPECT_EQ(snack(), QStringLiteral("Payroll calculated for 4 staff ✓"));
    // The snack counts the four staff read, while the summary counts the slips: Dev has no salary
    // structure and so gets none.
    EXPECT_EQ(summaryText(s, QStringLiteral("Staff")), QStringLiteral("3"));
    EXPECT_TRUE(summaryText(s, QStringLiteral("status")).endsWith(QStringLiteral("Draft")));
    ASSERT_EQ(s->bodyState(), QStringLiteral("table"));
    EXPECT_EQ(tableText(s, 0, 1), QStringLiteral("Anil"));
    EXPECT_EQ(tableText(s, 2, 3), QStringLiteral("20.5"));
    EXPECT_EQ(tableText(s, 2, 8), QStringLiteral("PENDING"));
    EXPECT_EQ(tableText(s, 2, 5), QStringLiteral("₹20,500.00")); // 26,000 × 20.5 / 26

    // The warning stays open after the calculation ends and does not block it, so it can be read
    // here as a child of the screen. It names only the two members with no attendance at all.
    auto* warning = s->findChild<QDialog*>(QStringLiteral("zeroAttendance"));
    ASSERT_NE(warning, nullptr);
    const QString text = warning->findChild<QLabel*>(QStringLiteral("zeroText"))->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("2 staff have no recorded attendance"))) << text.toStdString();
    QStringList lines;
    for (const QLabel* l : warning->findChildren<QLabel*>(QStringLiteral("zeroLine"))) lines << l->text();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("•  Anil  (EMP-S1)"), QStringLiteral("•  Bina  (EMP-S2)")}));

    // A row opens its pay slip.
    warning->accept();
    // The index is the slip's row in the table, so 2 is Chitra, the third member.
    s->openSlip(2);
    auto* slip = qobject_cast<PaySlipScreen*>(router->currentScreen());
    ASSERT_NE(slip, nullptr);
    EXPECT_EQ(slip->slip().slipId, QStringLiteral("V1-PS-S3-2025-03"));
}

// A member who joined before the year's first slip here, with nothing entered of the pay before it,
// is named until that pay is entered.
TEST_F(PayrollRunScreenTest, TheScreenNamesAMemberWhosePayBeforeTheFirstSlipIsNotEntered) {
    // The member is stored once by paid() and again after the joining date is changed. Both writes
    // must come before open(), as the first load already works out the notes.
    Staff early = paid(QStringLiteral("S1"), QStringLiteral("Arjun Verma"), 26);
    early.joiningDate = QDateTime(QDate(2024, 4, 1), QTime(0, 0));
    db().staffDao().upsertStaff(StaffMapper::toCompanion(early));
    paid(QStringLiteral("S2"), QStringLiteral("Bina"), 26); // joined this month: nothing to say
    PayrollRunScreen* s = open();
    const QStringList expected = {QStringLiteral("Arjun Verma joined on 1 Apr 2024; his pay before March 2025 is not "
                                                 "entered, so the year's tax is worked on March alone")};
    // The note appears without any calculation, and is waited for separately because open()
    // returning does not promise that the notes are filled.
    ASSERT_TRUE(processEventsUntil([&] { return !s->notes().isEmpty(); }));
    EXPECT_EQ(s->notes(), expected);

    // The entry covers the eleven months from April 2024 to February 2025, everything between
    // joining and the first slip in March, at 30,000 a month: 330,000.
    PriorPay before;
    before.from = QDate(2024, 4, 1);
    before.to = QDate(2025, 2, 1);
    before.state = early.state;
    before.gross = 330000;
    // The tax year is named by the year it starts in, so March 2025 still belongs to 2024. Filed
    // under 2025, the entry would not cover the gap.
    ctx().staff().staff().setPriorPay(early.staffId, 2024, {before});
    s->calculate();
    ASSERT_TRUE(calculated(s));
    EXPECT_TRUE(s->notes().isEmpty());
}

TEST_F(PayrollRunScreenTest, TheScreenSaysWhatTheTablesCouldNotWorkOut) {
    // Two different gaps are set up: a state the tax tables do not have, and a state whose
    // professional tax depends on gender for a member with none recorded. The third member raises
    // no note.
    Staff manipur = paid(QStringLiteral("S1"), QStringLiteral("Anil"), 26);
    manipur.state = QStringLiteral("Manipur");
    Staff mumbai = paid(QStringLiteral("S2"), QStringLiteral("Bina"), 26);
    mumbai.state = QStringLiteral("Maharashtra");
    for (const Staff& s : {manipur, mumbai}) db().staffDao().upsertStaff(StaffMapper::toCompanion(s));
    paid(QStringLiteral("S3"), QStringLiteral("Chitra"), 26); // Karnataka: nothing to say
    PayrollRunScreen* s = open();
    ASSERT_TRUE(processEventsUntil([&] { return !s->notes().isEmpty(); }));
    const QStringList expected = {
        QStringLiteral("Professional tax for Manipur is not in this version's tables"),
        QStringLiteral("Professional tax is charged as for a man where no gender is recorded: Bina")};
    EXPECT_EQ(s->notes(), expected);
    s->calculate();
    ASSERT_TRUE(calculated(s));
    // Calculating must neither drop the notes shown on load nor add them a second time.
    EXPECT_EQ(s->notes(), expected);
    const QLabel* shown = s->findChild<QLabel*>(QStringLiteral("payrollNotes"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), expected.join(u'\n'));
    const auto slips = payroll().getPaySlipsByRun(kRunId);
    ASSERT_EQ(slips.size(), 3u);
    for (const PaySlip& slip : slips)
        if (slip.staffId == QLatin1String("S1")) {
            // A state without a table does not stop the slip; it is made with no professional tax,
            // and the note tells the user so.
            EXPECT_EQ(slip.professionalTax, 0);
        }
}

TEST_F(PayrollRunScreenTest, FinalizingAndDisbursingMoveTheRunOnAndTheirFailuresSaySo) {
    storedRun(QStringLiteral("draft"));
    PayrollRunScreen* s = open();
    // Finalized on another counter meanwhile: the screen still offers a calculation.
    payroll().finalizeRun(kRunId);
    // The screen still holds its draft copy, so it offers the step and the service refuses it. The
    // failure leaves that copy alone, and the badge therefore still reads Draft.
    s->calculate();
    ASSERT_TRUE(calculated(s));
    EXPECT_EQ(snack(), QStringLiteral("Calculation failed: Payroll for 2025-03 is already finalized."));
    EXPECT_TRUE(summaryText(s, QStringLiteral("status")).endsWith(QStringLiteral("Draft")));

    // The stored run is already finalized, yet finalizing it again counts as success and brings
    // the screen's copy up to date.
    s->finalize();
    ASSERT_TRUE(stepped(s));
    EXPECT_EQ(asked.last(), QStringLiteral("Finalize Payroll?"));
    EXPECT_EQ(snack(), QStringLiteral("Payroll finalized ✓"));
    EXPECT_EQ(s->run()->status, QStringLiteral("finalized"));
    EXPECT_EQ(actionTexts(s), QStringList{QStringLiteral("Mark Disbursed")});

    // From cash in hand, which the books say holds nothing: refused, the run as it was.
    payment = PayrollService::Payment{};
    s->disburse();
    ASSERT_TRUE(stepped(s));
    ASSERT_TRUE(offered);
    ASSERT_EQ(offered->banks.size(), 1u);
    EXPECT_EQ(offered->banks[0].accountId, QStringLiteral("ACC-SBI"));
    EXPECT_DOUBLE_EQ(offered->netPay, s->run()->totalNetPay);
    EXPECT_EQ(snack(), QStringLiteral("Error: Cash in hand holds ₹0.00: pay the rest from a bank account."));
    EXPECT_EQ(s->run()->status, QStringLiteral("finalized"));
    // Asked where from and left there: nothing more is asked or done.
    payment.reset();
    // The count shows the order of the two questions: where to pay from comes first, and without
    // an answer the confirmation is never put.
    const int asks = int(asked.size());
    s->disburse();
    ASSERT_TRUE(stepped(s));
    EXPECT_EQ(int(asked.size()), asks);
    EXPECT_EQ(payroll().getPayrollRunByMonth(kMarch)->status, QStringLiteral("finalized"));

    payment = PayrollService::Payment{.bankAccountId = QStringLiteral("ACC-SBI")};
    s->disburse();
    ASSERT_TRUE(stepped(s));
    EXPECT_EQ(asked.last(), QStringLiteral("Mark as Disbursed?"));
    EXPECT_EQ(snack(), QStringLiteral("Wages disbursed ✓"));
    EXPECT_EQ(payroll().getPayrollRunByMonth(kMarch)->paidFromBankAccountId, QStringLiteral("ACC-SBI"));
    EXPECT_TRUE(actionTexts(s).isEmpty());
    EXPECT_TRUE(summaryText(s, QStringLiteral("status")).endsWith(QStringLiteral("Disbursed")));
    EXPECT_EQ(tableText(s, 0, 8), QStringLiteral("PAID"));
    EXPECT_EQ(tableText(s, 1, 8), QStringLiteral("PAID"));
    // The status is drawn once, by its badge, with no item text under it.
    auto* table = s->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    // The badge supplies the text that tableText reads, so the cell's item must be missing or
    // empty, or the status would be painted twice.
    for (int row : {0, 1}) EXPECT_TRUE(!table->item(row, 8) || table->item(row, 8)->text().isEmpty()) << row;

    // Disbursed elsewhere while this screen still shows it finalized.
    router->maybePop();
    signInAdmin();
    PayrollRunScreen* again = open();
    ASSERT_EQ(again->run()->status, QStringLiteral("disbursed"));
    // Plain SQL is used because the service does not take a disbursed run back. The screen has to
    // load and settle while the row says finalized, and only then is the row restored, leaving the
    // screen out of date.
    db().connection().execute(QStringLiteral("UPDATE \"payroll_runs\" SET \"status\" = 'finalized'"), {});
    again->load();
    ASSERT_TRUE(settle(again));
    db().connection().execute(QStringLiteral("UPDATE \"payroll_runs\" SET \"status\" = 'disbursed'"), {});
    again->disburse();
    ASSERT_TRUE(stepped(again));
    EXPECT_EQ(snack(), QStringLiteral("Error: ") + PayrollService::kOnlyFinalized);
    // The refusal does not reload the run, so the screen keeps the status it had.
    EXPECT_EQ(again->run()->status, QStringLiteral("finalized"));
}

// The pay-from dialog as a user meets it: the shop's bank first, cash in hand last, the part in
// cash asked only with a bank.
TEST_F(PayrollRunScreenTest, ThePayFromDialogOffersTheBankFirstAndSplitsOnlyWithIt) {
    // The account is built in memory only, because askPayment works on the banks passed to it and
    // the dialog needs no stored one.
    BankAccount bank(kNow);
    bank.accountId = QStringLiteral("ACC-SBI");
    bank.bankName = QStringLiteral("State Bank");
    bank.accountNumber = QStringLiteral("30012345678");
    struct Case {
        const char* name;
        std::vector<BankAccount> banks;
        // The index of the entry to choose in the pay-from list: with one bank, 0 is the bank and
        // 1 is cash; without a bank, 0 is cash.
        int pick;
        QString cash;
        QStringList offered;
        std::optional<QString> bankAccountId;
        double fromCash;
    };
    // The label shows only the last four digits of the account number, so 30012345678 becomes
    // ••5678.
    const Case cases[] = {
        {"a bank and part in cash", {bank}, 0, QStringLiteral("250.50"),
         {QStringLiteral("State Bank ••5678"), QStringLiteral("Cash in Hand")}, QStringLiteral("ACC-SBI"), 250.50},
        {"cash in hand", {bank}, 1, QString(), {QStringLiteral("State Bank ••5678"), QStringLiteral("Cash in Hand")},
         std::nullopt, 0},
        {"a shop without a bank", {}, 0, QString(), {QStringLiteral("Cash in Hand")}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList offered;
        bool splitShown = false;
        // askPayment does not return until its dialog is closed, so the answers must come from a
        // timer started beforehand that fires inside the dialog's own event loop.
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // The timer may fire before the dialog is up; it then leaves everything alone and
            // tries again at the next tick.
            if (!dialog || dialog->objectName() != QLatin1String("payFromDialog")) return;
            poll->stop();
            // The timer is still in its own signal here, so it is deleted later rather than at
            // once.
            poll->deleteLater();
            auto* from = dialog->findChild<QComboBox*>(QStringLiteral("payFrom"));
            for (int i = 0; i < from->count(); ++i) offered << from->itemText(i);
            from->setCurrentIndex(c.pick);
            auto* cash = dialog->findChild<QLineEdit*>(QStringLiteral("cashPart"));
            // Read after the choice is made, since picking cash hides the field and picking a bank
            // shows it.
            splitShown = !cash->isHidden();
            if (!c.cash.isEmpty()) cash->setText(c.cash);
            dialog->accept();
        });
        poll->start(10);
        const auto payment = PayrollRunScreen::askPayment(nullptr, {1000, c.banks});
        ASSERT_TRUE(payment);
        EXPECT_EQ(offered, c.offered);
        // The part in cash is asked exactly when a bank was picked; paying all from cash leaves
        // nothing to split.
        EXPECT_EQ(splitShown, c.bankAccountId.has_value());
        EXPECT_EQ(payment->bankAccountId, c.bankAccountId);
        EXPECT_DOUBLE_EQ(payment->fromCash, c.fromCash);
    }
}

TEST_F(PayrollRunScreenTest, OneStepRunsAtATime) {
    storedRun(QStringLiteral("draft"));
    PayrollRunScreen* s = open();
    s->calculate();
    // calculate() returns with the work still pending, and no events may be processed between here
    // and the wait below, or the calculation could finish before the other steps are tried.
    ASSERT_TRUE(s->isCalculating());
    EXPECT_EQ(actionButton(s, QStringLiteral("Calculating…")) != nullptr, true);
    EXPECT_FALSE(actionButton(s, QStringLiteral("Calculating…"))->isEnabled());
    EXPECT_FALSE(actionButton(s, QStringLiteral("Finalize"))->isEnabled());
    // Taken after the first calculation's own question, so an equal count later means that neither
    // finalize() nor the second calculate() got as far as asking.
    const int asks = int(asked.size());
    s->finalize();
    s->calculate();
    EXPECT_EQ(int(asked.size()), asks);
    EXPECT_FALSE(s->isBusy());
    ASSERT_TRUE(calculated(s));
    EXPECT_TRUE(actionButton(s, QStringLiteral("Finalize"))->isEnabled());
    EXPECT_EQ(payroll().getPayrollRunByMonth(kMarch)->status, QStringLiteral("draft"));
}

TEST_F(PayrollRunScreenTest, SlipsShowAsCardsBelowAThousandPixelsAndAsATableFromIt) {
    storedRun(QStringLiteral("draft"));
    PayrollRunScreen* s = open();
    // 999 and 1000 sit on either side of the limit: the table needs at least 1000 pixels of window
    // width.
    window->resize(999, 800);
    ASSERT_TRUE(processEventsUntil([&] { return s->bodyState() == QStringLiteral("cards"); }));
    ASSERT_EQ(s->cardCount(), 2);
    // Cards are indexed from 0 but numbered from 1 on screen, so card 1 shows "2".
    EXPECT_EQ(slipText(s, 1, QStringLiteral("position")), QStringLiteral("2"));
    EXPECT_EQ(slipText(s, 1, QStringLiteral("meta")), QStringLiteral("EMP-S2  ·  Helper"));
    EXPECT_EQ(slipText(s, 1, QStringLiteral("Present")), QStringLiteral("20.5d"));
    // The loss of pay is what is left of the 26 working days: 26 − 20.5 = 5.5.
    EXPECT_EQ(slipText(s, 1, QStringLiteral("LOP")), QStringLiteral("5.5d"));
    EXPECT_EQ(slipText(s, 0, QStringLiteral("status")), QStringLiteral("PENDING"));
    window->resize(1000, 800);
    EXPECT_TRUE(processEventsUntil([&] { return s->bodyState() == QStringLiteral("table"); }));
}

TEST_F(PayrollRunScreenTest, TheMonthBarStopsAtTheCurrentMonth) {
    PayrollRunScreen* s = open();
    EXPECT_EQ(s->monthKey(), kMarch);
    EXPECT_FALSE(namedChild<QPushButton>(s, QStringLiteral("nextMonth"))->isEnabled());
    EXPECT_TRUE(namedChild<QPushButton>(s, QStringLiteral("previousMonth"))->isEnabled());
    s->previousMonth();
    ASSERT_TRUE(settle(s));
    EXPECT_EQ(s->monthTitle(), QStringLiteral("February 2025"));
    EXPECT_TRUE(namedChild<QPushButton>(s, QStringLiteral("nextMonth"))->isEnabled());
    // Eleven months back from 31 December 2024 is 31 January 2024. Only the month of the date
    // counts, so the key is 2024-01.
    s->selectMonth(QDate(2024, 12, 31).addMonths(-11));
    EXPECT_EQ(s->monthKey(), QStringLiteral("2024-01"));
    // A later month is brought back to the current one instead of being ignored: the screen stood
    // at January 2024 and moves to March 2025.
    s->selectMonth(QDate(2026, 6, 1));
    EXPECT_EQ(s->monthKey(), kMarch);
    s->nextMonth();
    EXPECT_EQ(s->monthKey(), kMarch);
}

TEST_F(PayrollRunScreenTest, TheExportsCarryTheMonthsSlipsAndTotals) {
    storedRun(QStringLiteral("draft"));
    PayrollRunScreen* s = open();
    EXPECT_TRUE(namedChild<QPushButton>(s, QStringLiteral("exportExcel"))->isEnabled());
    EXPECT_EQ(s->excelTitle(), QStringLiteral("Payroll March 2025"));
    EXPECT_EQ(s->pdfTitle(), QStringLiteral("Payroll Register — March 2025"));
    EXPECT_EQ(s->pdfSubtitle(), QStringLiteral("Status: DRAFT  |  Staff: 2"));
    const auto rows = s->excelRows();
    ASSERT_EQ(rows.size(), 2u);
    // Spreadsheet cells keep their types, text, whole number or decimal, and std::get throws if a
    // column changes type. The status stays in its stored lower case here, while the PDF rows
    // below hold ready-made text in capitals.
    EXPECT_EQ(std::get<QString>(rows[1][1]), QStringLiteral("Bina"));
    EXPECT_EQ(std::get<qint64>(rows[1][3]), 26);
    EXPECT_DOUBLE_EQ(std::get<double>(rows[1][4]), 20.5);
    EXPECT_EQ(std::get<QString>(rows[1][9]), QStringLiteral("pending"));
    const auto pdf = s->pdfRows();
    ASSERT_EQ(pdf.size(), 2u);
    EXPECT_EQ(pdf[1][3], QStringLiteral("20.5"));
    EXPECT_EQ(pdf[1][5], QStringLiteral("₹20,500.00"));
    EXPECT_EQ(pdf[1][8], QStringLiteral("PENDING"));
    // The gross is written out as 26,000 + 20,500, but deductions and net pay are taken from the
    // stored run, so a change in the tax figures does not break this test.
    const PayrollRun run = *payroll().getPayrollRunByMonth(kMarch);
    EXPECT_EQ(s->pdfFooter(), QStringLiteral("Total Gross: ₹46,500.00  | Total Net Pay: ") +
                                  staff_texts::money(run.totalNetPay) + QStringLiteral("  | Staff Count: 2"));
    EXPECT_EQ(s->excelSummary(), QStringLiteral("Total Gross: ₹46,500.00  |  Total Deductions: ") +
                                     staff_texts::money(run.totalDeductions) + QStringLiteral("  |  Total Net Pay: ") +
                                     staff_texts::money(run.totalNetPay));
}

TEST_F(PayrollRunScreenTest, TheRouteOpensTheMonthWithABackButton) {
    router->push(QStringLiteral("/payroll"));
    auto* s = qobject_cast<PayrollRunScreen*>(router->currentScreen());
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(settle(s));
    EXPECT_EQ(s->bodyState(), QStringLiteral("empty"));
    auto* back = namedChild<QPushButton>(s, QStringLiteral("back"));
    EXPECT_FALSE(back->isHidden());
    back->click();
    // Depth 1 means that only the page beneath the payroll screen is left.
    EXPECT_EQ(router->depth(), 1);
}

// Runs the same screen with no database open at the start, so the inherited set-up stops before
// seeding and the first load fails. The test then opens the shop itself, and retry has to recover
// on the same screen without a new one being pushed.
class PayrollRunWithoutDatabaseTest : public PayrollRunScreenTest {
protected:
    bool startsOpen() const override { return false; }
};

TEST_F(PayrollRunWithoutDatabaseTest, AFailedLoadShowsItsTextAndRetryLoadsAgain) {
    PayrollRunScreen* s = open();
    EXPECT_EQ(s->bodyState(), QStringLiteral("error"));
    EXPECT_EQ(s->errorText(), DatabaseService::kNotInitialized);
    openShop();
    signInAdmin();
    auto* retry = s->findChild<QPushButton*>(QStringLiteral("retry"));
    ASSERT_NE(retry, nullptr);
    retry->click();
    ASSERT_TRUE(settle(s));
    // The shop has only just been opened and no payroll was calculated, so a successful load ends
    // in the empty state, not in a table.
    EXPECT_EQ(s->bodyState(), QStringLiteral("empty"));
}

} // namespace
} // namespace staff_screens
