// Salary advances: what a grant stores and posts, who may grant, and the amounts refused.

#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "database/daos/payroll_dao.h"
#include "services/books/books_fixture.h"
#include "services/session/database_service.h"
#include "services/staff/salary_advance_service.h"
#include "utils/app_exception.h"
#include "utils/error_handler.h"

namespace books_test {
namespace {

// Counter ABC of shop V1, with an administrator, a manager holding "advance_manage" or a cashier
// signed in, and a database that can be taken away.
class SalaryAdvanceServiceTest : public ::testing::Test {
protected:
    // The default accounts have to exist before a grant is posted, since the entries checked below
    // name 1103, 1001 and 1002.
    SalaryAdvanceServiceTest() {
        abc.accounting.seedDefaultAccounts();
        abc.clock.set(kNow);
    }

    // Starts from the terminal's own session and replaces three callbacks. They capture the
    // fixture and read open, userId, role and rights when they are called, so a test can change
    // these after the service has been built and the next call sees the change.
    BooksSession session() {
        BooksSession s = abc.session();
        s.database = [this]() -> std::shared_ptr<AppDatabase> {
            if (!open) throw AppException(DatabaseService::kNotInitialized);
            // An aliasing pointer with an empty owner: it points at the terminal's database but
            // never deletes it, so abc stays the sole owner and must outlive whatever holds the
            // pointer.
            return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &abc.app);
        };
        s.userId = [this] { return userId; };
        // An administrator passes whatever rights holds, which is why the first test can grant
        // without signing in.
        s.hasPermission = [this](const QString& key) { return role == QLatin1String("admin") || rights.contains(key); };
        return s;
    }
    void signIn(const QString& r, const QStringList& keys) {
        role = r;
        rights = keys;
        // The user id is the role in capitals, so "cashier" signs in as "CASHIER"; before any
        // signIn the id is "A".
        userId = r.toUpper();
    }
    qint64 advanceRows() { return abc.countRows(QStringLiteral("salary_advances")); }
    SalaryAdvance grant(double amount, int emis, const QString& mode = QStringLiteral("cash"),
                        const std::optional<QString>& purpose = std::nullopt) {
        return service.createAdvance(QStringLiteral("S1"), QStringLiteral("Ravi Kumar"), amount, emis, kAdvanceDay, mode,
                                     purpose);
    }

