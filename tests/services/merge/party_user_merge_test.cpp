/*
 * Checks how incoming customers, suppliers and users change the rows a terminal holds. The tests
 * build a fresh Terminal, wrap records in changeSet, feed them in through fromPeer or fromCloud
 * and read the result back through the DAOs. The order of the sets within a test matters, because
 * a later copy is judged against the version an earlier one left stored. The party tests turn on
 * where a balance comes from, the user tests on version, password hash, sign-out and the role of
 * the sender.
 */
#include <gtest/gtest.h>

#include "database/core/table_ops.h"
#include "services/merge/catalogue_fixture.h"
#include "services/merge/party_merge.h"
#include "support/log_capture.h"

using namespace merge_test;

namespace {

// ---- parties ----

std::optional<double> supplierBalance(Terminal& t, const QString& id) {
    const auto row = t.app.supplierDao().getSupplierById(kVendor, id);
    // An absent supplier gives nullopt and not 0, so a row that was not written can't pass for one
    // with a zero balance. The callers dereference the result unchecked and so need the supplier
    // stored first.
    if (!row) return std::nullopt;
    return row->outstandingBalance;
}

// The balances sent with the parties, 500 and 800, are not taken over, because here the
// transactions move the balance. With C1 sent at 500 and its sale T1 of 500, the result is 0 + 500
// = 500; taking both would give 1000.
TEST(PartyMerge, WhereMoneyIsAppliedAPartyNewHereStartsAtZeroAndItsSaleCountsOnce) {
    Terminal t;
    t.fromPeer(changeSet(
        {{"customers", QJsonArray{customer("C1", 3, 500)}}, {"suppliers", QJsonArray{supplier("S1", 3, 800)}}}));
    EXPECT_EQ(*t.balance("C1"), 0);
    EXPECT_EQ(*supplierBalance(t, "S1"), 0);

    Terminal u;
    const QJsonObject withSale =
        changeSet({{"customers", QJsonArray{customer("C1", 3, 500)}}, {"transactions", QJsonArray{txn("T1", 500, 5)}}});
    u.fromPeer(withSale);
    // The repeat must add nothing: T1 is already applied, and counting it again would also end at
    // 1000.
    u.fromPeer(withSale);
    EXPECT_EQ(*u.balance("C1"), 500);

    // A first download of the shop brings the same set with the skip flag: the party still starts at
    // 0 here, so its sale must move it or every due reads 0 after a restore.
    Terminal restored;
    restored.fromCloud(withSale, /*skipDelta=*/true);
    restored.fromCloud(withSale, /*skipDelta=*/true);
    EXPECT_EQ(*restored.balance("C1"), 500);
}

// A cashier's terminal takes the balance from the party record itself. C1 comes at versions 3, 3
// and 1: the equal version still replaces 500 with 650, while the older one with 700 is ignored.
TEST(PartyMerge, OnACashiersTerminalEveryCopyNotOlderBringsItsBalance) {
    Terminal t;
    t.role = QStringLiteral("cashier");
    t.fromPeer(changeSet(
        {{"customers", QJsonArray{customer("C1", 3, 500)}}, {"suppliers", QJsonArray{supplier("S1", 3, 800)}}}));
    EXPECT_EQ(*t.balance("C1"), 500);
    EXPECT_EQ(*supplierBalance(t, "S1"), 800);
    t.fromPeer(changeSet(
        {{"customers", QJsonArray{customer("C1", 3, 650)}}, {"suppliers", QJsonArray{supplier("S1", 7, 900)}}}));
    EXPECT_EQ(*t.balance("C1"), 650);
    EXPECT_EQ(*supplierBalance(t, "S1"), 900);
    t.fromPeer(changeSet({{"customers", QJsonArray{customer("C1", 1, 700)}}}));
    EXPECT_EQ(*t.balance("C1"), 650);
}

TEST(PartyMerge, TheDistrictStaysThisTerminalsOwn) {
    Terminal t;
    t.fromPeer(changeSet({{"customers", QJsonArray{customer("C1", 3)}}, {"suppliers", QJsonArray{supplier("S1", 3)}}}));
    CustomersCompanion c;
    // The districts are written straight to the tables, past the merge, so they stand for values
    // held on this terminal alone.
    c.district = QStringLiteral("Ernakulam");
    sql::update(t.conn(), c, QStringLiteral("\"customer_id\" = 'C1'"), {});
    SuppliersCompanion s;
    s.district = QStringLiteral("Thrissur");
    sql::update(t.conn(), s, QStringLiteral("\"supplier_id\" = 'S1'"), {});

    QJsonObject renamed = customer("C1", 9);
    renamed.insert("name", "Renamed");
    // An explicit null is sent here, not just a missing key: copying it over with the newer
    // version 9 would blank the stored district while the new name lands.
    renamed.insert("district", QJsonValue());
    t.fromPeer(changeSet(
        {{"customers", QJsonArray{renamed}}, {"suppliers", QJsonArray{supplier("S1", 9, 0, {{"name", "Renamed"}})}}}));
    const auto customerRow = t.app.customerDao().getCustomerById(kVendor, "C1");
    const auto supplierRow = t.app.supplierDao().getSupplierById(kVendor, "S1");
    EXPECT_EQ(customerRow->name, "Renamed");
    EXPECT_EQ(customerRow->district, "Ernakulam");
    EXPECT_EQ(supplierRow->name, "Renamed");
    EXPECT_EQ(supplierRow->district, "Thrissur");
}

// A null gstNumber falls back to gstin, so S1 gets the 32 number. S2 sends both, and its own
// gstNumber wins over the differing gstin.
TEST(PartyMerge, ASuppliersGstNumberMayComeAsGstin) {
    Terminal t;
    t.fromPeer(changeSet(
        {{"suppliers",
          QJsonArray{supplier("S1", 3, 0, {{"gstNumber", QJsonValue()}, {"gstin", "32ABCDE1234F1Z5"}}),
                     supplier("S2", 3, 0, {{"gstNumber", "29AAAAA0000A1Z5"}, {"gstin", "32ABCDE1234F1Z5"}})}}}));
    EXPECT_EQ(t.app.supplierDao().getSupplierById(kVendor, "S1")->gstNumber, "32ABCDE1234F1Z5");
    EXPECT_EQ(t.app.supplierDao().getSupplierById(kVendor, "S2")->gstNumber, "29AAAAA0000A1Z5");
}

TEST(PartyMerge, ManyCustomersAreLookedUpAndWrittenFiveHundredAtATime) {
    Terminal t;
    QJsonArray customers;
    for (int i = 0; i < 1200; ++i) customers.append(customer(QStringLiteral("C%1").arg(i, 4, 10, QChar('0')), 3));
    QStringList groups;
    // The hook notes the category and the index of a finished group, counted from 0. 1200
    // customers make groups of 500, 500 and 200, hence customers0 to customers2; the row count
    // below shows that the short last group was written too.
    t.afterGroup = [&](const QString& category, int group) { groups << category + QString::number(group); };
    t.fromPeer(changeSet({{"customers", customers}}));
    EXPECT_EQ(groups, (QStringList{"customers0", "customers1", "customers2"}));
    EXPECT_EQ(t.app.customerDao().getCustomerCount(kVendor), 1200);
}

// ---- users ----

const QString kT0 = QStringLiteral("2026-12-15T10:05:00.000Z");
// One millisecond is the smallest step to a newer version, so a comparison cut to whole seconds
// would take both times as equal and fail the tests that use it.
const QString kT0plus1ms = QStringLiteral("2026-12-15T10:05:00.001Z");

std::optional<UserRow> storedUser(Terminal& t, const QString& id) { return t.app.userDao().getUserById(id); }

TEST(UserMerge, TheSameVersionIsSkippedFromEitherSource) {
    Terminal t;
    const QJsonObject set = changeSet({{"users", QJsonArray{user("U5", kT0)}}});
    t.fromCloud(set);
    ASSERT_TRUE(storedUser(t, "U5")->isSynced);
    // Counting starts after the first set, so the insert is left out and a write by either repeat
    // shows up.
    WriteCount writes(t, "users");
    t.fromCloud(set);
    t.fromPeer(set);
    EXPECT_EQ(writes.take(), 0);
    EXPECT_TRUE(storedUser(t, "U5")->isSynced);
}

// The second copy is newer by a millisecond, so its name lands, but its empty passwordHash must
// not replace the stored one, or U5 would be left without a hash.
TEST(UserMerge, AnEmptyHashKeepsTheStoredOne) {
    Terminal t;
    t.fromCloud(changeSet({{"users", QJsonArray{user("U5", kT0)}}}));
    t.fromCloud(
        changeSet({{"users", QJsonArray{user("U5", kT0plus1ms, {{"passwordHash", ""}, {"fullName", "Renamed"}})}}}));
    const auto row = storedUser(t, "U5");
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->passwordHash, "$2b$10$abcdefghijklmnopqrstuv");
    EXPECT_EQ(row->fullName, "Renamed");
    // One new here without a hash has none.
    t.fromCloud(changeSet({{"users", QJsonArray{user("U6", kT0, {{"passwordHash", QJsonValue()}})}}}));
    EXPECT_EQ(storedUser(t, "U6")->passwordHash, "");
}

