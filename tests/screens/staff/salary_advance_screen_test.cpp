// The advances page and its grant dialog: the instalment line, the answer, who may grant, and the
// cards of what is stored.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "database/daos/accounting_dao.h"
#include "database/daos/payroll_dao.h"
#include "database/mappers/salary_advance_mapper.h"
#include "providers/books_services.h"
#include "screens/staff/salary_advance_screen.h"
#include "screens/staff/staff_screen_fixture.h"
#include "services/books/accounting_service.h"
#include "services/books/journal_bridge_service.h"
#include "support/named_child.h"

namespace staff_screens {
namespace {

// Exercises the grant dialog on its own and the advances page against a real database. The dialog
// test reads the instalment line, the button and the answer directly. The page tests replace the
// dialog with a callback through setAsker, call grantAdvance(), wait on the event loop, then
// compare the stored rows with the card labels. The signed-in user decides what the page offers,
// so each page test signs in before open().
class SalaryAdvanceScreenTest : public StaffScreenTest {
protected:
    // The base SetUp must run first: member() writes Ravi to the database that it opens.
    void SetUp() override {
        StaffScreenTest::SetUp();
        ravi = member(QStringLiteral("S1"), QStringLiteral("Ravi Kumar"));
    }
    // Loading is asynchronous, so this waits until the page stops loading; callers can read its
    // cards straight away. The check is an EXPECT because an ASSERT cannot be used in a function
    // that returns a value.
    SalaryAdvanceScreen* open() {
        auto* s = push(new SalaryAdvanceScreen(ctx(), ravi));
        EXPECT_TRUE(settle(s));
        return s;
    }
    // Reads the database directly, so a test can tell what was stored from what the page shows.
    std::vector<SalaryAdvanceRow> rows() { return db().payrollDao().getAdvancesForStaff(kVendor, ravi.staffId); }

