// The catalogue cache, attendance, damage write-offs, expiry alerts and chat over a real vendor
// database.

#include <gtest/gtest.h>

#include <QSet>
#include <functional>

#include "database/app_database.h"
#include "database/daos/misc_dao.h"
#include "support/fixtures.h"

namespace {

// The fixture opens the database for this vendor. Rows stored under kOther sit in the same tables,
// so a query that forgets its vendor filter returns them and fails the test.
const QString kVendor = QStringLiteral("V1");
const QString kOther = QStringLiteral("V2");
// A fixed instant with which the fixture's clock starts. Stamps taken from that clock can
// therefore be compared exactly and not within a tolerance.
const QDateTime kBase = QDateTime::fromMSecsSinceEpoch(1765800000000LL);
constexpr qint64 kDay = 86400000;
QDateTime atMs(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms); }

// Leaves the row id unset, so an upsert has to find the stored node by vendor and remote id.
// Setting `id` on the result afterwards switches the write to a lookup by row id.
CategoriesCompanion category(qint64 remoteId, const QString& name, bool deleted = false,
                             const QString& vendor = kVendor) {
    CategoriesCompanion c;
    c.vendorId = vendor;
    c.remoteId = remoteId;
    c.name = name;
    c.isDeleted = deleted;
    return c;
}
SubCategoriesCompanion subCategory(qint64 remoteId, qint64 categoryId, const QString& name, bool deleted = false) {
    SubCategoriesCompanion c;
    c.vendorId = kVendor;
    c.remoteId = remoteId;
    c.categoryId = categoryId;
    c.name = name;
    c.isDeleted = deleted;
    return c;
}
ProductTypesCompanion productType(qint64 remoteId, qint64 subCategoryId, const QString& name, bool deleted = false) {
    ProductTypesCompanion c;
    c.vendorId = kVendor;
    c.remoteId = remoteId;
    c.subCategoryId = subCategoryId;
    c.name = name;
    c.isDeleted = deleted;
    return c;
}
// The key doubles as the label. Tests that refuse an insert match on the `attr_key` column, so the
// key passed here decides whether the row is accepted.
AttributeDefinitionsCompanion attribute(qint64 remoteId, qint64 productTypeId, const QString& key,
                                        bool deleted = false) {
    AttributeDefinitionsCompanion c;
    c.vendorId = kVendor;
    c.remoteId = remoteId;
    c.productTypeId = productTypeId;
    c.attrKey = key;
    c.label = key;
    c.isDeleted = deleted;
    return c;
}

// Keeps the order of the rows, and QStringList compares element by element, so a comparison with
// an expected list checks the sorting as well as the content.
template <class Row>
QStringList namesOf(const std::vector<Row>& rows) {
    QStringList out;
    for (const Row& r : rows) out << r.name;
    return out;
}

