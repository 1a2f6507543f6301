// The automatic attendance as the shop network drives it: two counters of shop V1 in one process on
// loopback with the shop's LAN key, the second one's marks written by the attendance service into
// its own database, with both server clocks at 05 Mar 2025 09:15.

#include <gtest/gtest.h>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/misc_dao.h"
#include "database/mappers/attendance_record_mapper.h"
#include "services/lan/lan_terminal.h"
#include "services/staff/attendance_service.h"

namespace {

using namespace lan_tests;

const QString kShop = QStringLiteral("V1");
const QDateTime kNow(QDate(2025, 3, 5), QTime(9, 15));

// The forged JSON carries kVendor, so every occurrence of it is swapped for the wanted shop. This
// has to happen before Forger::signedWith, since a signature made first would no longer match the
// changed bytes.
QByteArray ofShop(QByteArray json, const QString& vendor = kShop) {
    return json.replace(kVendor.toUtf8(), vendor.toUtf8());
}

// Googletest builds a new fixture for each test, so each test gets its own UDP port and an empty
// service slot. The terminals of one test share that port, which is how they hear each other on
// loopback.
class AttendanceMeshTest : public ::testing::Test {
protected:
    // Returns a terminal with its clock set but its mesh not started, so that a test can attach
    // the service and its callback before the first datagram arrives.
    std::unique_ptr<Terminal> make(const QString& address, const QString& userId, const QString& role,
                                   bool quiet = false) {
        Terminal::Setup s;
        s.address = address;
        s.userId = userId;
        s.role = role;
        s.udpPort = port;
        s.vendorId = kShop;
        // A period of 100000 seconds far outlasts a test, so a quiet terminal does not add
        // periodic traffic of its own to what the test sends.
        if (quiet) s.presenceSecs = s.maintenanceSecs = 100000;
        auto t = std::make_unique<Terminal>(s);
        t->clock.set(kNow);
        return t;
    }
    // The attendance service over the terminal's own database, session and clock.
    void attend(Terminal& t) {
        // The service is wired by callbacks that hold the terminal by reference, so the terminal
        // must stay alive while the service is used. Call this before mesh->start() and for one
        // terminal at a time, because the fixture holds a single service.
        BooksSession session;
        // The aliasing constructor with an empty owner gives a shared_ptr that points at t.app
        // without owning it, so releasing it never deletes the terminal's database.
        session.database = [&t] { return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &t.app); };
        session.vendorId = [&t] {
            QMutexLocker lock(&t.sessionMutex);
            return t.session.vendorId;
        };
        session.userId = [&t] {
            QMutexLocker lock(&t.sessionMutex);
            return t.session.userId;
        };
        // The session grants no permission at all, so the tests also show that the automatic mark
        // needs none.
        session.hasPermission = [](const QString&) { return false; };
        session.now = [&t] { return t.clock.now(); };
        session.terminalKey = [] { return QStringLiteral("UNK"); };
        service = std::make_unique<AttendanceService>(std::move(session), [&t] {
            QMutexLocker lock(&t.sessionMutex);
            return AttendanceService::SignedIn{t.session.userId, t.session.vendorId, t.session.userName,
                                               t.session.role};
        });
        AttendanceService* s = service.get();
        // The lambda captures the raw service pointer and not the fixture, and it reaches marks
        // without a capture because marks is static.
        t.onPresence = [s] {
            s->markPresentLocally();
            // The count goes up after markPresentLocally has returned, so a test that sees the new
            // value knows the database work of that call is over. It counts calls, including those
            // that change no row.
            marks.fetch_add(1);
        };
    }
    static std::vector<AttendanceRecordRow> records(Terminal& t) {
        return sql::select<AttendanceRecordRow>(t.app.connection());
    }

    quint16 port = freeUdpPort();
    std::unique_ptr<AttendanceService> service;
    // As a static member it keeps its value from one test to the next, which is why the tests that
    // read it set it to 0 first.
    static inline std::atomic<int> marks{0};
};

TEST_F(AttendanceMeshTest, ACashierHearingAnotherCounterIsPresentOnceWithTheArrivalAsCheckIn) {
    marks = 0;
    auto second = make(QStringLiteral("127.0.0.3"), QStringLiteral("U7"), QStringLiteral("cashier"));
    // Only the second counter gets the service. The first one is there to be heard and writes no
    // attendance itself.
    attend(*second);
    auto first = make(QStringLiteral("127.0.0.2"), QStringLiteral("A"), QStringLiteral("admin"));
    ASSERT_TRUE(second->mesh->start());
    ASSERT_TRUE(first->mesh->start());
    ASSERT_TRUE(eventually([&] { return records(*second).size() == 1; }));
    const AttendanceRecordRow row = records(*second).front();
    // The record id is the shop, the day as yyyyMMdd and the user, so one user has one row a day.
    EXPECT_EQ(row.recordId, QStringLiteral("V1-20250305-U7"));
    EXPECT_EQ(row.userId, QStringLiteral("U7"));
    EXPECT_EQ(row.status, QStringLiteral("PRESENT"));
    EXPECT_EQ(row.checkInTime, kNow);
    EXPECT_EQ(row.date, QDateTime(QDate(2025, 3, 5), QTime(0, 0)));
    EXPECT_FALSE(row.isManual);
    EXPECT_FALSE(row.isSynced);

    // Later presences change nothing, even once the clock has moved on within the day.
    second->clock.set(kNow.addSecs(600));
    // Both clocks go to 09:25 on the same day, so a second mark would show up as a check-in of
    // 09:25 in place of 09:15.
    first->clock.set(kNow.addSecs(600));
    const int seen = marks.load();
    // Waiting for three more calls makes sure the service was really asked again before the row is
    // compared.
    ASSERT_TRUE(eventually([&] { return marks.load() >= seen + 3; }));
    const auto after = records(*second);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].checkInTime, kNow);
    // An unchanged modification time shows that the row was not even rewritten with equal values.
    EXPECT_EQ(after[0].lastModifiedAt, row.lastModifiedAt);
    // The terminals go while the fixture's service still exists, because the second one's
    // onPresence holds a raw pointer to it.
    first.reset();
    second.reset();
}