    Staff ravi{kNow};
};

TEST_F(SalaryAdvanceScreenTest, TheDialogOffersGrantOnlyForAnAmountAboveZero) {
    GrantAdvanceDialog dialog(QStringLiteral("Ravi Kumar"), kNow);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Grant Advance — Ravi Kumar"));
    struct Case {
        const char* amount;
        const char* line;
        bool grant;
    };
    // The instalment count is left at its initial 3, so 10000 / 3 gives 3,333.33 and 6000 / 3
    // gives 2,000.00. The blanks around 6000 are ignored, and a lone "." counts as no amount.
    for (const Case& c : {Case{"", "", false}, Case{".", "", false}, Case{"0", "", false},
                          Case{"10000", "EMI per month: ₹3,333.33", true}, Case{" 6000 ", "EMI per month: ₹2,000.00", true}}) {
        SCOPED_TRACE(c.amount);
        namedChild<QLineEdit>(&dialog, QStringLiteral("amount"))->setText(QString::fromLatin1(c.amount));
        // The expected line holds a rupee sign, so it is decoded as UTF-8, while the amounts are
        // plain ASCII.
        EXPECT_EQ(dialog.emiLine(), QString::fromUtf8(c.line));
        EXPECT_EQ(namedChild<QPushButton>(&dialog, QStringLiteral("grant"))->isEnabled(), c.grant);
    }
    // Letters cannot be typed into the amount.
    namedChild<QLineEdit>(&dialog, QStringLiteral("amount"))->clear();
    // Real key events are needed here, since the rule concerns typing: the "a" is dropped and the
    // digits around it stay.
    QTest::keyClicks(namedChild<QLineEdit>(&dialog, QStringLiteral("amount")), QStringLiteral("12a3"));
    EXPECT_EQ(namedChild<QLineEdit>(&dialog, QStringLiteral("amount"))->text(), QStringLiteral("123"));

    namedChild<QLineEdit>(&dialog, QStringLiteral("amount"))->setText(QStringLiteral("10000"));
    namedChild<QLineEdit>(&dialog, QStringLiteral("purpose"))->setText(QStringLiteral("   "));
    // The mode is picked by the data behind the entry, not its visible text. If no entry held
    // "bank_transfer", findData would give -1 and the mode check below would fail.
    namedChild<QComboBox>(&dialog, QStringLiteral("mode"))
        ->setCurrentIndex(
            namedChild<QComboBox>(&dialog, QStringLiteral("mode"))->findData(QStringLiteral("bank_transfer")));
    const GrantAdvanceDialog::Answer a = dialog.answer();
    EXPECT_DOUBLE_EQ(a.amount, 10000);
    // A purpose of blanks only comes back as no purpose at all, not as an empty or blank string.
    EXPECT_FALSE(a.purpose);
    EXPECT_EQ(a.emis, 3);
    EXPECT_EQ(a.date, kNow);
    EXPECT_EQ(a.mode, QStringLiteral("bank_transfer"));
}

TEST_F(SalaryAdvanceScreenTest, AGrantIsStoredPostedAndShownAsItsCard) {
    ctx().books().accounting().seedDefaultAccounts();
    signInManager();
    SalaryAdvanceScreen* s = open();
    EXPECT_EQ(s->bodyState(), QStringLiteral("empty"));
    ASSERT_NE(s->findChild<QPushButton*>(QStringLiteral("grantAdvance")), nullptr);
    // Answers at once in place of the dialog, so nothing waits for a user. The time handed in
    // becomes the date of the advance.
    s->setAsker([](QWidget*, const QString& name, const QDateTime& now) {
        EXPECT_EQ(name, QStringLiteral("Ravi Kumar"));
        return std::optional(GrantAdvanceDialog::Answer{10000, std::nullopt, 3, now, QStringLiteral("bank_transfer")});
    });
    s->grantAdvance();
    // The grant finishes after grantAdvance() returns, so wait for both the new advance and the
    // end of the reload.
    ASSERT_TRUE(processEventsUntil([&] { return s->advances().size() == 1 && !s->isLoading(); }));
    // The journal posting runs apart from the grant; without this wait the entry could be counted
    // before it exists.
    ctx().books().journalBridge().waitForPostings();

    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    // The instalment is stored rounded to two decimals: 10000 / 3 becomes 3333.33.
    EXPECT_DOUBLE_EQ(stored.front().emiAmount, 3333.33);
    EXPECT_DOUBLE_EQ(stored.front().balanceAmount, 10000);
    EXPECT_EQ(stored.front().status, QStringLiteral("active"));
    EXPECT_FALSE(stored.front().purpose);
    const auto entries = db().accountingDao().getJournalEntriesByReference(kVendor, QStringLiteral("advance"),
                                                                           stored.front().advanceId);
    EXPECT_EQ(entries.size(), 1u);

    EXPECT_EQ(advanceText(s, 0, QStringLiteral("amount")), QStringLiteral("₹10,000.00"));
    EXPECT_EQ(advanceText(s, 0, QStringLiteral("status")), QStringLiteral("ACTIVE"));
    // advanceText gives "" both for an empty label and for a missing one, so this holds either
    // way.
    EXPECT_EQ(advanceText(s, 0, QStringLiteral("purpose")), QString());
    EXPECT_EQ(advanceText(s, 0, QStringLiteral("date")), QStringLiteral("Date: 05 Mar 2025"));
    EXPECT_EQ(advanceText(s, 0, QStringLiteral("mode")), QStringLiteral("BANK_TRANSFER"));
    EXPECT_EQ(advanceText(s, 0, QStringLiteral("emis")), QStringLiteral("0/3 EMIs paid · ₹10,000.00 balance"));
    EXPECT_EQ(advanceText(s, 0, QStringLiteral("progress")), QStringLiteral("0"));
}

TEST_F(SalaryAdvanceScreenTest, ACashierSeesTheAdvancesButCannotGrant) {
    SalaryAdvance old(kNow.addDays(-60));
    old.advanceId = QStringLiteral("V1-ADV-OLD");
    old.vendorId = kVendor;
    old.staffId = ravi.staffId;
    old.staffName = ravi.name;
    // The balance of 20000 does not follow from 125000 with 2 of 6 paid, so the card must be
    // showing the stored balance.
    old.advanceAmount = 125000;
    old.totalEMIs = 6;
    old.paidEMIs = 2;
    old.balanceAmount = 20000;
    old.status = QStringLiteral("written_off");
    old.purpose = QStringLiteral("Wedding");
    db().payrollDao().upsertSalaryAdvance(SalaryAdvanceMapper::toCompanion(old));

    signInCashier();
    SalaryAdvanceScreen* s = open();
    EXPECT_EQ(s->findChild<QPushButton*>(QStringLiteral("grantAdvance")), nullptr);
    ASSERT_EQ(s->advances().size(), 1u);
    EXPECT_EQ(advanceText(s, 0, QStringLiteral("amount")), QStringLiteral("₹1,25,000.00"));
    EXPECT_EQ(advanceText(s, 0, QStringLiteral("purpose")), QStringLiteral("Wedding"));
    EXPECT_EQ(advanceText(s, 0, QStringLiteral("status")), QStringLiteral("WRITTEN_OFF"));
    EXPECT_EQ(advanceText(s, 0, QStringLiteral("emis")), QStringLiteral("2/6 EMIs paid · ₹20,000.00 balance"));
    // The bar counts in thousandths: 2 / 6 gives 333.
    EXPECT_EQ(advanceText(s, 0, QStringLiteral("progress")), QStringLiteral("333"));

    // Even asked directly, the service refuses the cashier and the page says so.
    s->setAsker([](QWidget*, const QString&, const QDateTime& now) {
        return std::optional(GrantAdvanceDialog::Answer{5000, std::nullopt, 2, now, QStringLiteral("cash")});
    });
    bool ended = false;
    // Connected before the grant starts, so the signal cannot be missed.
    QObject::connect(s, &SalaryAdvanceScreen::settled, s, [&] { ended = true; });
    s->grantAdvance();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }));
    EXPECT_EQ(snack(), QStringLiteral("Error: ") + AppErrorHandler::kForbidden);
    // Only the advance stored above is there: the refused grant wrote nothing.
    EXPECT_EQ(rows().size(), 1u);
}

} // namespace
} // namespace staff_screens
