/*
 * Drives the attendance management page as a user at one terminal would, with a router, a shown
 * window, a worker thread pool and a clock the tests set by hand. Each fixture test puts people
 * and marks into the database, signs someone in, opens the page by its route and waits for its
 * load to end before reading it. Results are checked on both sides: the labels and buttons on the
 * cards, and the rows the database then holds. The sign-in and the clock are set before the page
 * opens, since what it lists and which day it shows follow from them.
 */
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "config/app_router.h"
#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/misc_dao.h"
#include "database/daos/staff_dao.h"
#include "database/daos/user_dao.h"
#include "database/mappers/attendance_record_mapper.h"
#include "database/mappers/staff_mapper.h"
#include "database/mappers/user_mapper.h"
#include "providers/app_context.h"
#include "screens/staff/attendance_management_screen.h"
#include "screens/staff/staff_routes.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "support/named_child.h"
#include "utils/error_handler.h"
#include "widgets/snack_bar.h"

namespace {

// An attendance card's label by name ("initials", "name", "tag", "checkIn", "badge"), or "menu"
// ("yes" when it offers the marks, else ""); "" past the last card.
QString attendanceText(const QWidget* screen, int index, const QString& part) {
    // The index counts the cards in the order findChildren returns them, and the tests take that
    // order to be the order of day().entries.
    const QList<QFrame*> cards = screen->findChildren<QFrame*>(QStringLiteral("attendanceCard"));
    const QFrame* card = index >= 0 && index < cards.size() ? cards[index] : nullptr;
    if (!card) return {};
    // The menu is recognised by the card holding a tool button at all, not by an object name.
    if (part == QStringLiteral("menu")) return card->findChild<QToolButton*>() ? QStringLiteral("yes") : QString();
    const auto* label = card->findChild<QLabel*>(part);
    // A label that is not there and a label without text both read as "", so a test expecting ""
    // accepts either.
    return label ? label->text() : QString();
}

const QString kVendor = QStringLiteral("V1");
// A Wednesday, 09:15. The check-in times below are offsets from it: 1800 seconds earlier reads
// 08:45 AM.
const QDateTime kNow(QDate(2025, 3, 5), QTime(9, 15));
// Attendance is dated by the start of the day, and the record id is made from this value. record()
// and stored() must both use it to reach the same row.
const QDateTime kMidnight(QDate(2025, 3, 5), QTime(0, 0));

// Owns the terminal, the router and the window for one test, and has the helpers to fill the shop,
// sign in and open the page. The database is left uninitialized until openShop(), which lets one
// test see a load fail.
class AttendanceScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        terminal = std::make_unique<TestAppContext>();
        terminal->clock->set(kNow);
        router = std::make_unique<AppRouter>(RedirectRule{});
        // A plain page at the root gives open() somewhere to start from before it pushes the
        // attendance page on top.
        router->addRoute(QStringLiteral("/"), [](const RouteRequest&) -> QWidget* { return new QWidget; });
        registerStaffRoutes(*router, ctx());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(router->view());
        window->resize(1280, 800);
        window->show();
        // A fatal failure in SetUp() keeps the test body from running, so no test reads a window
        // that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        // Jobs still in the pool may use the context or the database, so they end before anything
        // is destroyed. The second wait catches those started while the window and the router went
        // away. The terminal goes last because the routes were registered with its context.
        QThreadPool::globalInstance()->waitForDone();
        window.reset();
        router.reset();
        QThreadPool::globalInstance()->waitForDone();
        terminal.reset();
    }
    // The first star opens the unique_ptr, the second is TestAppContext's own operator giving the
    // AppContext.
    AppContext& ctx() { return **terminal; }
    // Used here only once initialize() has run; the test of the failed load does without it.
    AppDatabase& db() { return *ctx().database().db(); }

    // Shop V1 with its administrator A, the manager M, the cashier U7 and the delivery rider D
    // (A and U7 also linked members of staff), and members without a login: two active, one
    // inactive, one deleted.
    void openShop() {
        // Has to come first: the upserts below go through db().
        onWorker([&] { ctx().database().initialize(kVendor); });
        const char* users[][3] = {{"A", "admin", "Asha Admin"},
                                  {"M", "manager", "Mohan Das"},
                                  {"U7", "cashier", "Uma Rani Iyer"},
                                  {"D", "delivery_person", ""}};
        // D's empty full name is deliberate input: its card has to fall back on the id.
        for (const auto& u : users) {
            User::CreateArgs a;
            a.userId = QString::fromLatin1(u[0]);
            a.vendorId = kVendor;
            a.role = QString::fromLatin1(u[1]);
            a.fullName = QString::fromLatin1(u[2]);
            a.passwordHash = QStringLiteral("$2b$10$x");
            db().userDao().upsertUser(UserMapper::toCompanion(User::create(a, kNow)));
        }
        member(QStringLiteral("S-LINKED"), QStringLiteral("Uma"), QStringLiteral("U7"));
        member(QStringLiteral("S-ADMIN"), QStringLiteral("Asha"), QStringLiteral("A"));
        // Zoya is stored before Bala, yet the list is expected to show S-1 ahead of S-2, so plain
        // insertion order would not pass.
        member(QStringLiteral("S-2"), QStringLiteral("Zoya"));
        member(QStringLiteral("S-1"), QStringLiteral("Bala"));
        member(QStringLiteral("S-OFF"), QStringLiteral("Inactive"), std::nullopt, false);
        member(QStringLiteral("S-DEL"), QStringLiteral("Deleted"), std::nullopt, true, true);
    }
    // Without a userId the member has no login and is listed under "STAFF_" and the staff id, as
    // S-1 becomes STAFF_S-1. With one, the attendee id is the login's.
    void member(const QString& id, const QString& name, const std::optional<QString>& userId = std::nullopt,
                bool active = true, bool deleted = false) {
        Staff s(kNow);
        s.staffId = id;
        s.vendorId = kVendor;
        s.name = name;
        s.designation = QStringLiteral("Helper");
        s.userId = userId;
        s.isActive = active;
        s.isDeleted = deleted;
        db().staffDao().upsertStaff(StaffMapper::toCompanion(s));
    }
    // Stores a mark for the fixed day directly, past the page and its permission check. A check-in
    // time makes it an automatic record; without one it counts as made by hand. The attendee is a
    // user id or a "STAFF_" id.
    void record(const QString& attendee, const QString& status, const std::optional<QDateTime>& checkIn = {}) {
        const AttendanceRecord r = AttendanceRecord::create({.recordId = AttendanceRecord::makeId(kVendor, kMidnight, attendee),
                                                             .userId = attendee,
                                                             .vendorId = kVendor,
                                                             .date = kMidnight,
                                                             .status = status,
                                                             .checkInTime = checkIn,
                                                             .isManual = !checkIn},
                                                            kNow);
        db().miscDao().upsertAttendanceRecord(AttendanceRecordMapper::toCompanion(r));
    }
    // Reads the database rather than the page; empty when the attendee has no record for the day.
    std::optional<AttendanceRecordRow> stored(const QString& attendee) {
        return db().miscDao().getAttendanceRecord(kVendor, AttendanceRecord::makeId(kVendor, kMidnight, attendee));
    }
    // Sets the session's user directly, without a login. The permissions are exactly those passed,
    // so a manager gets attendance_manage only when a test lists it.
    void signIn(const QString& id, const QString& role, const QStringList& permissions = {}) {
        User user = testUser(kVendor, role);
        user.userId = id;
        user.permissions = permissions;
        ctx().auth().setCurrentUser(user);
    }
    AttendanceManagementScreen* open() {
        router->go(QStringLiteral("/"));
        router->push(QStringLiteral("/attendance"));
        auto* s = qobject_cast<AttendanceManagementScreen*>(router->currentScreen());
        EXPECT_NE(s, nullptr);
        // EXPECT_NE does not stop the function, so the null case is guarded here before the wait
        // uses the pointer.
        if (s) {
            EXPECT_TRUE(processEventsUntil([&] { return !s->isLoading(); }));
        }
        return s;
    }
    // mark() takes a position, not an id, so tests look the position up in the day as loaded. -1
    // means the person is not listed.
    static int indexOf(AttendanceManagementScreen* s, const QString& id) {
        for (int i = 0; i < int(s->day().entries.size()); ++i)
            if (s->day().entries[std::size_t(i)].attendeeId == id) return i;
        return -1;
    }
    // Marks and waits for the day to come back with the stored status.
    void markAndWait(AttendanceManagementScreen* s, const QString& id, const QString& status) {
        // Waiting for isLoading() alone could end before the mark has been stored and read back,
        // so the wait also wants the new status in the day's records. Pass a status other than the
        // current one, or the condition may hold from the start.
        s->mark(indexOf(s, id), status);
        ASSERT_TRUE(processEventsUntil([&] {
            const auto it = s->day().records.constFind(id);
            return !s->isLoading() && it != s->day().records.constEnd() && it->status == status;
        }));
    }

    // Members are destroyed in reverse order, so this declaration order gives window, router,
    // terminal, the same as TearDown().
    std::unique_ptr<TestAppContext> terminal;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
};

