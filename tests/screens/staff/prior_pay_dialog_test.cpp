// The pay of a tax year before the first slip here, typed into the staff record's dialog: stored on
// the record for the year shown, shown again when it opens, refused with the line's number when a
// figure does not read, and only for a holder of "staff_manage".

#include <QTableWidget>

#include "screens/staff/prior_pay_dialog.h"
#include "screens/staff/staff_screen_fixture.h"
#include "support/named_child.h"

namespace staff_screens {
namespace {

class PriorPayDialogTest : public StaffScreenTest {};

PriorPay aprilToNovember() {
    PriorPay p;
    p.from = QDate(2026, 4, 1);
    p.to = QDate(2026, 11, 1);
    p.state = QStringLiteral("Madhya Pradesh");
    p.gross = 240000;
    p.incomeTax = 1200.50;
    return p;
}

TEST_F(PriorPayDialogTest, TheYearsLinesAreStoredOnTheRecordAndShownAgain) {
    terminal->clock->set(QDateTime(QDate(2026, 12, 20), QTime(10, 0)));
    const Staff s = member(QStringLiteral("S1"), QStringLiteral("Arjun Verma"));
    PriorPayDialog dialog(ctx(), s);
    EXPECT_EQ(dialog.year(), 2026);
    EXPECT_EQ(dialog.lineCount(), 0);
    dialog.addLine(aprilToNovember());
    QTableWidget* table = namedChild<QTableWidget>(&dialog, QStringLiteral("lines"));
    table->item(0, 4)->setText(QStringLiteral("2,40,000 rupees"));
    EXPECT_FALSE(dialog.save());
    EXPECT_EQ(dialog.errorText(), QStringLiteral("Line 1: \"2,40,000 rupees\" is not an amount."));
    EXPECT_TRUE(StaffRowMapper::toModel(staffRows().front()).priorPay.isEmpty());

    table->item(0, 4)->setText(QStringLiteral("2,40,000"));
    ASSERT_TRUE(dialog.save());
    const Staff stored = StaffRowMapper::toModel(staffRows().front());
    EXPECT_FALSE(stored.isSynced);
    const std::vector<PriorPay> lines = PriorPay::fromText(stored.priorPay);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].from, QDate(2026, 4, 1));
    EXPECT_EQ(lines[0].to, QDate(2026, 11, 1));
    EXPECT_EQ(lines[0].state, QStringLiteral("Madhya Pradesh"));
    EXPECT_DOUBLE_EQ(lines[0].gross, 240000);
    EXPECT_DOUBLE_EQ(lines[0].incomeTax, 1200.50);

    PriorPayDialog again(ctx(), stored);
    ASSERT_EQ(again.lineCount(), 1);
    EXPECT_DOUBLE_EQ(again.lines()[0].gross, 240000);
    // Another year has its own lines; saving it keeps this one's.
    again.showYear(2025);
    EXPECT_EQ(again.lineCount(), 0);
    ASSERT_TRUE(again.save());
    EXPECT_EQ(PriorPay::fromText(StaffRowMapper::toModel(staffRows().front()).priorPay).size(), 1u);
}

TEST_F(PriorPayDialogTest, OnlyAHolderOfStaffManageStoresIt) {
    terminal->clock->set(QDateTime(QDate(2026, 12, 20), QTime(10, 0)));
    const Staff s = member(QStringLiteral("S1"), QStringLiteral("Arjun Verma"));
    signInManager();
    PriorPayDialog dialog(ctx(), s);
    dialog.addLine(aprilToNovember());
    EXPECT_FALSE(dialog.save());
    EXPECT_FALSE(dialog.errorText().isEmpty());
    EXPECT_TRUE(StaffRowMapper::toModel(staffRows().front()).priorPay.isEmpty());
}

} // namespace
} // namespace staff_screens