// Each test gets a database of its own in a temporary folder. `app` is declared last and is
// therefore destroyed first, while the folder it stores into and the clock its callback reads
// still exist.
class MiscDaoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Building the object does not open the database yet, which the empty-list test below
        // relies on. The clock is passed as a callback that reads `clock` at the time of the call,
        // so moving it in the middle of a test affects later stamps.
        app = std::make_unique<AppDatabase>(
            kVendor, folder.path(), [](const QString&) { return kTestPassphrase; }, [this] { return clock.now(); });
    }
    MiscDao& dao() { return app->miscDao(); }
    // Counts the whole table, deleted rows and other vendors' rows included, which the DAO's
    // filtered lists would hide. The table name is joined into the SQL text, so pass literals.
    qint64 count(const char* table) {
        return app->connection()
            .queryScalar(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table))
            .integer();
    }
    // Makes the engine refuse inserts into `table` whose `column` holds `value`.
    void refuseInsert(const char* table, const char* column, const char* value) {
        // The trigger fires on inserts but not on updates, so a stored row may still be renamed to
        // the refused value. ABORT undoes the failing statement and leaves the transaction open:
        // earlier rows of a list disappear only if the DAO rolls back itself. The trigger is named
        // after its table, so a second call for the same table on one connection fails.
        app->connection().executeScript(
            QStringLiteral("CREATE TEMP TRIGGER refuse_%1 BEFORE INSERT ON %1 WHEN NEW.%2 = '%3' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                .arg(QString::fromLatin1(table), QString::fromLatin1(column), QString::fromLatin1(value)));
    }

    TempFolder folder;
    FixedClock clock{kBase};
    std::unique_ptr<AppDatabase> app;
};

// ---- Catalogue cache ------------------------------------------------------------------------------

TEST_F(MiscDaoTest, EmptyIdListsNeverReachTheDatabase) {
    // Each lookup must answer an empty list before it asks for the connection. The results alone
    // would not show this, since a query over an empty database also finds nothing; the proof is
    // the last check, that the database is still closed. Nothing may be written or counted earlier
    // in this test, as that would open it.
    EXPECT_TRUE(dao().getCategoriesByRemoteIds(kVendor, {}).empty());
    EXPECT_TRUE(dao().getSubCategoriesByRemoteIds(kVendor, {}).empty());
    EXPECT_TRUE(dao().getProductTypesByRemoteIds(kVendor, {}).empty());
    EXPECT_TRUE(dao().getAttributeDefinitionsByRemoteIds(kVendor, {}).empty());
    EXPECT_TRUE(dao().getDamagesByProductIds(kVendor, {}).empty());
    EXPECT_TRUE(dao().getDamagesByDamageIds(kVendor, {}).empty());
    EXPECT_TRUE(dao().getDailyAttendanceForIds(kVendor, kBase, {}).empty());
    EXPECT_TRUE(dao().getAttendanceForIdsInDateRange(kVendor, kBase, kBase, {}).empty());
    EXPECT_FALSE(app->isOpened());
}

TEST_F(MiscDaoTest, RemoteIdListsReachPastTheBoundValueLimit) {
    std::vector<CategoriesCompanion> categories;
    std::vector<ProductTypesCompanion> types;
    std::vector<qint64> ids;
    // The multiples of 100 from 100 to 1000 are deleted, ten in all. That leaves 1001 - 10 = 991
    // live categories, while all 1001 product types count, because their list keeps deleted rows.
    for (qint64 r = 1; r <= 1001; ++r) {
        ids.push_back(r);
        categories.push_back(category(r, QStringLiteral("C%1").arg(r), r % 100 == 0));
        types.push_back(productType(r, 1, QStringLiteral("P%1").arg(r), r % 100 == 0));
    }
    // Remote id 5000 exists as a category of the other vendor, so leaving it out depends on the
    // vendor filter. No product type has that id, so in that list it is simply unknown.
    categories.push_back(category(5000, QStringLiteral("foreign"), false, kOther));
    dao().batchUpsertTaxonomy(categories, {}, types, {});
    // The three extra ids must not change the totals. Id 1 now stands at the start and near the
    // end of the list, so slices that were queried apart and merely joined would return its node
    // twice, giving 992 categories instead of 991.
    ids.push_back(5000); // another vendor's node
    ids.push_back(1);    // repeated in a later slice
    ids.push_back(999999);

    const auto cats = dao().getCategoriesByRemoteIds(kVendor, ids);
    EXPECT_EQ(cats.size(), 991u) << "1001 nodes less the 10 deleted ones, each once";
    QSet<qint64> seen;
    for (const auto& c : cats) {
        EXPECT_EQ(c.vendorId, kVendor);
        EXPECT_FALSE(c.isDeleted);
        seen.insert(c.remoteId);
    }
    // As many distinct ids as rows means that no node came back twice. Finding 1001 shows that ids
    // far down the list were asked for too.
    EXPECT_EQ(seen.size(), 991);
    EXPECT_TRUE(seen.contains(1001));
    EXPECT_EQ(dao().getProductTypesByRemoteIds(kVendor, ids).size(), 1001u) << "deleted product types are listed";
}

TEST_F(MiscDaoTest, DeletedNodesAreLeftOutOfCategoryListsOnlyAndFoundOneByOne) {
    dao().upsertCategories({category(1, "live"), category(2, "gone", true)});
    dao().upsertSubCategories({subCategory(11, 1, "live"), subCategory(12, 1, "gone", true)});
    dao().upsertProductTypes({productType(21, 11, "live"), productType(22, 11, "gone", true)});
    dao().upsertAttributeDefinitions({attribute(31, 21, "live"), attribute(32, 21, "gone", true)});

    // `listed` asks for one live and one deleted node together, so 1 means the deleted one was
    // dropped and 2 means it was kept. `deletedFoundAlone` asks for the deleted node by itself,
    // which succeeds for all four kinds. Code that takes a node from a single lookup therefore has
    // to look at isDeleted itself.
    struct Case {
        const char* kind;
        std::function<std::size_t()> listed; // both remote ids asked for
        std::function<bool()> deletedFoundAlone;
        std::size_t expected;
    };
    const std::vector<Case> cases{
        {"category",
         [&] {
             return dao().getCategoriesByRemoteIds(kVendor, {1, 2}).size();
         },
         [&] { return bool(dao().getCategoryByRemoteId(kVendor, 2)); }, 1},
        {"sub-category",
         [&] {
             return dao().getSubCategoriesByRemoteIds(kVendor, {11, 12}).size();
         },
         [&] { return bool(dao().getSubCategoryByRemoteId(kVendor, 12)); }, 1},
        {"product type",
         [&] {
             return dao().getProductTypesByRemoteIds(kVendor, {21, 22}).size();
         },
         [&] { return bool(dao().getProductTypeByRemoteId(kVendor, 22)); }, 2},
        {"attribute",
         [&] {
             return dao().getAttributeDefinitionsByRemoteIds(kVendor, {31, 32}).size();
         },
         [&] { return bool(dao().getAttributeDefinitionByRemoteId(kVendor, 32)); }, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.listed(), c.expected) << c.kind;
        EXPECT_TRUE(c.deletedFoundAlone()) << c.kind;
    }
    // Category 1 is live under the first vendor, so nothing but the vendor keeps it from being
    // found here.
    EXPECT_FALSE(dao().getCategoryByRemoteId(kOther, 1));
}

TEST_F(MiscDaoTest, UpsertsWriteOntoTheVendorsStoredNodeInsteadOfCopyingIt) {
    dao().upsertCategories({category(1, "Dairy")});
    const qint64 rowId = dao().getCategoryByRemoteId(kVendor, 1)->id;

    // Without a row id the stored node of the same vendor and remote id is updated.
    CategoriesCompanion renamed;
    // The name is left unset on purpose. An update writes the fields a companion carries and
    // leaves the others as stored, so "Dairy" must survive while the description is filled in.
    renamed.vendorId = kVendor;
    renamed.remoteId = qint64(1);
    renamed.description = std::optional<QString>(QStringLiteral("Milk and curd"));
    // One list holds remote id 1 for two vendors. The first entry updates the stored row and the
    // second inserts a new one, which makes two rows in total.
    dao().upsertCategories({renamed, category(1, "Dairy", false, kOther)});
    EXPECT_EQ(count("categories"), 2) << "one node per vendor";
    auto stored = dao().getCategoryByRemoteId(kVendor, 1);
    EXPECT_EQ(stored->id, rowId);
    EXPECT_EQ(stored->name, QStringLiteral("Dairy"));
    EXPECT_EQ(stored->description, std::optional<QString>(QStringLiteral("Milk and curd")));

    // By row id.
    CategoriesCompanion byRow;
    // Neither vendor nor remote id is given, so the row id alone has to lead to the row.
    byRow.id = rowId;
    byRow.isDeleted = true;
    dao().upsertCategories({byRow});
    EXPECT_TRUE(dao().getCategoryByRemoteId(kVendor, 1)->isDeleted);

    // A failure takes the whole list back.
    refuseInsert("categories", "name", "bad");
    // Bakery is inserted before the refusal, so its absence afterwards shows a rollback and not
    // merely an early stop. The single lookup also finds deleted nodes, so a miss means that no
    // row is left. The count of 2 is the two vendors' Dairy rows.
    EXPECT_THROW(dao().upsertCategories({category(2, "Bakery"), category(3, "bad"), category(4, "Snacks")}),
                 DatabaseException);
    EXPECT_FALSE(dao().getCategoryByRemoteId(kVendor, 2));
    EXPECT_FALSE(dao().getCategoryByRemoteId(kVendor, 4));
    EXPECT_EQ(count("categories"), 2);
}

TEST_F(MiscDaoTest, NodeListsFilterByParentAndSortNamesByBytes) {
    dao().batchUpsertTaxonomy(
        {category(1, "dairy"), category(2, "Bakery"), category(3, "Zeta"), category(4, "old", true)},
        {subCategory(11, 1, "milk"), subCategory(12, 1, "Curd"), subCategory(13, 2, "bread"),
         subCategory(14, 1, "gone", true)},
        {productType(21, 11, "toned"), productType(22, 13, "white")},
        {attribute(31, 21, "fat"), attribute(32, 21, "gone", true), attribute(33, 22, "size")});
    // Upper-case letters have lower byte values than lower-case ones, so "Zeta" comes before
    // "dairy". A sort that ignores case would give Bakery, dairy, Zeta.
    EXPECT_EQ(namesOf(dao().getCategories(kVendor)), (QStringList{"Bakery", "Zeta", "dairy"}));
    EXPECT_EQ(namesOf(dao().getSubCategories(kVendor)), (QStringList{"Curd", "bread", "milk"}));
    EXPECT_EQ(namesOf(dao().getSubCategories(kVendor, 1)), (QStringList{"Curd", "milk"}));
    // A parent without children gives an empty list. It must not be treated like the call without
    // a parent, which returns the sub-categories of all parents.
    EXPECT_TRUE(dao().getSubCategories(kVendor, 99).empty());
    EXPECT_EQ(namesOf(dao().getProductTypes(kVendor)), (QStringList{"toned", "white"}));
    EXPECT_EQ(namesOf(dao().getProductTypes(kVendor, 13)), (QStringList{"white"}));
    // Attribute 33 belongs to product type 22 and attribute 32 is deleted, so "fat" alone remains.
    // This list leaves deleted definitions out, unlike the lookup by remote ids, which keeps them.
    const auto attrs = dao().getAttributeDefinitions(kVendor, 21);
    ASSERT_EQ(attrs.size(), 1u);
    EXPECT_EQ(attrs.front().attrKey, QStringLiteral("fat"));
    EXPECT_TRUE(dao().getCategories(kOther).empty());
}

TEST_F(MiscDaoTest, ATaxonomyBatchIsStoredWholeOrNotAtAll) {
    dao().batchUpsertTaxonomy({category(1, "Dairy")}, {}, {}, {});
    refuseInsert("attribute_definitions", "attr_key", "bad");

    struct Case {
        const char* name;
        std::function<void()> run;
    };
    // Both cases rename category 1 and add category 2 before something fails. The first fails
    // inside the batch, at an attribute that follows an accepted one, so rows of four tables have
    // to be undone. In the second the batch itself succeeds and has to take part in the caller's
    // transaction: had it committed on its own, the later exception could not undo it.
    const std::vector<Case> cases{
        {"last attribute refused",
         [&] {
             dao().batchUpsertTaxonomy({category(1, "Renamed"), category(2, "Bakery")}, {subCategory(11, 1, "milk")},
                                       {productType(21, 11, "toned")},
                                       {attribute(31, 21, "fat"), attribute(32, 21, "bad")});
         }},
        {"caller's transaction fails after the batch",
         [&] {
             app->connection().transaction([&] {
                 dao().batchUpsertTaxonomy({category(1, "Renamed"), category(2, "Bakery")}, {}, {}, {});
                 throw AppException(QStringLiteral("later step failed"));
             });
         }},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(c.run(), AppException) << c.name;
        // A list holding just "Dairy" shows two things at once: the rename was undone and Bakery
        // is gone. The cases share one database, so the second also needs the first to have left
        // it unchanged.
        EXPECT_EQ(namesOf(dao().getCategories(kVendor)), (QStringList{"Dairy"})) << c.name;
        EXPECT_EQ(count("sub_categories") + count("product_types") + count("attribute_definitions"), 0) << c.name;
    }
}

TEST_F(MiscDaoTest, ATaxonomyBatchAnnouncesItsTablesOnceAfterCommit) {
    // Stored before the listener is added, so this write leaves no entry in `notices`.
    dao().batchUpsertTaxonomy({category(1, "Dairy")}, {}, {}, {});
    std::vector<TableChangeSet> notices;
    app->connection().addChangeListener([&](const TableChangeSet& changes) { notices.push_back(changes); });

    dao().batchUpsertTaxonomy({}, {}, {}, {});
    EXPECT_TRUE(notices.empty()) << "an empty batch changes nothing";

    // Combines the two ways to find a row. Category 1 carries no row id and is matched by vendor
    // and remote id, so it is updated. This one carries row id 4242, which matches nothing, and
    // the write must not fall back to inserting it.
    CategoriesCompanion vanished = category(7, "Snacks");
    vanished.id = qint64(4242); // a row id that no longer names a row
    dao().batchUpsertTaxonomy({category(1, "Dairy and eggs"), vanished}, {}, {productType(21, 11, "toned")}, {});
    // Two tables changed but one notice came, so listeners hear of the batch as a whole. The
    // sub-category and attribute lists were empty, and their tables are not named in it.
    ASSERT_EQ(notices.size(), 1u);
    QSet<QString> tables;
    for (const auto& change : notices.front()) tables.insert(change.table);
    EXPECT_EQ(tables, (QSet<QString>{"categories", "product_types"}));

    EXPECT_EQ(dao().getCategoryByRemoteId(kVendor, 1)->name, QStringLiteral("Dairy and eggs"));
    EXPECT_EQ(count("categories"), 1);
    EXPECT_FALSE(dao().getCategoryByRemoteId(kVendor, 7)) << "a record whose row is gone is dropped";
}

// ---- Attendance -----------------------------------------------------------------------------------

AttendanceRecordsCompanion attendance(const QString& recordId, const QString& userId, const QDateTime& day,
                                      const QString& status = QStringLiteral("PRESENT")) {
    // The vendor is fixed to kVendor; a test that needs another one overwrites it afterwards. The
    // sync fields stay unset unless the test fills them in.
    AttendanceRecordsCompanion c;
    c.recordId = recordId;
    c.userId = userId;
    c.vendorId = kVendor;
    c.date = day;
    c.status = status;
    return c;
}

TEST_F(MiscDaoTest, MarkingADayAgainUpdatesItsStoredRecord) {
    const qint64 rowId = dao().upsertAttendanceRecord(attendance("R1", "U1", kBase));
    // The upsert returns the id of the row it wrote. Getting the same id back shows that the
    // stored record was updated and not replaced by a new one.
    EXPECT_EQ(dao().upsertAttendanceRecord(attendance("R1", "U1", kBase, "HALF_DAY")), rowId);
    // The list form takes known and new records together: R1 is updated and R2 inserted, which
    // makes two rows.
    dao().upsertAttendanceRecords({attendance("R1", "U1", kBase, "ABSENT"), attendance("R2", "U2", kBase)});

    EXPECT_EQ(count("attendance_records"), 2);
    const auto stored = dao().getAttendanceRecord(kVendor, "R1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->id, rowId);
    EXPECT_EQ(stored->status, QStringLiteral("ABSENT"));
    EXPECT_FALSE(dao().getAttendanceRecord(kOther, "R1"));

    // Another vendor's record of that id is not taken over.
    auto foreign = attendance("R1", "U9", kBase);
    // A record id belongs to one vendor in the whole table, whereas a category's remote id may be
    // used once per vendor. The write has to fail, because otherwise V2 would overwrite V1's
    // record or add a second R1.
    foreign.vendorId = kOther;
    EXPECT_THROW(dao().upsertAttendanceRecord(foreign), DatabaseException);
    EXPECT_EQ(dao().getAttendanceRecord(kVendor, "R1")->userId, QStringLiteral("U1"));
}

TEST_F(MiscDaoTest, AttendanceByUsersMatchesTheDayExactlyAndTheRangeInclusively) {
    // Three days at the same time of day. The record "odd" lies one millisecond after day1 and
    // tells an exact match from a match by calendar day.
    const QDateTime day0 = kBase, day1 = kBase.addMSecs(kDay), day2 = kBase.addMSecs(2 * kDay);
    dao().upsertAttendanceRecords({attendance("a0", "U1", day0), attendance("a1", "U1", day1),
                                   attendance("a2", "U1", day2), attendance("b1", "U2", day1),
                                   attendance("c1", "U3", day1), attendance("odd", "U1", day1.addMSecs(1))});
    struct Case {
        const char* name;
        std::vector<AttendanceRecordRow> rows;
        QSet<QString> expected;
    };
    // "odd" is missing for day1 and for the range from day1 to day1, because both compare full
    // timestamps, but it falls inside day0 to day2. The wide range also returns a0 and a2, which
    // lie exactly on its ends, so both bounds are inclusive. A day must be asked for with the same
    // instant it was stored with.
    const std::vector<Case> cases{
        {"one day", dao().getDailyAttendanceForIds(kVendor, day1, {"U1", "U2"}), {"a1", "b1"}},
        {"one day, other vendor", dao().getDailyAttendanceForIds(kOther, day1, {"U1", "U2"}), {}},
        {"range with both ends",
         dao().getAttendanceForIdsInDateRange(kVendor, day0, day2, {"U1"}),
         {"a0", "a1", "a2", "odd"}},
        {"range of one day", dao().getAttendanceForIdsInDateRange(kVendor, day1, day1, {"U1", "U3"}), {"a1", "c1"}},
    };
    for (const Case& c : cases) {
        QSet<QString> got;
        for (const auto& r : c.rows) got.insert(r.recordId);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// ---- Damage records -------------------------------------------------------------------------------

DamageRecordsCompanion damage(const QString& damageId, const QString& productId, qint64 minutes) {
    // `minutes` sets the time of recording, which the damage list sorts by, and the time of the
    // last change, which the change sets compare with. A test that needs them to differ overwrites
    // one afterwards.
    DamageRecordsCompanion c;
    c.damageId = damageId;
    c.productId = productId;
    c.vendorId = kVendor;
    c.quantity = qint64(1);
    c.recordedAt = kBase.addSecs(minutes * 60);
    c.lastModifiedAt = kBase.addSecs(minutes * 60);
    return c;
}

TEST_F(MiscDaoTest, DamageRecordsPageNewestFirstAndListDeletedOnes) {
    // The upserts join the surrounding transaction, so the sixty records are stored in one commit.
    app->connection().transaction([&] {
        for (int i = 0; i < 60; ++i) {
            // Each record has a minute of its own, so the damage id never has to break a tie here.
            // That matters because these ids are not padded: as text, "D9" sorts after "D59".
            auto d = damage(QStringLiteral("D%1").arg(i), QStringLiteral("P%1").arg(i % 3), i);
            d.isDeleted = i == 59;
            dao().upsertDamageRecord(d);
        }
    });
    // Newest first, a page of 50 runs from D59 down to D10 and leaves D9 to D0 for the next. D59
    // is deleted and still heads the list.
    const auto first = dao().getDamageRecords(kVendor, 50);
    ASSERT_EQ(first.size(), 50u);
    EXPECT_EQ(first.front().damageId, QStringLiteral("D59"));
    EXPECT_EQ(first.back().damageId, QStringLiteral("D10"));
    // The key holds the last row's time and its damage id. The next page starts strictly after
    // that row, so D10 is not repeated and the page begins with D9.
    const auto second = dao().getDamageRecords(kVendor, 50, PageKey{{first.back().recordedAt, first.back().damageId}});
    ASSERT_EQ(second.size(), 10u);
    EXPECT_EQ(second.front().damageId, QStringLiteral("D9"));
    EXPECT_TRUE(
        dao().getDamageRecords(kVendor, 50, PageKey{{second.back().recordedAt, second.back().damageId}}).empty());

    // P2 is carried by records 2, 5, 8 up to 59, which is twenty of them with the deleted D59
    // included. Naming P2 twice must not double the rows, and the unknown product adds none.
    EXPECT_EQ(dao().getDamagesByProductIds(kVendor, {"P2", "P2", "none"}).size(), 20u);
    EXPECT_EQ(dao().getDamagesByDamageIds(kVendor, {"D59", "D0"}).size(), 2u);
    EXPECT_TRUE(dao().getDamagesByDamageIds(kOther, {"D59"}).empty());
}

TEST_F(MiscDaoTest, DamageWriteFindsTheStoredWriteOffByItsDamageId) {
    const qint64 rowId = dao().upsertDamageRecord(damage("D1", "P1", 0));
    // Same damage id but a new quantity: the stored row keeps its id and now holds 4. The quantity
    // is replaced and not added to, which would give 5.
    auto more = damage("D1", "P1", 0);
    more.quantity = qint64(4);
    EXPECT_EQ(dao().upsertDamageRecord(more), rowId);
    EXPECT_EQ(dao().getDamagesByDamageIds(kVendor, {"D1"}).front().quantity, 4);

    // Old write-offs without a damage id are separate records, never merged into each other.
    dao().upsertDamageRecord(damage("", "P1", 1));
    dao().upsertDamageRecord(damage("", "P2", 2));
    EXPECT_EQ(count("damage_records"), 3);
}

TEST_F(MiscDaoTest, ChangeSetsOfAttendanceAndDamageTakeUnsyncedRowsButChatDoesNot) {
    const qint64 since = kBase.toMSecsSinceEpoch();
    struct Case {
        const char* id;
        qint64 offsetMs;
        bool synced, expected, expectedChat;
    };
    // Attendance and damage rows are taken if they changed after `since` or are still unsynced,
    // however old they are. Chat goes by time alone. The comparison is strict: the synced row at
    // exactly `since` is left out of all three, and the one a millisecond later is in all three. A
    // chat message that is unsynced but older is therefore not returned.
    const std::vector<Case> cases{
        {"older-unsynced", -5000, false, true, false},
        {"at-since-unsynced", 0, false, true, false},
        {"at-since-synced", 0, true, false, false},
        {"newer-synced", 1, true, true, true},
    };
    for (const Case& c : cases) {
        // The same id, time and flag go into all three tables, so a difference between the results
        // comes from the queries. Both sync fields are set explicitly, since chat messages would
        // otherwise be stamped by the clock and marked unsynced.
        const QDateTime at = kBase.addMSecs(c.offsetMs);
        auto a = attendance(c.id, "U1", kBase);
        a.lastModifiedAt = at;
        a.isSynced = c.synced;
        dao().upsertAttendanceRecord(a);
        auto d = damage(c.id, "P1", 0);
        d.lastModifiedAt = at;
        d.isSynced = c.synced;
        dao().upsertDamageRecord(d);
        ChatMessagesCompanion m;
        m.messageId = QString::fromLatin1(c.id);
        m.vendorId = kVendor;
        m.lastModifiedAt = at;
        m.isSynced = c.synced;
        dao().upsertChatMessage(m);
    }
    QSet<QString> attendanceIds, damageIds, chatIds;
    for (const auto& r : dao().getAttendanceModifiedSince(kVendor, since)) attendanceIds.insert(r.recordId);
    for (const auto& r : dao().getDamageRecordsModifiedSince(kVendor, since)) damageIds.insert(r.damageId);
    for (const auto& r : dao().getChatMessagesModifiedSince(kVendor, since)) chatIds.insert(r.messageId);
    for (const Case& c : cases) {
        EXPECT_EQ(attendanceIds.contains(c.id), c.expected) << c.id;
        EXPECT_EQ(damageIds.contains(c.id), c.expected) << c.id;
        EXPECT_EQ(chatIds.contains(c.id), c.expectedChat) << c.id;
    }
    // With `since` at 0 all the stored rows are new enough, so only the vendor can make the result
    // empty.
    EXPECT_TRUE(dao().getAttendanceModifiedSince(kOther, 0).empty());
}

// ---- Expiry alerts --------------------------------------------------------------------------------

ExpiryAlertsCompanion alert(const QString& batchId, qint64 days, bool acknowledged = false, bool deleted = false) {
    ExpiryAlertsCompanion c;
    c.batchId = batchId;
    c.vendorId = kVendor;
    c.daysToExpiry = days;
    c.isAcknowledged = acknowledged;
    c.isDeleted = deleted;
    return c;
}

TEST_F(MiscDaoTest, ExpiryAlertsAreFoundWhateverTheirStateAndListedNearestFirst) {
    // Stored with the farthest expiry first, so the order of writing cannot pass for the order by
    // days. Acknowledging takes an alert off the open list, but deleting does not: B-gone stays
    // between the alerts at 5 and 120 days.
    dao().upsertExpiryAlert(alert("B-late", 120));
    dao().upsertExpiryAlert(alert("B-soon", 5));
    dao().upsertExpiryAlert(alert("B-seen", 1, true));
    dao().upsertExpiryAlert(alert("B-gone", 40, false, true));

    for (const char* batch : {"B-late", "B-seen", "B-gone"})
        EXPECT_TRUE(dao().getExpiryAlertByBatchId(kVendor, batch)) << batch;
    EXPECT_FALSE(dao().getExpiryAlertByBatchId(kOther, "B-late"));

    QStringList order;
    for (const auto& a : dao().getUnacknowledgedAlerts(kVendor)) order << a.batchId;
    EXPECT_EQ(order, (QStringList{"B-soon", "B-gone", "B-late"}));

    // Years of acknowledged alerts: the open ones are read without visiting them.
    app->connection().transaction([&] {
        // The days repeat from 0 to 89, so many of these alerts are nearer than B-gone at 40 and
        // B-late at 120. A read that walked all alerts by days and skipped the acknowledged ones
        // would pass through them.
        for (int i = 0; i < 300; ++i) dao().upsertExpiryAlert(alert(QStringLiteral("B-old%1").arg(i), i % 90, true));
    });
    // The counter only grows, so it is read after the inserts to leave their work out. Visiting
    // each of the 300 old alerts would cost at least one step apiece, so a difference below 300
    // means they were not all visited.
    const quint64 before = app->connection().stepsRun();
    order.clear();
    for (const auto& a : dao().getUnacknowledgedAlerts(kVendor)) order << a.batchId;
    EXPECT_LT(app->connection().stepsRun() - before, 300u);
    EXPECT_EQ(order, (QStringList{"B-soon", "B-gone", "B-late"}));
}

TEST_F(MiscDaoTest, UpdatingAnExpiryAlertChangesOnlyTheRowItNames) {
    const qint64 id = dao().upsertExpiryAlert(alert("B1", 10));
    struct Case {
        const char* name;
        std::optional<qint64> rowId;
        std::optional<QString> vendor;
        qint64 expected;
    };
    // The update needs a row id and a vendor that match the same row, and it returns the number of
    // rows changed. Without a row id it must change nothing, not the vendor's alerts at large. The
    // successful case comes last because the flag it sets would spoil the checks of the others.
    const std::vector<Case> cases{
        {"no row id", std::nullopt, kVendor, 0},
        {"row id of no row", id + 50, kVendor, 0},
        {"another vendor's record", id, kOther, 0},
        {"the alert", id, kVendor, 1},
    };
    for (const Case& c : cases) {
        ExpiryAlertsCompanion ack;
        if (c.rowId) ack.id = *c.rowId;
        if (c.vendor) ack.vendorId = *c.vendor;
        ack.isAcknowledged = true;
        EXPECT_EQ(dao().updateExpiryAlert(ack), c.expected) << c.name;
        EXPECT_EQ(dao().getExpiryAlertByBatchId(kVendor, "B1")->isAcknowledged, c.expected == 1) << c.name;
    }
    // A row id that matches nothing gives 0 and no new row, so unlike the upsert this call never
    // inserts.
    EXPECT_EQ(count("expiry_alerts"), 1);
}

// ---- Chat -----------------------------------------------------------------------------------------

TEST_F(MiscDaoTest, ChatMessageCompletesItsSyncFieldsAndUpdatesByMessageId) {
    // Both sync fields are left unset. The DAO then stores the message as unsynced and stamps it
    // with the clock's current time.
    ChatMessagesCompanion fresh;
    fresh.messageId = QStringLiteral("M1");
    fresh.vendorId = kVendor;
    fresh.content = QStringLiteral("hello");
    const qint64 rowId = dao().upsertChatMessage(fresh);
    auto stored = dao().getChatMessageById("M1");
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->isSynced);
    EXPECT_EQ(stored->lastModifiedAt, kBase) << "stamped by the database's clock";

    ChatMessagesCompanion synced;
    synced.messageId = QStringLiteral("M1");
    synced.vendorId = kVendor;
    synced.isSynced = true;
    // Much older than the stored stamp and still accepted. This write takes an explicit time as
    // given and does not compare versions, unlike the taxonomy writer tested at the end.
    const QDateTime longAgo = QDateTime::fromMSecsSinceEpoch(1000);
    synced.lastModifiedAt = longAgo;
    EXPECT_EQ(dao().upsertChatMessage(synced), rowId);
    stored = dao().getChatMessageById("M1");
    EXPECT_TRUE(stored->isSynced);
    EXPECT_EQ(stored->lastModifiedAt, longAgo);
    EXPECT_EQ(stored->content, QStringLiteral("hello"));

    // An edit that names no sync fields makes the stored message unsynced and newly changed.
    ChatMessagesCompanion edit;
    edit.messageId = QStringLiteral("M1");
    edit.vendorId = kVendor;
    edit.content = QStringLiteral("hello again");
    // Moves the clock so that a fresh stamp can be told from both earlier ones, kBase and the
    // explicit 1000 ms.
    clock.advanceMs(2500);
    EXPECT_EQ(dao().upsertChatMessage(edit), rowId);
    stored = dao().getChatMessageById("M1");
    EXPECT_FALSE(stored->isSynced);
    EXPECT_EQ(stored->lastModifiedAt, kBase.addMSecs(2500));

    // A message without an id could not be found again for an update, so the DAO raises its own
    // exception before anything is stored.
    ChatMessagesCompanion noId;
    noId.vendorId = kVendor;
    EXPECT_THROW(dao().upsertChatMessage(noId), InvalidDataException);
    // The lookup by message id takes no vendor, so an id has to be unique across vendors. The
    // write must fail and leave the message with its owner.
    ChatMessagesCompanion foreign = synced;
    foreign.vendorId = kOther;
    EXPECT_THROW(dao().upsertChatMessage(foreign), DatabaseException);
    EXPECT_EQ(dao().getChatMessageById("M1")->vendorId, kVendor);
    EXPECT_EQ(count("chat_messages"), 1);
}

TEST_F(MiscDaoTest, ActiveChatIsEveryLiveMessageOldestFirst) {
    app->connection().transaction([&] {
        for (int i = 0; i < 300; ++i) {
            ChatMessagesCompanion m;
            m.messageId = QStringLiteral("M%1").arg(i);
            m.vendorId = i == 7 ? kOther : kVendor;
            // 37 and 300 have no common factor, so each second from 0 to 299 is used exactly once,
            // but not in the order of writing: the second message is at 37 s and the tenth at 33
            // s. Rows returned as they were inserted would fail the order check.
            m.timestamp = kBase.addSecs((i * 37) % 300);
            m.isDeleted = i % 50 == 0;
            dao().upsertChatMessage(m);
        }
    });
    const auto messages = dao().getActiveChatMessages(kVendor);
    // Six messages are deleted, at i = 0, 50, 100, 150, 200 and 250, and message 7 belongs to the
    // other vendor: 300 - 6 - 1 = 293. They come back in one call, with no page size.
    EXPECT_EQ(messages.size(), 293u);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_FALSE(messages[i].isDeleted);
        EXPECT_EQ(messages[i].vendorId, kVendor);
        if (i > 0) {
            EXPECT_LE(messages[i - 1].timestamp, messages[i].timestamp);
        }
    }
}

TEST_F(MiscDaoTest, ExpiryCheckInsertsOneAlertPerBatchAndRefreshesOnlyItsCounts) {
    ProductBatchRow batch;
    batch.batchId = QStringLiteral("B1");
    batch.productId = QStringLiteral("P1");
    batch.vendorId = QStringLiteral("V1");
    batch.batchNumber = QStringLiteral("LOT-9");
    batch.expiryDate = kBase.addMSecs(20 * kDay);
    batch.quantityAvailable = 12;

    const auto id = dao().writeExpiryAlert(batch, kBase);
    ASSERT_TRUE(id);
    // The values follow the declaration order of ExpiryAlertRow. Comparing whole rows means that a
    // field changed by accident fails the test even if nobody thought of checking it.
    ExpiryAlertRow expected{*id,
                            QStringLiteral("P1"),
                            QStringLiteral("B1"),
                            QStringLiteral("V1"),
                            QStringLiteral("LOT-9"),
                            *batch.expiryDate,
                            20,
                            12,
                            alert_level::kCritical,
                            false,
                            std::nullopt,
                            std::nullopt,
                            kBase,
                            QStringLiteral("system"),
                            false,
                            kBase,
                            false};
    ASSERT_EQ(sql::select<ExpiryAlertRow>(app->connection(), QStringLiteral("ORDER BY \"id\"")),
              std::vector<ExpiryAlertRow>{expected});

    // The cloud acknowledged it and marked it synced; a later check changes only the counts.
    app->connection().execute(
        QStringLiteral("UPDATE \"expiry_alerts\" SET \"is_acknowledged\" = 1, \"acknowledged_by\" = 'U2', "
                       "\"is_synced\" = 1"));
    // The days are counted from the time passed in and not from the database's clock, which still
    // stands at kBase: 20 + 50 = 70. The row's lastModifiedAt follows the same argument.
    const QDateTime later = kBase.addMSecs(-50 * kDay); // the batch now seems 70 days away
    batch.quantityAvailable = 4;
    // The same batch and vendor give the id of the existing alert, so repeated checks do not pile
    // up alerts.
    EXPECT_EQ(dao().writeExpiryAlert(batch, later), id);
    // The acknowledgement and its user survive the refresh. The synced flag set by the UPDATE does
    // not: `expected` still has it false, so the refreshed alert counts as unsynced again. The
    // level follows the days, from critical at 20 to warning at 70.
    expected.isAcknowledged = true;
    expected.acknowledgedBy = QStringLiteral("U2");
    expected.daysToExpiry = 70;
    expected.quantityAvailable = 4;
    expected.alertLevel = alert_level::kWarning;
    expected.lastModifiedAt = later;
    EXPECT_EQ(sql::select<ExpiryAlertRow>(app->connection(), QStringLiteral("ORDER BY \"id\"")),
              std::vector<ExpiryAlertRow>{expected});

    // Batches that get no alert leave the stored one as it was.
    struct Case {
        const char* what;
        std::optional<QDateTime> expiry;
        qint64 available;
    };
    // Each batch fails one condition. The first is near its date but has no stock, the second has
    // stock but is too far off, the third has no date to count from. The call returns no id, and
    // the alert from the earlier checks is neither removed nor refreshed.
    const std::vector<Case> none{
        {"no stock", kBase.addMSecs(10 * kDay), 0},
        {"180 days away", kBase.addMSecs(180 * kDay), 4},
        {"no expiry date", std::nullopt, 4},
    };
    for (const Case& c : none) {
        SCOPED_TRACE(c.what);
        ProductBatchRow b = batch;
        b.expiryDate = c.expiry;
        b.quantityAvailable = c.available;
        EXPECT_FALSE(dao().writeExpiryAlert(b, kBase));
        EXPECT_EQ(sql::select<ExpiryAlertRow>(app->connection(), QStringLiteral("ORDER BY \"id\"")),
                  std::vector<ExpiryAlertRow>{expected});
    }

    // The same batch number under another vendor is another alert.
    ProductBatchRow other = batch;
    other.vendorId = QStringLiteral("V2");
    // An empty result would also differ from `id`, so the count that follows is what confirms that
    // a second row was stored.
    EXPECT_NE(dao().writeExpiryAlert(other, kBase), id);
    EXPECT_EQ(count("expiry_alerts"), 2);
}

TEST_F(MiscDaoTest, GlobalNodeWriterKeepsOneRowPerRemoteIdAndTheNewestVersion) {
    // All versions share vendor V1 and remote id 11 and so compete for one row. The name only
    // serves to tell which version is stored.
    const auto version = [](const char* name, std::optional<QDateTime> when, bool deleted = false) {
        CategoriesCompanion c;
        c.vendorId = QStringLiteral("V1");
        c.remoteId = qint64(11);
        c.name = QString::fromUtf8(name);
        c.lastModifiedAt = when;
        c.isDeleted = deleted;
        return c;
    };
    const auto first = dao().writeTaxonomyNodeIfNewer(version("Dairy", atMs(2000)));
    ASSERT_TRUE(first);

    struct Step {
        CategoriesCompanion incoming;
        bool written;
        const char* nameAfter;
    };
    // The steps build on each other, starting from "Dairy" at 2000. An incoming version is written
    // only if it is strictly newer, so an equal time loses, and so does a missing one. A deletion
    // counts as a version like any other: it wins at 3000 and is itself replaced at 4000, which
    // brings the node back.
    const std::vector<Step> steps{
        {version("Same time", atMs(2000)), false, "Dairy"},
        {version("Older", atMs(1000)), false, "Dairy"},
        {version("No time", std::nullopt), false, "Dairy"},
        {version("Deleted upstream", atMs(3000), true), true, "Deleted upstream"},
        {version("Back again", atMs(4000)), true, "Back again"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.nameAfter);
        const auto written = dao().writeTaxonomyNodeIfNewer(s.incoming);
        EXPECT_EQ(written.has_value(), s.written);
        // A refused version returns no id. An accepted one must return the first row's id, as it
        // overwrites that row.
        if (written) {
            EXPECT_EQ(*written, *first);
        }
        // Reads the table without conditions, so a deleted node still shows up as a row and a
        // second copy could not hide.
        const auto all = sql::select<CategoryRow>(app->connection());
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].name, QString::fromUtf8(s.nameAfter));
    }

    // Another vendor's node of the same remote id is its own row.
    CategoriesCompanion otherShop = version("Dairy", atMs(1000));
    otherShop.vendorId = QStringLiteral("V2");
    EXPECT_NE(dao().writeTaxonomyNodeIfNewer(otherShop), first);

    // A stored definition written without a time gives way to any timed version.
    AttributeDefinitionsCompanion attr;
    attr.vendorId = QStringLiteral("V1");
    attr.remoteId = qint64(5);
    attr.label = QStringLiteral("Colour");
    // Inserted directly, past the DAO, to get a stored row that has no modification time.
    const qint64 attrId = sql::insert(app->connection(), attr);
    attr.label = QStringLiteral("Shade");
    attr.optionsJson = std::optional<QString>(QStringLiteral("[]"));
    // One millisecond after the epoch is about the oldest time there is, and it still wins over a
    // missing one. Compare the step "No time" above, where the incoming side lacks the time and
    // loses.
    attr.lastModifiedAt = std::optional<QDateTime>(atMs(1));
    EXPECT_EQ(dao().writeTaxonomyNodeIfNewer(attr), attrId);
    const auto stored = sql::select<AttributeDefinitionRow>(app->connection());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].label, QStringLiteral("Shade"));
    EXPECT_EQ(stored[0].optionsJson, std::optional<QString>(QStringLiteral("[]")));
}

} // namespace