// LATE has no badge of its own and reads NOT MARKED, just like a missing record.
TEST(AttendanceRules, BadgesAndTimes) {
    const std::pair<const char*, const char*> cases[] = {
        {"PRESENT", "PRESENT"}, {"ON_DUTY", "ON DUTY"}, {"ABSENT", "ABSENT"},
        {"HALF_DAY", "HALF DAY"}, {"LATE", "NOT MARKED"},
    };
    for (const auto& [status, badge] : cases) {
        AttendanceRecord r(kNow);
        r.status = QString::fromLatin1(status);
        EXPECT_EQ(AttendanceManagementScreen::badgeText(r), QString::fromLatin1(badge)) << status;
    }
    EXPECT_EQ(AttendanceManagementScreen::badgeText(std::nullopt), QStringLiteral("NOT MARKED"));
    EXPECT_EQ(AttendanceManagementScreen::timeText(QDateTime(QDate(2025, 3, 5), QTime(14, 7))),
              QStringLiteral("02:07 PM"));
}

// U7 is both a user and a linked member but appears once, under the user id. A is left out with
// the linked S-ADMIN, as are S-OFF and S-DEL, which leaves six cards.
TEST_F(AttendanceScreenTest, TheDayListsEveryoneButAdministratorsAndInactiveStaffWithTheMorningsMark) {
    openShop();
    signIn(QStringLiteral("A"), QStringLiteral("admin"));
    record(QStringLiteral("U7"), QStringLiteral("PRESENT"), kNow.addSecs(-1800));
    // A member whose login has not reached this terminal's users yet.
    member(QStringLiteral("S-NEW"), QStringLiteral("Nita"), QStringLiteral("U9"));
    AttendanceManagementScreen* s = open();
    QStringList ids;
    for (const StaffAttendanceEntry& e : s->day().entries) ids << e.attendeeId;
    EXPECT_EQ(ids, (QStringList{"M", "U7", "D", "U9", "STAFF_S-1", "STAFF_S-2"}));
    ASSERT_EQ(s->cardCount(), 6);
    EXPECT_EQ(attendanceText(s, 3, QStringLiteral("name")), QStringLiteral("Nita"));
    // Being linked to a login is enough to lose the "Non-App" tag, even when that user is unknown
    // here.
    EXPECT_EQ(attendanceText(s, 3, QStringLiteral("tag")), QString());
    // Uma Rani Iyer gives UI: the first and last names count, the middle one does not.
    EXPECT_EQ(attendanceText(s, 1, QStringLiteral("initials")), QStringLiteral("UI"));
    EXPECT_EQ(attendanceText(s, 1, QStringLiteral("badge")), QStringLiteral("PRESENT"));
    EXPECT_EQ(attendanceText(s, 1, QStringLiteral("checkIn")), QStringLiteral("🕘 In: 08:45 AM"));
    EXPECT_EQ(attendanceText(s, 2, QStringLiteral("name")), QStringLiteral("D")); // no name: the id
    EXPECT_EQ(attendanceText(s, 2, QStringLiteral("checkIn")), QStringLiteral("🕘 Not checked in"));
    EXPECT_EQ(attendanceText(s, 4, QStringLiteral("tag")), QStringLiteral("Non-App"));
    EXPECT_EQ(attendanceText(s, 0, QStringLiteral("tag")), QString());
    EXPECT_EQ(attendanceText(s, 0, QStringLiteral("menu")), QStringLiteral("yes"));
    EXPECT_TRUE(namedChild<QPushButton>(s, QStringLiteral("exportExcel"))->isEnabled());
}