    const QDateTime kNow{QDate(2025, 6, 5), QTime(10, 30)};
    // Ten seconds before the clock's time, so the entryDate check can tell the day passed by the
    // caller from the moment of the grant.
    const QDateTime kAdvanceDay{QDate(2025, 6, 5), QTime(10, 29, 50)};
    Terminal abc{QStringLiteral("ABC")};
    bool open = true;
    QString role = QStringLiteral("admin");
    QString userId = QStringLiteral("A");
    QStringList rights;
    // Declared last because members are built in order: session() and the bridge both need abc,
    // which must already exist.
    SalaryAdvanceService service{session(), abc.bridge};
};

TEST_F(SalaryAdvanceServiceTest, AGrantIsStoredOwingItsWholeAmountAndPostedAgainstCashOrBank) {
    struct Case {
        const char* mode;
        const char* credited;
    };
    for (const Case& c : {Case{"cash", "1001"}, Case{"bank_transfer", "1002"}}) {
        SCOPED_TRACE(c.mode);
        const SalaryAdvance a = grant(10000, 3, QString::fromLatin1(c.mode), QStringLiteral("Medical"));
        // The journal posting runs apart from the grant, so the entries can be looked up only
        // after it has finished.
        abc.bridge.waitForPostings();

        EXPECT_TRUE(QRegularExpression(QStringLiteral("^V1-ADV-ABC-\\d{13}-[1-9]\\d\\d$")).match(a.advanceId).hasMatch())
            << a.advanceId.toStdString();
        const auto stored = abc.app.payrollDao().getSalaryAdvanceById(kVendor, a.advanceId);
        ASSERT_TRUE(stored);
        // 10,000 over 3 instalments is 3,333.33 to the paisa. Three of those make 9,999.99, so the
        // balance is checked on its own and must be the full 10,000.
        EXPECT_DOUBLE_EQ(stored->emiAmount, 3333.33);
        EXPECT_DOUBLE_EQ(stored->balanceAmount, 10000);
        EXPECT_DOUBLE_EQ(stored->advanceAmount, 10000);
        EXPECT_EQ(stored->paidEMIs, 0);
        EXPECT_EQ(stored->totalEMIs, 3);
        EXPECT_EQ(stored->status, QStringLiteral("active"));
        EXPECT_EQ(stored->paymentMode, QString::fromLatin1(c.mode));
        EXPECT_EQ(stored->purpose, QStringLiteral("Medical"));
        EXPECT_EQ(stored->createdBy, QStringLiteral("A"));
        EXPECT_FALSE(stored->isSynced);

        const auto live = abc.entries(QStringLiteral("advance"), a.advanceId);
        ASSERT_EQ(live.size(), 1u);
        // Posted amounts are in paise: 10,000 rupees is 1000000, debited to 1103 and credited in
        // full to the account of the payment mode.
        EXPECT_EQ(posted(live.front()), (std::vector<Posted>{{QStringLiteral("1103"), 'D', 1000000},
                                                             {QString::fromLatin1(c.credited), 'C', 1000000}}));
        EXPECT_EQ(live.front().narration, QStringLiteral("Salary advance to Ravi Kumar"));
        EXPECT_EQ(live.front().entryDate, kAdvanceDay);
    }
    // Both passes of the loop granted to S1, hence two advances; S2 has none.
    EXPECT_EQ(service.getAdvancesForStaff(QStringLiteral("S1")).size(), 2u);
    EXPECT_TRUE(service.getAdvancesForStaff(QStringLiteral("S2")).empty());
}

TEST_F(SalaryAdvanceServiceTest, OnlyAHolderOfAdvanceManageGrantsAndOnlyAPayableAmount) {
    signIn(QStringLiteral("cashier"), {QStringLiteral("staff_view")});
    try {
        grant(6000, 3);
        ADD_FAILURE() << "a cashier granted an advance";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), AppErrorHandler::kForbidden);
    }

    signIn(QStringLiteral("manager"), {QStringLiteral("staff_view"), QStringLiteral("advance_manage")});
    struct Refused {
        double amount;
        int emis;
        QString message;
    };
    // NaN compares false with every number, so a plain "amount <= 0" test would let it through,
    // and infinity is greater than zero. Both therefore need a refusal of their own. The last case
    // has a good amount but no instalments to divide it by.
    for (const Refused& r : {Refused{0, 3, SalaryAdvanceService::kBadAmount},
                             Refused{-500, 3, SalaryAdvanceService::kBadAmount},
                             Refused{std::numeric_limits<double>::quiet_NaN(), 3, SalaryAdvanceService::kBadAmount},
                             Refused{std::numeric_limits<double>::infinity(), 3, SalaryAdvanceService::kBadAmount},
                             Refused{6000, 0, SalaryAdvanceService::kNoInstalments}}) {
        SCOPED_TRACE(r.amount);
        try {
            grant(r.amount, r.emis);
            ADD_FAILURE() << "refused amount granted";
        } catch (const ValidationException& e) {
            EXPECT_EQ(e.message(), r.message);
        }
    }
    // Waiting first makes the zero counts meaningful: a posting still on its way would otherwise
    // be missed.
    abc.bridge.waitForPostings();
    EXPECT_EQ(advanceRows(), 0);
    EXPECT_EQ(abc.countRows(QStringLiteral("journal_entries")), 0);
    EXPECT_EQ(abc.gateway.nudges(), 0);

    const SalaryAdvance a = grant(6000, 3);
    EXPECT_DOUBLE_EQ(a.emiAmount, 2000);
    EXPECT_EQ(advanceRows(), 1);
    // The grant's commit and, once it has run, its journal posting each tell the other counters.
    abc.bridge.waitForPostings();
    EXPECT_EQ(abc.gateway.nudges(), 2);
}

TEST_F(SalaryAdvanceServiceTest, WithoutADatabaseNothingIsReadOrWritten) {
    // The service was built while the database was open. It has to ask the session for the
    // database on each call for this switch to take effect.
    open = false;
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { service.getAdvancesForStaff(QStringLiteral("S1")); }, [&] { grant(1000, 1); }}) {
        try {
            call();
            ADD_FAILURE() << "ran without a database";
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), DatabaseService::kNotInitialized);
        }
    }
    open = true;
    EXPECT_EQ(advanceRows(), 0);
}

} // namespace
} // namespace books_test