TEST_F(AttendanceMeshTest, OnlySignedDatagramsOfTheOwnShopMarkAndAManualDayStays) {
    marks = 0;
    // The terminal is quiet, so the counts below come from the forged datagrams.
    auto t = make(QStringLiteral("127.0.0.3"), QStringLiteral("U7"), QStringLiteral("cashier"), true);
    attend(*t);
    ASSERT_TRUE(t->mesh->start());
    Forger from2(QStringLiteral("127.0.0.2"), port);
    const QByteArray request = ofShop(Forger::syncRequest(QStringLiteral("A"), kNow));
    from2.send(request);                                                                   // unsigned
    from2.send(Forger::signedWith(kOtherKey, ofShop(Forger::syncRequest(QStringLiteral("A"), kNow))));
    // Each of the three datagrams is wrong in one respect: no signature, another key, or the right
    // key with another shop in the signed body.
    from2.send(Forger::signedWith(kShopKey, ofShop(Forger::syncRequest(QStringLiteral("A"), kNow), QStringLiteral("V2"))));
    // That something does not happen cannot be polled for, so the test gives the datagrams a fixed
    // time to arrive.
    QThread::msleep(300);
    EXPECT_EQ(marks.load(), 0);
    EXPECT_TRUE(records(*t).empty());

    // A day marked absent by hand stays as it is.
    AttendanceRecord absent = AttendanceRecord::create({.recordId = QStringLiteral("V1-20250305-U7"),
                                                        .userId = QStringLiteral("U7"),
                                                        .vendorId = kShop,
                                                        .date = QDateTime(QDate(2025, 3, 5), QTime(0, 0)),
                                                        .status = QStringLiteral("ABSENT"),
                                                        .isManual = true},
                                                       kNow.addSecs(-3600));
    // The row goes straight in through the DAO under the id the automatic mark would use, so the
    // service meets it as the day's existing row.
    t->app.miscDao().upsertAttendanceRecord(AttendanceRecordMapper::toCompanion(absent));
    from2.send(Forger::signedWith(kShopKey, ofShop(Forger::syncRequest(QStringLiteral("A"), kNow))));
    // The count of 1 proves that the signed datagram reached the service, so the ABSENT row below
    // was kept by choice and not for lack of a call.
    ASSERT_TRUE(eventually([&] { return marks.load() == 1; }));
    ASSERT_EQ(records(*t).size(), 1u);
    EXPECT_EQ(records(*t)[0].status, QStringLiteral("ABSENT"));
    EXPECT_FALSE(records(*t)[0].checkInTime.has_value());

    // Another day: the day key pads month and day.
    const QDateTime january(QDate(2026, 1, 9), QTime(8, 5));
    // markPresentLocally takes no time from the datagram. It dates the mark by session.now, so the
    // terminal's clock has to move first.
    t->clock.set(january);
    from2.send(Forger::signedWith(kShopKey, ofShop(Forger::syncRequest(QStringLiteral("A"), january))));
    // The same service instance writes a second row, so what it did for the March day does not
    // stop a mark on another day.
    ASSERT_TRUE(eventually([&] { return records(*t).size() == 2; }));
    const auto rows = records(*t);
    const auto it = std::find_if(rows.begin(), rows.end(),
                                 [](const AttendanceRecordRow& r) { return r.recordId == QLatin1String("V1-20260109-U7"); });
    ASSERT_NE(it, rows.end());
    EXPECT_EQ(it->checkInTime, january);
    t.reset();
}

TEST_F(AttendanceMeshTest, ACounterHearingOnlyItsOwnBroadcastsMarksNobody) {
    marks = 0;
    auto t = make(QStringLiteral("127.0.0.3"), QStringLiteral("U7"), QStringLiteral("cashier"));
    attend(*t);
    ASSERT_TRUE(t->mesh->start());
    QThread::msleep(600); // six of its own presences
    EXPECT_EQ(t->attendance.load(), 0);
    EXPECT_TRUE(records(*t).empty());
    t.reset();
}

TEST_F(AttendanceMeshTest, AnAdministratorOrNobodySignedInIsNeverMarked) {
    struct Case {
        const char* user;
        const char* role;
    };
    // Both spellings of the administrator's role are refused. The last case has a role that is
    // otherwise marked but an empty user id. The mesh is never started here, as the service is
    // called directly.
    for (const Case& c : {Case{"A", "admin"}, Case{"A", "ADMIN"}, Case{"", "cashier"}}) {
        SCOPED_TRACE(c.role);
        auto t = make(QStringLiteral("127.0.0.3"), QString::fromLatin1(c.user), QString::fromLatin1(c.role), true);
        attend(*t);
        EXPECT_FALSE(service->markPresentLocally());
        EXPECT_TRUE(records(*t).empty());
        t.reset();
    }
}

} // namespace