TEST_F(AttendanceScreenTest, MarksByHandKeepTheFirstCheckInAndNonAppStaffAreKeptUnderTheirStaffId) {
    openShop();
    signIn(QStringLiteral("M"), QStringLiteral("manager"), {QStringLiteral("attendance_manage")});
    AttendanceManagementScreen* s = open();
    const QString bala = QStringLiteral("STAFF_S-1");
    markAndWait(s, bala, QStringLiteral("ON_DUTY"));
    // ON_DUTY by hand sets no check-in time; the PRESENT mark below is the first to do so.
    EXPECT_TRUE(stored(bala)->isManual);
    EXPECT_FALSE(stored(bala)->checkInTime.has_value());
    EXPECT_EQ(stored(bala)->userId, bala);

    terminal->clock->set(kNow.addSecs(600));
    markAndWait(s, bala, QStringLiteral("PRESENT"));
    EXPECT_EQ(stored(bala)->checkInTime, kNow.addSecs(600));
    // PRESENT came at 09:25. Marking ABSENT at 09:35 changes the status but must leave 09:25 as
    // the check-in.
    terminal->clock->set(kNow.addSecs(1200));
    markAndWait(s, bala, QStringLiteral("ABSENT"));
    EXPECT_EQ(stored(bala)->checkInTime, kNow.addSecs(600));
    EXPECT_EQ(stored(bala)->status, QStringLiteral("ABSENT"));
    // Three marks on one day share one record id, so a single row remains.
    EXPECT_EQ(db().miscDao().getAttendanceModifiedSince(kVendor, 0).size(), 1u);
    ASSERT_NE(SnackBar::current(s), nullptr);
}

