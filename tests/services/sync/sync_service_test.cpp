// The sync service's two sides: change sets out through the builder, change sets in through the
// registered merge, and no merge at all.

#include <QJsonArray>
#include <QJsonDocument>

#include "database/core/table_ops.h"
#include "services/merge/sync_merge.h"
#include "services/sync/sync_service.h"
#include "support/change_set_fixture.h"

namespace {

using namespace change_sets;

// Notes down what it is handed and applies nothing, so the tests can check the arguments exactly
// as the service passed them on.
class RecordingMerge : public SyncMerge {
public:
    struct Call {
        QJsonObject changes;
        bool fromCloud;
        bool skipDelta;
    };
    void applyChanges(const QJsonObject& changes, bool fromCloud, bool skipDelta) override {
        calls.push_back({changes, fromCloud, skipDelta});
    }
    std::vector<Call> calls;
};

class SyncServiceTest : public ChangeSetTest {
protected:
    // Both dependencies are lambdas that read the fixture when they are called, which is why a
    // later change of `session.role` reaches this service without building a new one.
    SyncService sync{{[this] { return lent(); }, [this] { return session; }}};
};

TEST_F(SyncServiceTest, WithoutAMergeNothingIsApplied) {
    // Even a change set without a single row is refused, so a forgotten merge cannot pass
    // unnoticed.
    const QJsonObject changes{{QStringLiteral("invoices"), QJsonArray{}}};
    EXPECT_THROW(sync.applyChanges(changes, true), AppException);
}

TEST_F(SyncServiceTest, ChangeSetsGoToTheRegisteredMergeWithTheirFlags) {
    RecordingMerge merge;
    sync.setMerge(&merge);
    CustomersCompanion c;
    c.customerId = QStringLiteral("CUST-1");
    c.vendorId = kVendor;
    sql::insert(conn(), c);
    // Asking since the epoch takes in the customer just inserted, so the merge is fed a change set
    // made by the real builder.
    const QJsonObject pulled =
        QJsonDocument::fromJson(sync.getChangesSince(QDateTime::fromMSecsSinceEpoch(0)).json).object();

    sync.applyChanges(pulled, false, true);
    // Leaves out the third argument, and the check on `calls[1]` pins its default to false.
    sync.applyChanges(pulled, true);
    ASSERT_EQ(merge.calls.size(), 2u);
    EXPECT_EQ(merge.calls[0].changes, pulled);
    EXPECT_FALSE(merge.calls[0].fromCloud);
    EXPECT_TRUE(merge.calls[0].skipDelta);
    EXPECT_TRUE(merge.calls[1].fromCloud);
    EXPECT_FALSE(merge.calls[1].skipDelta);

    // Taking the merge away brings the refusal back, and the recorder must not see a third call.
    sync.setMerge(nullptr);
    EXPECT_THROW(sync.applyChanges(pulled, false), AppException);
    EXPECT_EQ(merge.calls.size(), 2u);
}

TEST_F(SyncServiceTest, TheSignedInRoleDecidesTheAdministrativeCategories) {
    // The mixed spelling shows that letter case does not matter.
    for (const QString& role : {QStringLiteral("admin"), QStringLiteral("MANAGER")}) {
        session.role = role;
        EXPECT_TRUE(sync.isAdminOrManager()) << role.toStdString();
    }
    // "administrator" begins with "admin" and is still turned down, so the whole word has to
    // match. An empty role gets no rights either.
    for (const QString& role :
         {QStringLiteral("cashier"), QStringLiteral("delivery_person"), QString(), QStringLiteral("administrator")}) {
        session.role = role;
        EXPECT_FALSE(sync.isAdminOrManager()) << role.toStdString();
    }
}

} // namespace
