// The staff access object: the live, active and login-less lists, the lookups that must find
// deleted staff, id lists past the engine's bound-value limit, the row-id upserts that fall back to
// the staff id, and the change set.

#include "database/daos/staff_dao.h"
#include "support/document_dao_fixture.h"

namespace {

using namespace document_daos;

// The defaults describe an active, undeleted member of kVendor without a login, so a test spells
// out only what differs. Tests fill this by position, as in {"S4", "Dev", std::nullopt, true,
// true} for a deleted one, so reordering the fields would silently change what they store.
struct Staffer {
    QString id;
    QString name;
    std::optional<QString> userId = std::nullopt;
    bool active = true;
    bool deleted = false;
    QString vendor = kVendor;
};

// Leaves the row id, the modification time and the sync flag unset. A test that needs one of them
// assigns it afterwards, as the batch and change set tests do.
StaffTableCompanion staffRecord(const Staffer& s) {
    StaffTableCompanion c;
    c.staffId = s.id;
    c.vendorId = s.vendor;
    c.name = s.name;
    c.userId = s.userId;
    c.isActive = s.active;
    c.isDeleted = s.deleted;
    return c;
}

// Keeps the order of the rows, which the list test relies on to check sorting. Tests that don't
// care about order sort the result themselves.
QStringList idsOf(const std::vector<StaffRow>& rows) {
    QStringList ids;
    for (const StaffRow& r : rows) ids << r.staffId;
    return ids;
}

class StaffDaoTest : public DocumentDaoTest {
protected:
    StaffDao& staff() { return db.staffDao(); }
    // Inserts past the access object, so a test's starting rows don't depend on the upserts it may
    // be checking. The result serves as the row id in the upsert and batch tests.
    qint64 add(const Staffer& s) { return sql::insert(conn(), staffRecord(s)); }
    // Reads through a lookup that also returns deleted staff, so an empty result means the shop
    // has no such row at all, not that it is hidden.
    std::optional<StaffRow> stored(const QString& id, const QString& vendor = kVendor) {
        return staff().getStaffById(vendor, id);
    }
};

TEST_F(StaffDaoTest, ListsKeepTheirFiltersAndNameOrder) {
    // Added out of name order, with each filter's odd one out.
    add({"S5", "Esha", std::nullopt, true, false, kOtherVendor});
    // Chitra is inactive and has no login. Her absence from the login-less list shows that it asks
    // for active staff too.
    add({"S3", "Chitra", std::nullopt, false});
    add({"S2", "Bhim", QStringLiteral("U2")});
    add({"S4", "Dev", std::nullopt, true, true});
    add({"S1", "Asha"});
    add({"S6", "Farah", QStringLiteral("U6"), false});

    struct Case {
        const char* list;
        std::function<std::vector<StaffRow>()> run;
        QStringList expected;
    };
    // Name order (Asha, Bhim, Chitra, Farah) gives S1, S2, S3, S6, while the rows went in as S3,
    // S2, S1, S6.
    const std::vector<Case> cases = {
        {"all", [&] { return staff().getAllStaff(kVendor); }, {"S1", "S2", "S3", "S6"}},
        {"active", [&] { return staff().getActiveStaff(kVendor); }, {"S1", "S2"}},
        {"without a login", [&] { return staff().getNonAppStaff(kVendor); }, {"S1"}},
        {"other shop", [&] { return staff().getAllStaff(kOtherVendor); }, {"S5"}},
    };
    for (const Case& c : cases) EXPECT_EQ(idsOf(c.run()), c.expected) << c.list;
}

TEST_F(StaffDaoTest, LookupsFindDeletedStaffOfTheirShopOnly) {
    // S1 is deleted and inactive and shares U1 with S2, so one row serves both the deleted lookup
    // and the shared login.
    add({"S1", "Asha", QStringLiteral("U1"), false, true});
    add({"S2", "Bhim", QStringLiteral("U1")});
    add({"S9", "Esha", QStringLiteral("U9"), true, false, kOtherVendor});

    const auto byId = staff().getStaffById(kVendor, QStringLiteral("S1"));
    ASSERT_TRUE(byId);
    EXPECT_TRUE(byId->isDeleted);
    EXPECT_FALSE(staff().getStaffById(kVendor, QStringLiteral("S9")));

    // Two staff records name one login user: the first is given, not an error.
    const auto byUser = staff().getStaffByUserId(kVendor, QStringLiteral("U1"));
    ASSERT_TRUE(byUser);
    EXPECT_TRUE(byUser->staffId == QStringLiteral("S1") || byUser->staffId == QStringLiteral("S2"));
    EXPECT_FALSE(staff().getStaffByUserId(kVendor, QStringLiteral("U9")));
    EXPECT_TRUE(staff().getStaffByUserId(kOtherVendor, QStringLiteral("U9")));
}

TEST_F(StaffDaoTest, IdListWithoutIdsSendsNothingAndLongListsComeWhole) {
    // These two checks have to come before any insert: once the rows below are written the
    // database is open, and isOpened() could no longer tell whether the empty list had touched it.
    EXPECT_TRUE(staff().getStaffByIds(kVendor, {}).empty());
    EXPECT_FALSE(db.isOpened()) << "an empty id list must not reach the database";

    QStringList ids;
    conn().transaction([&] {
        for (int i = 0; i < 1001; ++i) {
            ids << numbered(QStringLiteral("S"), i);
            // Even numbers are stored as deleted, 501 of the 1001, so a lookup that dropped
            // deleted staff would return about half the list.
            add({ids.back(), QStringLiteral("n"), std::nullopt, true, i % 2 == 0});
        }
        add({"X1", "Esha", std::nullopt, true, false, kOtherVendor});
    });
    QStringList asked = ids;
    // The list now holds 1013 ids. The ten repeats stand at the far end from their first mention,
    // so if the lookup splits the list, duplicates have to be dropped across the parts and not
    // just within one.
    asked << ids.mid(0, 10) << QStringLiteral("X1") << QStringLiteral("missing");

    QStringList got = idsOf(staff().getStaffByIds(kVendor, asked));
    // Only the result is sorted. The comparison therefore needs numbered() to give ids whose text
    // order follows the counter.
    got.sort();
    EXPECT_EQ(got, ids) << "every stored id once, deleted ones included, none of another shop";
}

TEST_F(StaffDaoTest, UpsertFindsTheRowByRowIdThenByStaffIdWithinTheShop) {
    const qint64 asha = add({"S1", "Asha", QStringLiteral("U1")});
    const qint64 bhim = add({"S2", "Bhim"});
    const qint64 foreign = add({"S9", "Esha", std::nullopt, true, false, kOtherVendor});

    struct Case {
        const char* what;
        StaffTableCompanion record;
        std::optional<qint64> expectedRow; // none: a new row
        QString storedName;                // empty: the upsert must fail
    };
    // Sets only the name besides the keys, and the row id only when one is given. The login and
    // the flags stay absent, which lets the check after the loop show that U1 survived two renames
    // of S1.
    auto change = [](std::optional<qint64> rowId, const QString& key, const QString& name,
                     const QString& vendor = kVendor) {
        StaffTableCompanion c;
        if (rowId) c.id = *rowId;
        c.staffId = key;
        c.vendorId = vendor;
        c.name = name;
        return c;
    };
    // The cases run in order on the same rows: S1 becomes "Asha K" in the first and "Asha M" in
    // the third. Row id 777 belongs to no row, so the third has to reach S1 by its staff id.
    const std::vector<Case> cases = {
        {"known staff id, no row id", change(std::nullopt, "S1", "Asha K"), asha, "Asha K"},
        {"row id of a stored row", change(bhim, "S2", "Bhim R"), bhim, "Bhim R"},
        {"row id of no row, known staff id", change(777, "S1", "Asha M"), asha, "Asha M"},
        {"new staff id", change(std::nullopt, "S3", "Chitra"), std::nullopt, "Chitra"},
        {"staff id of another shop", change(std::nullopt, "S9", "Taken"), std::nullopt, QString()},
        {"row id of another shop", change(foreign, "S9", "Taken"), std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        if (c.storedName.isEmpty()) {
            // S9 belongs to the other shop. Naming it by staff id or by row id under kVendor has
            // to throw, not rename it or move it over.
            EXPECT_ANY_THROW(staff().upsertStaff(c.record)) << c.what;
            continue;
        }
        const qint64 row = staff().upsertStaff(c.record);
        if (c.expectedRow)
            EXPECT_EQ(row, *c.expectedRow) << c.what;
        else
            EXPECT_FALSE(row == asha || row == bhim || row == foreign) << c.what;
        const auto s = stored(c.record.staffId.value());
        ASSERT_TRUE(s) << c.what;
        // The returned id has to be that of the row now holding the staff id, whether it was
        // updated or inserted.
        EXPECT_EQ(s->id, row) << c.what;
        EXPECT_EQ(s->name, c.storedName) << c.what;
    }
    // Fields the records left out are kept.
    EXPECT_EQ(stored("S1")->userId, QStringLiteral("U1"));
    // Read back after both refused writes, to show that neither reached the other shop's row
    // before failing.
    const auto other = stored("S9", kOtherVendor);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->name, QStringLiteral("Esha"));
    EXPECT_EQ(idsOf(staff().getAllStaff(kVendor)), QStringList({"S1", "S2", "S3"}));
}

TEST_F(StaffDaoTest, BatchTakesStoredRowIdsAndIsWrittenWholeOrNotAtAll) {
    const qint64 asha = add({"S1", "Asha", QStringLiteral("U1")});
    // An empty batch has to return without throwing.
    staff().upsertStaffBatch({});

    // Carries no row id, so the batch must find the stored row through S1. The login is left out
    // and must still be U1 after the rename.
    StaffTableCompanion rename;
    rename.staffId = QStringLiteral("S1");
    rename.vendorId = kVendor;
    rename.name = QStringLiteral("Asha K");
    StaffTableCompanion fresh = staffRecord({"S2", "Bhim"});
    // A row id the merge copied in but that names no row is inserted as given, and S1 is taken.
    StaffTableCompanion clash = staffRecord({"S1", "Clash"});
    // A single upsert falls back to the staff id when its row id names nothing, as with 777 above.
    // The batch does not: this record goes in as a new row and collides with the stored S1.
    clash.id = 9999;
    StaffTableCompanion after = staffRecord({"S3", "Chitra"});

    // The clash stands third on purpose: the rename and S2 come before it and have to be undone,
    // and S3 after it must not be written either.
    EXPECT_ANY_THROW(staff().upsertStaffBatch({rename, fresh, clash, after}));
    EXPECT_EQ(stored("S1")->name, QStringLiteral("Asha")) << "the failure takes the whole list back";
    EXPECT_FALSE(stored("S2"));
    EXPECT_FALSE(stored("S3"));

    // The same records without the clash go through, which shows that the clash alone caused the
    // failure.
    staff().upsertStaffBatch({rename, fresh, after});
    const auto s1 = stored("S1");
    ASSERT_TRUE(s1);
    EXPECT_EQ(s1->id, asha);
    EXPECT_EQ(s1->name, QStringLiteral("Asha K"));
    EXPECT_EQ(s1->userId, QStringLiteral("U1"));
    EXPECT_TRUE(stored("S2"));
    EXPECT_TRUE(stored("S3"));
}

TEST_F(StaffDaoTest, ChangeSetCarriesNewerAndUnsyncedRowsDeletedOnesIncluded) {
    const QDateTime since = local(2025, 6, 1, 12);
    struct Row {
        const char* id;
        QDateTime modified;
        bool synced;
        bool deleted;
        QString vendor;
    };
    // Each id says what its row is. A row belongs in the set when it is unsynced or its time is
    // strictly later than since: one millisecond later is enough, while a synced row at exactly
    // since stays out.
    const std::vector<Row> rows = {
        {"newer", since.addMSecs(1), true, false, kVendor},
        {"at since, synced", since, true, false, kVendor},
        {"at since, unsynced", since, false, false, kVendor},
        {"older, unsynced", since.addDays(-3), false, false, kVendor},
        {"older, synced", since.addDays(-3), true, false, kVendor},
        {"newer, deleted", since.addDays(1), true, true, kVendor},
        {"other shop", since.addDays(1), false, false, kOtherVendor},
    };
    for (const Row& r : rows) {
        StaffTableCompanion c = staffRecord({r.id, "n", std::nullopt, true, r.deleted, r.vendor});
        // staffRecord leaves these two fields unset, so they are filled here before the insert.
        c.lastModifiedAt = r.modified;
        c.isSynced = r.synced;
        sql::insert(conn(), c);
    }
    QStringList changed = idsOf(staff().getStaffModifiedSince(kVendor, since.toMSecsSinceEpoch()));
    changed.sort();
    EXPECT_EQ(changed, QStringList({"at since, unsynced", "newer", "newer, deleted", "older, unsynced"}));
    // From time 0 every row of the shop counts as newer, synced or not: six of the seven, the
    // other shop's row being left out.
    EXPECT_EQ(staff().getStaffModifiedSince(kVendor, 0).size(), 6u);
}

} // namespace