// Seven people: three present, one on duty, one on half day and two unmarked (S-3 and S-4). The
// four counters add up to 6, because the half day is in none of them, while the totals in the
// export lines still say 7.
TEST_F(AttendanceScreenTest, TheStatsCountTheDaysStatesAndHalfDaysInNone) {
    openShop();
    signIn(QStringLiteral("A"), QStringLiteral("admin"));
    member(QStringLiteral("S-3"), QStringLiteral("Chitra"));
    member(QStringLiteral("S-4"), QStringLiteral("Dev"));
    for (const char* id : {"M", "U7", "STAFF_S-1"}) record(QString::fromLatin1(id), QStringLiteral("PRESENT"), kNow);
    record(QStringLiteral("D"), QStringLiteral("ON_DUTY"));
    record(QStringLiteral("STAFF_S-2"), QStringLiteral("HALF_DAY"));
    AttendanceManagementScreen* s = open();
    ASSERT_EQ(s->day().entries.size(), 7u);
    const std::pair<const char*, const char*> stats[] = {
        {"PRESENT", "3"}, {"ON_DUTY", "1"}, {"ABSENT", "0"}, {"UNMARKED", "2"}};
    for (const auto& [status, count] : stats)
        EXPECT_EQ(namedChild<QLabel>(s, QStringLiteral("count:") + QString::fromLatin1(status))->text(),
                  QString::fromLatin1(count))
            << status;
    EXPECT_EQ(s->pdfFooter(), QStringLiteral("Date: 05 Mar 2025  |  Total: 7  |  Present: 3"));
    EXPECT_EQ(s->workbookSummary(), QStringLiteral("Date: 05 Mar 2025  |  Total Staff: 7  |  Present: 3"));
}