// A sign-out needs two things: the record is for U1, and it wins over the stored version. The last
// case is blocked as well but lies one millisecond before kT0, so it loses and has no effect.
TEST(UserMerge, OnlyTheSignedInUsersBlockingSignsOut) {
    struct Case {
        const char* name;
        QJsonObject record;
        int signOuts;
    };
    const Case cases[] = {
        {"the signed-in user blocked", user("U1", kT0plus1ms, {{"isBlocked", true}}), 1},
        {"the signed-in user made inactive", user("U1", kT0plus1ms, {{"isActive", false}}), 1},
        {"the signed-in user deleted", user("U1", kT0plus1ms, {{"isDeleted", true}}), 1},
        {"another user blocked", user("U5", kT0plus1ms, {{"isBlocked", true}}), 0},
        {"an older copy of the signed-in user blocked",
         user("U1", QStringLiteral("2026-12-15T10:04:59.999Z"), {{"isBlocked", true}}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new terminal for each case keeps signOuts and the stored versions from carrying over
        // to the next one.
        Terminal t;
        t.fromCloud(changeSet({{"users", QJsonArray{user("U1", kT0, {{"role", "admin"}}), user("U5", kT0)}}}));
        // Capture begins after the setup set, so the log lines counted below come from the case's
        // own record.
        LogCapture log;
        t.fromCloud(changeSet({{"users", QJsonArray{c.record}}}));
        EXPECT_EQ(t.signOuts.load(), c.signOuts);
        EXPECT_EQ(log.lines().count(QStringLiteral(
                      "SyncService: Current user U1 has been blocked, deactivated, or deleted. Forcing logout.")),
                  c.signOuts);
    }
}

TEST(UserMerge, ARestrictedPeersUsersAreDropped) {
    Terminal t;
    // The sender's role is looked up among the users stored here, so U9 has to exist as a cashier
    // before its set arrives. The whole record of U5 is dropped, not just its admin role.
    t.addUser("U9", "cashier");
    t.fromPeer(changeSet({{"users", QJsonArray{user("U5", kT0, {{"role", "admin"}})}}}), "U9");
    EXPECT_FALSE(storedUser(t, "U5").has_value());
}

} // namespace
