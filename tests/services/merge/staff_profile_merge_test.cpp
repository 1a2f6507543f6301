/*
 * Checks the defaults of decoded staff records and the merging of invoice status histories and the
 * shop profile. The staff tests call the decoders directly, while the others send change sets to a
 * Counter and read back the rows or the callbacks. For the profile, watch swaps in an applier that
 * reports elections and hydrations, so it has to be called before the set whose effects are
 * counted.
 */
#include <QJsonArray>
#include <gtest/gtest.h>

#include "database/daos/invoice_dao.h"
#include "database/daos/vendor_dao.h"
#include "services/change_sets/change_set_decoders.h"
#include "services/merge/family_records.h"
#include "services/merge/shop_profile_merge.h"
#include "services/merge/staff_merge.h"
#include "support/log_capture.h"

using namespace merge_test;

namespace {

// A fixed clock, so that a default taken from it can be compared exactly.
const auto kNow = [] { return QDateTime::fromMSecsSinceEpoch(1765792800000); };

// The records carry ids and a modified time and nothing else, so the values asserted come from the
// decoder. joiningDate falls back to the clock passed in, not to lastModifiedAt.
TEST(StaffMergeReaders, MissingKeysTakeTheirDefaults) {
    const Staff staff =
        ChangeSetDecoders::jsonToStaff({{"staffId", "S1"}, {"vendorId", kVendor}, {"lastModifiedAt", at(5)}}, kNow);
    EXPECT_EQ(staff.employmentType, "permanent");
    EXPECT_EQ(staff.salaryType, "consolidated");
    EXPECT_EQ(staff.taxRegime, "new_regime");
    EXPECT_TRUE(staff.isActive);
    EXPECT_EQ(staff.joiningDate, kNow());

    const StaffLeave leave = ChangeSetDecoders::jsonToStaffLeave(
        {{"leaveId", "L1"}, {"vendorId", kVendor}, {"staffId", "S1"}, {"lastModifiedAt", at(5)}}, kNow);
    EXPECT_EQ(leave.totalDays, 1.0);
    EXPECT_EQ(leave.leaveType, "CL");
    EXPECT_EQ(leave.status, "pending");
}

TEST(StaffMergeStatusHistory, AStatusNamingNoneIsStoredAsDraft) {
    const Family& history = family("statusHistory");
    Counter t;
    QJsonObject entry = history.make("INV1", at(5), "n", false);
    // An unknown status does not get the entry refused: it is stored with draft in its place.
    entry.insert("toStatus", "shipped-ish");
    t.fromPeer(setOf(history, {entry}));
    // The row is found by its invoice and the time of the change in milliseconds, at(1) here, and
    // not by the modified time at(5).
    const auto row = t.app.invoiceDao().getStatusHistoryByInvoiceAndTime(
        kVendor, "INV1", QDateTime::fromString(at(1), Qt::ISODateWithMs).toMSecsSinceEpoch());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->toStatus, InvoiceStatus::draft);
}

TEST(StaffMergeStatusHistory, TwoChangesOfOneInvoiceAreApartByTheirMillisecond) {
    const Family& history = family("statusHistory");
    Counter t;
    QJsonObject later = history.make("INV1", at(5), "second", false);
    // This entry differs from the first by a millisecond in changedAt. Were that time kept in
    // whole seconds, the two would fall together and the count would be 1.
    later.insert("changedAt", atMs(1, 1));
    t.fromPeer(setOf(history, {history.make("INV1", at(5), "first", false), later}));
    EXPECT_EQ(t.conn().queryScalar("SELECT COUNT(*) FROM invoice_status_histories").toText(), "2");
}

// ---- the shop profile ----

struct Hydrations {
    // Counts the calls of the second callback that watch hands over; hydrated keeps the vendors
    // given to the first one, in order.
    int elections = 0;
    std::vector<Vendor> hydrated;
};

// The time is the version and the name shows which copy won; the other fields are the same in
// every call. Coordinates and email are left out, so a test that needs them inserts them.
QJsonObject profile(const QString& time, const QString& name) {
    return QJsonObject{{"vendorId", kVendor},  {"businessName", name},   {"gstNumber", "29ABCDE1234F1Z5"},
                       {"address", "MG Road"}, {"state", "Karnataka"},   {"phone", "9800000000"},
                       {"createdAt", at(0)},   {"lastModifiedAt", time}, {"isSynced", true}};
}