TEST_F(AttendanceScreenTest, WithoutAttendanceManageThereIsNoMenuAndAMarkIsRefused) {
    openShop();
    signIn(QStringLiteral("U7"), QStringLiteral("cashier"), {QStringLiteral("sales_view"), QStringLiteral("attendance_view")});
    AttendanceManagementScreen* s = open();
    // Without this the loop below would pass on an empty list.
    ASSERT_GT(s->cardCount(), 0);
    for (int i = 0; i < s->cardCount(); ++i) EXPECT_EQ(attendanceText(s, i, QStringLiteral("menu")), QString()) << i;
    // Calls mark() directly, as no menu offers it, to show that the refusal does not depend on the
    // menu being hidden.
    s->mark(indexOf(s, QStringLiteral("U7")), QStringLiteral("PRESENT"));
    ASSERT_TRUE(processEventsUntil([&] { return SnackBar::current(s) != nullptr; }));
    EXPECT_EQ(SnackBar::current(s)->text(), QStringLiteral("Error: ") + AppErrorHandler::kForbidden);
    EXPECT_FALSE(stored(QStringLiteral("U7")).has_value());
}

TEST_F(AttendanceScreenTest, AFailedLoadSaysWhyAndRetries) {
    // openShop() is left out on purpose: with no database initialized, the load has to fail.
    signIn(QStringLiteral("A"), QStringLiteral("admin"));
    AttendanceManagementScreen* s = open();
    EXPECT_EQ(s->bodyState(), QStringLiteral("error"));
    EXPECT_EQ(s->errorText(), QStringLiteral("Error: DatabaseService: Database not initialized. Call "
                                             "initialize(vendorId) first."));
    EXPECT_FALSE(namedChild<QPushButton>(s, QStringLiteral("exportPdf"))->isEnabled());

    onWorker([&] { ctx().database().initialize(kVendor); });
    auto* retry = s->findChild<QPushButton*>(QStringLiteral("retry"));
    ASSERT_NE(retry, nullptr);
    retry->click();
    ASSERT_TRUE(processEventsUntil([&] { return !s->isLoading(); }));
    // The database now opens but holds no people, so the page is "empty" rather than in error, and
    // there is still nothing to export.
    EXPECT_EQ(s->bodyState(), QStringLiteral("empty"));
    EXPECT_FALSE(namedChild<QPushButton>(s, QStringLiteral("exportExcel"))->isEnabled());
}

TEST_F(AttendanceScreenTest, TheNextDayOpensOnlyForPastDays) {
    openShop();
    signIn(QStringLiteral("A"), QStringLiteral("admin"));
    record(QStringLiteral("M"), QStringLiteral("PRESENT"), kNow);
    AttendanceManagementScreen* s = open();
    EXPECT_FALSE(namedChild<QPushButton>(s, QStringLiteral("nextDay"))->isEnabled());
    EXPECT_EQ(namedChild<QPushButton>(s, QStringLiteral("selectedDate"))->text(),
              QStringLiteral("Wednesday, March 05, 2025"));
    // From 5 March, today by the test clock, to 4 March. Stepping forward again returns to today,
    // where the button closes once more and M's record is read back.
    s->stepDays(-1);
    ASSERT_TRUE(processEventsUntil([&] { return !s->isLoading(); }));
    EXPECT_TRUE(namedChild<QPushButton>(s, QStringLiteral("nextDay"))->isEnabled());
    EXPECT_TRUE(s->day().records.isEmpty()); // the day before has no record
    s->stepDays(1);
    ASSERT_TRUE(processEventsUntil([&] { return !s->isLoading(); }));
    EXPECT_FALSE(namedChild<QPushButton>(s, QStringLiteral("nextDay"))->isEnabled());
    EXPECT_TRUE(s->day().records.contains(QStringLiteral("M")));
}

} // namespace
