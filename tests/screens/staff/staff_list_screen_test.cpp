// The staff directory: its filters and search, the counts that never follow them, the exports of
// what is shown, the initials, the columns by window width, and who may add a member.

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>

#include "screens/staff/staff_detail_screen.h"
#include "screens/staff/staff_list_screen.h"
#include "screens/staff/staff_screen_fixture.h"
#include "screens/staff/staff_texts.h"
#include "widgets/paged_list_view.h"
#include "screens/staff/person_row_delegate.h"
#include "support/named_child.h"

namespace staff_screens {
namespace {

// A counts card's value: "Total", "Active" or "Inactive".
QString countText(const QWidget* s, const QString& card) {
    // Each counts card is a frame named after its caption, with its number in a label called
    // "value".
    return textOf(namedChild<QFrame>(s, QStringLiteral("count:") + card), QStringLiteral("value"));
}

// The pill's text, "" while hidden.
QString shownPillText(const QWidget* s) {
    const auto* pill = namedChild<QLabel>(s, QStringLiteral("shownPill"));
    // Visibility is judged relative to the screen, so the answer does not depend on whether the
    // screen itself is showing at the moment.
    return pill->isVisibleTo(s) ? pill->text() : QString();
}

// The add buttons present: the header's and the floating one.
qsizetype addButtons(const QWidget* s) {
    // The two buttons carry different names, so 2 means both are present and 0 means neither was
    // built.
    return s->findChildren<QPushButton*>(QStringLiteral("addStaff")).size() +
           s->findChildren<QPushButton*>(QStringLiteral("addStaffFab")).size();
}

class StaffListScreenTest : public StaffScreenTest {
protected:
    // Goes through the "/staff" route instead of building the screen, so the registered route is
    // exercised too. Members must be stored before this call to be in the first load. Gives null
    // when the route leads to another screen, so callers check the result first.
    StaffListScreen* open() {
        router->push(QStringLiteral("/staff"));
        auto* s = qobject_cast<StaffListScreen*>(router->currentScreen());
        EXPECT_NE(s, nullptr);
        // EXPECT_NE records a failure but does not stop, so the null case must be kept away from
        // settle().
        if (s) {
            EXPECT_TRUE(settle(s));
        }
        return s;
    }
    // Two active and two inactive members, with one intern on each side, so that the status and
    // type filters each cut the list differently. Only Ravi has a phone number, which makes a
    // search by digits find him alone.
    void seed() {
        member(QStringLiteral("S1"), QStringLiteral("Ravi Kumar"), QStringLiteral("permanent"), true,
               QStringLiteral("9876543210"));
        member(QStringLiteral("S2"), QStringLiteral("Anita Intern"), QStringLiteral("intern"), true);
        member(QStringLiteral("S3"), QStringLiteral("Old Intern"), QStringLiteral("intern"), false);
        member(QStringLiteral("S4"), QStringLiteral("Gone Contract"), QStringLiteral("contract"), false);
    }
    // Reads the filtered members in the order the screen holds them.
    static QStringList names(const StaffListScreen* s) {
        QStringList out;
        for (const Staff& m : s->shownStaff()) out << m.name;
        return out;
    }
};

TEST_F(StaffListScreenTest, FiltersAndSearchNarrowWhatIsShownButNeverTheCounts) {
    seed();
    StaffListScreen* s = open();
    ASSERT_TRUE(s);
    EXPECT_EQ(namedChild<QLabel>(s, QStringLiteral("subtitle"))->text(), QStringLiteral("4 members  ·  2 active"));
    // With no filter set the pill is hidden, which shownPillText reports as "".
    EXPECT_EQ(shownPillText(s), QString());

    struct Case {
        const char* status;
        const char* type;
        const char* search;
        QStringList shown;
    };
    // "98765" matches the start of Ravi's phone number, and "INTERN" matches whatever the case.
    // The blank after "intern " is kept as part of the search, so nothing matches. The only
    // contract member is inactive, so active plus contract leaves nobody.
    for (const Case& c : {Case{"all", "All", "98765", {"Ravi Kumar"}},
                          Case{"inactive", "intern", "", {"Old Intern"}},
                          Case{"all", "All", "INTERN", {"Anita Intern", "Old Intern"}},
                          Case{"all", "All", "intern ", {}},
                          Case{"active", "contract", "", {}}}) {
        SCOPED_TRACE(c.search);
        // All three settings are given in every pass, so nothing carries over from the case
        // before.
        s->setStatusFilter(QString::fromLatin1(c.status));
        s->setTypeFilter(QString::fromLatin1(c.type));
        s->setSearchText(QString::fromLatin1(c.search));
        QStringList shown = names(s);
        // Sorted because this test is about who is shown, not in which order.
        shown.sort();
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(countText(s, QStringLiteral("Total")), QStringLiteral("4"));
        EXPECT_EQ(countText(s, QStringLiteral("Active")), QStringLiteral("2"));
        EXPECT_EQ(countText(s, QStringLiteral("Inactive")), QStringLiteral("2"));
        // Once something narrows the list the pill appears, even as "0 shown".
        EXPECT_EQ(shownPillText(s), QString::number(c.shown.size()) + QStringLiteral(" shown"));
        EXPECT_EQ(s->bodyState(), c.shown.isEmpty() ? QStringLiteral("empty") : QStringLiteral("list"));
        EXPECT_EQ(s->cardCount(), c.shown.size());
    }

    // Hiding everyone: the exports are tables without rows whose totals count zero.
    EXPECT_TRUE(s->shownStaff().empty());
    // The last case above left the filters on active contract staff, who do not exist. The export
    // totals follow the shown members and drop to 0, while the cards still say 4, 2 and 2.
    EXPECT_TRUE(s->excelRows().empty());
    EXPECT_TRUE(s->pdfRows().empty());
    EXPECT_EQ(s->excelSummary(), QStringLiteral("Total: 0 | Active: 0 | Inactive: 0"));
    EXPECT_EQ(s->pdfFooter(), QStringLiteral("Total: 0  |  Active: 0  |  Inactive: 0"));
    EXPECT_EQ(s->pdfSubtitle(), QStringLiteral("As of 05 Mar 2025"));
}

TEST_F(StaffListScreenTest, TheExportsCarryTheShownMembersAsTheirRowsSay) {
    Staff s1 = member(QStringLiteral("S1"), QStringLiteral("Ravi Kumar"));
    Staff odd = member(QStringLiteral("S5"), QStringLiteral("Pieceman"), QStringLiteral("daily_wage"), false);
    // member() has already stored S5 with its usual values; the changes are written over that same
    // row, so there are still two members.
    odd.salaryType = QStringLiteral("per_kg");
    odd.department = QStringLiteral("Packing");
    db().staffDao().upsertStaff(StaffMapper::toCompanion(odd));
    StaffListScreen* s = open();
    ASSERT_TRUE(s);
    // Stops here if a row is missing, since the checks below index into both.
    ASSERT_EQ(s->pdfRows().size(), 2u);
    // By name: Pieceman, then Ravi Kumar.
    EXPECT_EQ(s->pdfRows()[0], (QStringList{"EMP-S5", "Pieceman", "Helper", "Packing", "per_kg", "05/03/25", "Inactive"}));
    // An unset department is exported as "-", and a known salary type by its label; the unknown
    // "per_kg" of the other row is printed as it is stored.
    EXPECT_EQ(s->pdfRows()[1], (QStringList{"EMP-S1", "Ravi Kumar", "Helper", "-", "Consolidated", "05/03/25", "Active"}));
    const WorkbookRow first = s->excelRows()[0];
    // The cells are variants, and std::get throws if one holds something other than text, so these
    // lines check the kind of cell as well as its content.
    EXPECT_EQ(std::get<QString>(first[3]), QStringLiteral("Packing"));
    EXPECT_EQ(std::get<QString>(first[4]), QStringLiteral("daily_wage"));
    EXPECT_EQ(std::get<QString>(first[5]), QStringLiteral("per_kg"));
    // The workbook writes the year with four digits, the PDF rows above with two.
    EXPECT_EQ(std::get<QString>(first[6]), QStringLiteral("05/03/2025"));
    EXPECT_EQ(s->excelSummary(), QStringLiteral("Total: 2 | Active: 1 | Inactive: 1"));
    EXPECT_EQ(s->cardText(0, QStringLiteral("salaryType")), QStringLiteral("per_kg"));
    EXPECT_EQ(s->cardText(0, QStringLiteral("inactive")), QStringLiteral("INACTIVE"));
    EXPECT_EQ(s->cardText(1, QStringLiteral("code")), QStringLiteral("EMP-S1  ·  Helper"));
    // An active member's card has no such badge text, which reads as "".
    EXPECT_EQ(s->cardText(1, QStringLiteral("inactive")), QString());
}

TEST_F(StaffListScreenTest, InitialsTakeTheFirstTwoSingleBlankParts) {
    struct Case {
        const char* name;
        const char* initials;
    };
    // The name is trimmed and then split at each single blank. "Ravi  Kumar" therefore splits into
    // "Ravi", an empty part and "Kumar"; the first two give only "R". " ravi kumar " gives "RK" in
    // capitals, "a b c" stops after two parts, and a name of blanks gives "?".
    for (const Case& c : {Case{"Ravi  Kumar", "R"}, Case{"   ", "?"}, Case{" ravi kumar ", "RK"}, Case{"Ravi", "R"},
                          Case{"a b c", "AB"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(staff_texts::initials(QString::fromLatin1(c.name)), QString::fromLatin1(c.initials));
    }
    member(QStringLiteral("S1"), QStringLiteral("Ravi  Kumar"));
    member(QStringLiteral("S2"), QStringLiteral("   "));
    StaffListScreen* s = open();
    ASSERT_TRUE(s);
    QStringList shown;
    // The same rule is read from the cards, to show that the list uses these initials.
    for (int i = 0; i < s->cardCount(); ++i) shown << s->cardText(i, QStringLiteral("initials"));
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"?", "R"}));
}

TEST_F(StaffListScreenTest, EveryAvatarSweepsBetweenTwoTones) {
    // The first letters A to F land on each of the six avatar sweeps once.
    const QStringList names{"Anil", "Bala", "Chitra", "Deepa", "Esha", "Farah"};
    // The ids only need to differ; it is the first letter of the name that varies the sweep.
    for (int i = 0; i < names.size(); ++i) member(QStringLiteral("S%1").arg(i), names[i]);
    StaffListScreen* s = open();
    ASSERT_TRUE(s);
    ASSERT_EQ(s->cardCount(), names.size());
    QSet<QString> sweeps;
    for (int i = 0; i < s->cardCount(); ++i) {
        const QColor from = s->cardData(i, PersonRowDelegate::SweepFromRole).value<QColor>();
        const QColor to = s->cardData(i, PersonRowDelegate::SweepToRole).value<QColor>();
        // Names the card by its initials in a failure message, as the list order need not match
        // the names above.
        SCOPED_TRACE(s->cardText(i, QStringLiteral("initials")).toStdString());
        ASSERT_TRUE(from.isValid());
        ASSERT_TRUE(to.isValid());
        EXPECT_NE(from, to);
        // Both colour names together form the key, so two sweeps that share one tone still count
        // as different.
        sweeps.insert(from.name() + to.name());
    }
    // The set drops duplicates, so it reaches six only if no two cards share a sweep.
    EXPECT_EQ(sweeps.size(), names.size());
}

TEST_F(StaffListScreenTest, TheCardsTakeThreeTwoOrOneColumnsByWindowWidth) {
    // Four cards are the fewest that work: with three columns the test looks at row 3, the first
    // card of the second line.
    for (int i = 1; i <= 4; ++i) member(QStringLiteral("S%1").arg(i), QStringLiteral("Member %1").arg(i));
    StaffListScreen* s = open();
    ASSERT_TRUE(s);
    PagedListView* view = namedChild<PagedListView>(s, QStringLiteral("staffList"));
    // The top of the card at `row`, as the list lays it out now.
    const auto top = [&](int row) {
        // Forces the layout now; otherwise the rectangle could still be that of the previous
        // width.
        view->doItemsLayout();
        return view->visualRect(view->model()->index(row, 0)).top();
    };
    // At 1200 px, cards 0 and 2 must share a top edge and card 3 must lie lower. At 500 px the
    // first comparison is card 0 with itself, so only card 1 lying lower says anything.
    for (const auto& [width, columns] : {std::pair{1200, 3}, std::pair{700, 2}, std::pair{500, 1}}) {
        SCOPED_TRACE(width);
        window->resize(width, 800);
        // The resize takes effect through the event loop, so the column count is awaited, and the
        // cards' positions after it.
        ASSERT_TRUE(processEventsUntil([&] { return s->columns() == columns; })) << s->columns();
        // A row of the grid holds `columns` cards: the next one starts the next row.
        ASSERT_TRUE(processEventsUntil([&] { return top(columns - 1) == top(0) && top(columns) > top(0); }))
            << top(0) << " " << top(columns - 1) << " " << top(columns);
    }
}

TEST_F(StaffListScreenTest, TheKeyboardMovesThroughTheCardsOpensOneAndTypingOnTheListSearchesIt) {
    seed();
    StaffListScreen* s = open();
    ASSERT_TRUE(s);
    ASSERT_EQ(s->cardCount(), 4);
    PagedListView* view = namedChild<PagedListView>(s, QStringLiteral("staffList"));
    view->setFocus();
    // Taking the focus makes the first card current, so the arrow keys have a place to start from.
    EXPECT_EQ(view->currentRow(), 0);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Up);
    // Down, down and up from row 0 pass through 1 and 2 and end on 1.
    EXPECT_EQ(view->currentRow(), 1);
    QTest::keyClick(view, Qt::Key_Return);
    auto* detail = qobject_cast<StaffDetailScreen*>(router->currentScreen());
    ASSERT_TRUE(detail);
    // A row in the list and an index into shownStaff() stand for the same member.
    EXPECT_EQ(detail->staff().staffId, s->shownStaff()[1].staffId);
    // Return to the list for the second half; the same screen is used again, so wait until it is
    // not loading.
    ASSERT_TRUE(router->maybePop());
    ASSERT_TRUE(settle(s));