// Replaces the applier for vendors with one that reports to h. The callbacks hold h by reference,
// so h must still exist whenever t merges a set.
void watch(Counter& t, Hydrations& h) {
    t.merge->setApplier("vendors", ShopProfileMerge::applier([&h](const Vendor& v) { h.hydrated.push_back(v); },
                                                             [&h] { ++h.elections; }));
}

TEST(ShopProfileMerge, ANewerProfileIsWrittenThenElectedOnceAndHydratedWithIt) {
    Counter t;
    Hydrations h;
    watch(t, h);
    t.fromCloud({{"vendors", QJsonArray{profile(at(5), "First")}}});
    ASSERT_EQ(h.hydrated.size(), 1u);
    EXPECT_EQ(h.elections, 1);
    // Both copies beat the stored version, yet elections and hydrations go from 1 to 2 and not to
    // 3: they run once for the set and see the last winner, Third.
    t.fromCloud({{"vendors", QJsonArray{profile(at(6), "Second"), profile(at(7), "Third")}}});
    EXPECT_EQ(t.app.vendorDao().getVendorById(kVendor)->businessName, "Third");
    EXPECT_EQ(h.elections, 2);
    ASSERT_EQ(h.hydrated.size(), 2u);
    EXPECT_EQ(h.hydrated.back().businessName, "Third");
}

TEST(ShopProfileMerge, TheSameVersionIsNotWrittenButTheStoredProfileIsHydrated) {
    Counter t;
    t.fromCloud({{"vendors", QJsonArray{profile(at(5), "First")}}});
    Hydrations h;
    // Watching starts after the first set, so the counts belong to the repeat alone. Its time
    // equals the stored at(5), so there is no write and no election, but the hydration still runs.
    watch(t, h);
    LogCapture log;
    t.fromCloud({{"vendors", QJsonArray{profile(at(5), "First")}}});
    EXPECT_EQ(h.elections, 0);
    ASSERT_EQ(h.hydrated.size(), 1u);
    EXPECT_EQ(h.hydrated.front().businessName, "First");
    EXPECT_TRUE(log.contains("[_applyVendorChanges] incoming.lastModifiedAt=2026-12-15 10:05:00.000Z, "
                             "existingRow.lastModifiedAt=2026-12-15 10:05:00.000Z, willApply=false"))
        << log.joined().toStdString();
}

TEST(ShopProfileMerge, ReadsCoordinatesFromTextAndTakesNoneFromAPeer) {
    Counter t;
    QJsonObject p = profile(at(5), "First");
    p.insert("latitude", "12.97");
    // Text that is not a number leaves the longitude unset, without turning it into 0 or refusing
    // the rest of the profile.
    p.insert("longitude", "east");
    t.fromCloud({{"vendors", QJsonArray{p}}});
    const auto row = t.app.vendorDao().getVendorById(kVendor);
    EXPECT_EQ(row->latitude, 12.97);
    EXPECT_FALSE(row->longitude);
    EXPECT_FALSE(row->email);

    t.addUser("U3", "cashier");
    t.addUser("U4", "admin");
    for (const char* sender : {"U3", "U4"}) {
        // At at(9) this copy is newer than the stored at(5), so its version would let it win. It
        // is turned away because it comes from a peer, whether the sender is a cashier or an
        // admin.
        t.fromPeer({{"vendors", QJsonArray{profile(at(9), "A peer's")}}}, sender);
        EXPECT_EQ(t.app.vendorDao().getVendorById(kVendor)->businessName, "First") << sender;
    }
}

TEST(ShopProfileMerge, TheHydrationRunsAfterTheChangeSetThroughTheTaxonomy) {
    struct Taxonomy : TaxonomyHydration {
        QStringList names;
        void hydrateSelectedTaxonomy(const Vendor& v) override { names << v.businessName; }
    } taxonomy;
    Counter t;
    // No applier is replaced here, so the merge's own wiring has to reach the taxonomy. The exact
    // list of one name fails on a missing hydration as well as on a doubled one.
    t.merge->setTaxonomy(&taxonomy);
    t.fromCloud({{"vendors", QJsonArray{profile(at(5), "First")}}});
    EXPECT_EQ(taxonomy.names, QStringList{"First"});
}

} // namespace
