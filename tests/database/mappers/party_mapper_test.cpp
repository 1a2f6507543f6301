/*
 * Checks that customer and supplier records come back unchanged after a trip through the database.
 * The typed tests run one body for both kinds, taking the mapper, row struct and table name from
 * PartyKind, and a plain fixture test covers the credit limit that only the customer builder sets.
 * A record becomes a companion (a partial write), is inserted or used to update a row, is read
 * back as a row struct and turned into a model again. The insert has to come first, because the
 * row id it returns drives the later reads and updates.
 */
#include "database/mappers/party_mapper.h"

#include "support/mapper_test_support.h"

namespace {

using namespace mapper_tests;

// Relies on both party types using the same member names. The key goes into the name alone, so
// parties made with different keys still share phone, email and GST number. The timestamps differ
// by 100 ms each, so two swapped time columns would not compare equal.
template <class Party>
void fillParty(Party& p, const QString& key) {
    p.name = QStringLiteral("Party ") + key;
    p.phone = QStringLiteral("9000000001");
    p.email = QStringLiteral("party@example.in");
    p.gstNumber = QStringLiteral("32ABCDE1234F1Z5");
    p.address = QStringLiteral("12 Lake Road");
    p.city = QStringLiteral("Kochi");
    p.district = QStringLiteral("Ernakulam");
    p.state = QStringLiteral("Kerala");
    p.pincode = QStringLiteral("682001");
    p.outstandingBalance = 250.75;
    p.vendorId = kVendor;
    p.isActive = false;
    p.createdAt = at(1765800000100);
    p.createdBy = QStringLiteral("u1");
    p.lastModifiedAt = at(1765800000200);
    p.lastModifiedBy = QStringLiteral("u2");
    p.lastSyncedAt = at(1765800000300);
    p.isSynced = true;
    p.isDeleted = true;
    p.deletedAt = at(1765800000400);
    p.deletedBy = QStringLiteral("u3");
}

// Goes beyond contacts to the sync time and the deletion time and user. Keep this list in step
// with the column names in SavingWithoutContactsClearsThem, which expects a null for each of them.
template <class Party>
void clearContacts(Party& p) {
    p.phone.reset();
    p.email.reset();
    p.gstNumber.reset();
    p.address.reset();
    p.city.reset();
    p.district.reset();
    p.state.reset();
    p.pincode.reset();
    p.lastSyncedAt.reset();
    p.deletedAt.reset();
    p.deletedBy.reset();
}

// Both parties behave alike; each test runs once per kind.
template <class P>
struct PartyKind;
template <>
struct PartyKind<Customer> {
    using Mapper = CustomerMapper;
    using RowMapper = CustomerRowMapper;
    using Row = CustomerRow;
    static inline const QString table = QStringLiteral("customers");
    // Leaves id as the constructor set it, which the first typed test requires to be 0.
    static Customer make(const QString& key) {
        Customer c(at(1765800000000));
        c.customerId = key;
        c.creditLimit = 5000;
        fillParty(c, key);
        return c;
    }
};
template <>
struct PartyKind<Supplier> {
    using Mapper = SupplierMapper;
    using RowMapper = SupplierRowMapper;
    using Row = SupplierRow;
    static inline const QString table = QStringLiteral("suppliers");
    static Supplier make(const QString& key) {
        Supplier s(at(1765800000000));
        s.supplierId = key;
        fillParty(s, key);
        return s;
    }
};

template <class P>
class PartyMapperTest : public MapperTest {};

using PartyTypes = ::testing::Types<Customer, Supplier>;
TYPED_TEST_SUITE(PartyMapperTest, PartyTypes);

TYPED_TEST(PartyMapperTest, NewPartyGetsTheNextRowIdAndReadsItBack) {
    using K = PartyKind<TypeParam>;
    // The fixture is a dependent base inside a typed test, so its members need this->, and read
    // with an explicit row type also needs the template keyword.
    const qint64 firstRow = this->insert(K::Mapper::toCompanion(K::make(QStringLiteral("P-1"))));

    TypeParam second = K::make(QStringLiteral("P-2"));
    ASSERT_EQ(second.id, 0);
    const auto companion = K::Mapper::toCompanion(second);
    // With id absent from the write the database picks the number, so the second insert lands one
    // above the first.
    EXPECT_EQ(absentColumns(companion), QStringList{QStringLiteral("id")});
    const qint64 secondRow = this->insert(companion);
    EXPECT_EQ(secondRow, firstRow + 1);

    const TypeParam back = K::RowMapper::toModel(this->template read<typename K::Row>(secondRow));
    EXPECT_EQ(back.id, secondRow);
    // Comparing companions covers every column written at once. The ids, 0 in one model and
    // secondRow in the other, do not disturb it because neither companion holds an id.
    EXPECT_EQ(K::Mapper::toCompanion(back), companion);
}

TYPED_TEST(PartyMapperTest, RowIdOfTheRecordIsNeverWritten) {
    using K = PartyKind<TypeParam>;
    const qint64 storedRow = this->insert(K::Mapper::toCompanion(K::make(QStringLiteral("P-1"))));
    TypeParam p = K::RowMapper::toModel(this->template read<typename K::Row>(storedRow));
    // A wrong id in the model must not reach the table, otherwise saving an edited record could
    // renumber its row.
    p.id = storedRow + 40;
    EXPECT_EQ(absentColumns(K::Mapper::toCompanion(p)), QStringList{QStringLiteral("id")});
}

TYPED_TEST(PartyMapperTest, SavingWithoutContactsClearsThem) {
    using K = PartyKind<TypeParam>;
    const qint64 rowId = this->insert(K::Mapper::toCompanion(K::make(QStringLiteral("P-1"))));
    TypeParam bare = K::make(QStringLiteral("P-1"));
    clearContacts(bare);
    // Empty optionals have to be present nulls here. If they were left out of the update, the
    // phone stored by the insert would survive.
    this->updateRow(rowId, K::Mapper::toCompanion(bare));
    for (const char* column : {"phone", "email", "gst_number", "address", "city", "district", "state", "pincode",
                               "last_synced_at", "deleted_at", "deleted_by"}) {
        SCOPED_TRACE(column);
        EXPECT_TRUE(this->stored(K::table, QString::fromLatin1(column), rowId).isNull());
    }
    const TypeParam back = K::RowMapper::toModel(this->template read<typename K::Row>(rowId));
    EXPECT_EQ(back.phone, std::nullopt);
    EXPECT_EQ(back.state, std::nullopt);
    EXPECT_EQ(back.outstandingBalance, 250.75);
}

TEST_F(MapperTest, CustomerCreditLimitIsCarried) {
    Customer c = PartyKind<Customer>::make(QStringLiteral("C-9"));
    // Differs from the 5000 that make sets, so a fixed or default limit cannot pass.
    c.creditLimit = 1234.5;
    const Customer back = CustomerRowMapper::toModel(read<CustomerRow>(insert(CustomerMapper::toCompanion(c))));
    EXPECT_EQ(back.creditLimit, 1234.5);
}

} // namespace