    // Letters typed on the list go on in the search field, whose arrows and Enter drive the list.
    view->setFocus();
    // All four letters are sent to the list itself, yet the whole word must arrive in the search
    // field, including the letter that moves the focus.
    QTest::keyClicks(view, QStringLiteral("ravi"));
    EXPECT_EQ(namedChild<QLineEdit>(s, QStringLiteral("search"))->text(), QStringLiteral("ravi"));
    EXPECT_TRUE(namedChild<QLineEdit>(s, QStringLiteral("search"))->hasFocus());
    ASSERT_EQ(s->cardCount(), 1);
    EXPECT_EQ(s->cardText(0, QStringLiteral("name")), QStringLiteral("Ravi Kumar"));
    // Enter is pressed in the field, not on the list, and still opens the one card that is left.
    QTest::keyClick(namedChild<QLineEdit>(s, QStringLiteral("search")), Qt::Key_Return);
    detail = qobject_cast<StaffDetailScreen*>(router->currentScreen());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->staff().name, QStringLiteral("Ravi Kumar"));
}

TEST_F(StaffListScreenTest, OnlyAHolderOfStaffManageIsOfferedAddStaff) {
    member(QStringLiteral("S1"), QStringLiteral("Ravi Kumar"));
    // The fixture signs in the administrator, so no sign-in is needed for this half.
    StaffListScreen* admin = open();
    ASSERT_TRUE(admin);
    EXPECT_EQ(addButtons(admin), 2);
    // Leaves the administrator's screen, so that the next open() builds a new one for the manager.
    router->maybePop();

    // The manager holds "staff_view" and "advance_manage" only: enough to see the list, not to add
    // to it.
    signInManager();
    StaffListScreen* manager = open();
    ASSERT_TRUE(manager);
    EXPECT_EQ(addButtons(manager), 0);
    // Looks by text as well, so an add button under any other object name would also be found.
    for (const QPushButton* b : manager->findChildren<QPushButton*>())
        EXPECT_NE(b->text(), QStringLiteral("Add Staff"));
    EXPECT_EQ(manager->cardCount(), 1);
}

class StaffListWithoutDatabaseTest : public StaffListScreenTest {
protected:
    // Makes the base SetUp skip openShop(), so the screens start while the database is not yet
    // initialized.
    bool startsOpen() const override { return false; }
};

TEST_F(StaffListWithoutDatabaseTest, AFailedLoadShowsItsTextAndRetryLoadsAgain) {
    // Here settle() waits for a load that fails; a failed load must end the loading state too.
    StaffListScreen* s = open();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->bodyState(), QStringLiteral("error"));
    EXPECT_EQ(s->errorText(), QStringLiteral("Error: ") + DatabaseService::kNotInitialized);

    // Initializes the database under the screen that is still open. The member is added after it,
    // since member() needs the open database.
    openShop();
    member(QStringLiteral("S1"), QStringLiteral("Ravi Kumar"));
    auto* retry = s->findChild<QPushButton*>(QStringLiteral("retry"));
    ASSERT_TRUE(retry);
    retry->click();
    // The retry loads again in the same screen, so the pointer from the failed load stays in use.
    ASSERT_TRUE(settle(s));
    EXPECT_EQ(s->bodyState(), QStringLiteral("list"));
    EXPECT_EQ(s->cardCount(), 1);
}

} // namespace
} // namespace staff_screens
