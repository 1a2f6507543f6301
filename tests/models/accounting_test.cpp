/*
 * Pins down the value rules of the accounting models: what a fresh record holds, how ids are
 * formed, what copyWith changes and how JSON is written and read back. Records are built from the
 * fixed time kNow, so time stamps can be compared exactly, and kLater shows whether a later time
 * was taken over. JSON is checked in two forms: OrderedJson for the order of keys, and the
 * QJsonObject from parse as input to fromJson. The line helper supplies journal lines with just an
 * account and two amounts, leaving entry, vendor and id for the code under test.
 */
#include "models/account.h"
#include "models/expense.h"
#include "models/financial_transaction.h"
#include "models/journal_entry.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1765800000000LL);
// One hour after kNow, far enough that a stamp taken from the wrong one of the two cannot compare
// equal.
const QDateTime kLater = kNow.addSecs(3600);

// Goes through the written text, so fromJson gets what a reader of the stored JSON would get.
// QJsonObject sorts its keys, so key order has to be checked on the OrderedJson itself.
QJsonObject parse(const OrderedJson& json) { return QJsonDocument::fromJson(json.toJson()).object(); }

// Returns the keys in the order they are written, which the JSON tests compare as part of the
// format.
QStringList keysOf(const OrderedJson& json) {
    QStringList keys;
    for (const auto& member : json.members()) keys.append(member.first);
    return keys;
}

JournalEntryLine line(const QString& account, double debit, double credit) {
    JournalEntryLine l(kNow);
    l.accountId = account;
    l.debitAmount = debit;
    l.creditAmount = credit;
    return l;
}
} // namespace

TEST(Account, DefaultsToAnActiveUserAssetAccount) {
    // The time is the sole argument, so the other values checked below are defaults, and both time
    // stamps come from that one argument.
    const Account a(kNow);
    EXPECT_EQ(a.accountType, "Asset");
    EXPECT_EQ(a.normalBalance, "Debit");
    EXPECT_FALSE(a.isSystem);
    EXPECT_TRUE(a.isActive);
    EXPECT_EQ(a.openingBalance, 0.0);
    EXPECT_EQ(a.createdBy, "system");
    // An unset sub-type is an empty optional, which differs from an empty string.
    EXPECT_FALSE(a.accountSubType.has_value());
    EXPECT_FALSE(a.isSynced);
    EXPECT_EQ(a.createdAt, kNow);
    EXPECT_EQ(a.lastModifiedAt, kNow);
}

TEST(RecordIds, TimeBasedIdsHaveTheirFormsAndNeverRepeat) {
    struct Case {
        const char* what;
        std::function<QString(const QString& terminal, const QDateTime& now)> make;
        QString pattern; // %T stands for the terminal piece
    };
    const std::vector<Case> cases{
        {"account", [](auto& t, auto& n) { return Account::makeId("V1", t, n); }, "^V1-ACC-%T-(\\d+)$"},
        {"journal entry", [](auto& t, auto& n) { return JournalEntry::makeId("V1", t, n); }, "^V1-JE-%T-(\\d+)$"},
    };
    for (const Case& c : cases) {
        // The empty terminal covers a counter without a terminal piece: its ids carry UNK in that
        // place, as in V1-ACC-UNK- followed by the number.
        for (const QString& terminal : {QStringLiteral("K7Q"), QString()}) {
            const QString piece = terminal.isEmpty() ? QStringLiteral("UNK") : terminal;
            // For K7Q the account pattern becomes ^V1-ACC-K7Q-(\d+)$, and the captured digits are
            // the time-based number compared below.
            const QRegularExpression re(QString(c.pattern).replace("%T", piece));
            const QString first = c.make(terminal, kNow);
            const QString second = c.make(terminal, kNow); // same millisecond
            const auto m1 = re.match(first);
            const auto m2 = re.match(second);
            ASSERT_TRUE(m1.hasMatch()) << c.what << ": " << first.toStdString();
            ASSERT_TRUE(m2.hasMatch()) << c.what << ": " << second.toStdString();
            // At least kNow rather than equal to it, because ids made earlier in the same process
            // may have pushed the number forward.
            EXPECT_GE(m1.captured(1).toLongLong(), kNow.toMSecsSinceEpoch()) << c.what;
            // The same millisecond is passed twice, so the second number has to move on by itself:
            // if the first ends in 1765800000000, the second is 1765800000001 or more.
            EXPECT_GT(m2.captured(1).toLongLong(), m1.captured(1).toLongLong()) << c.what;
        }
    }
    // System account ids hold no time or terminal, so the same vendor and code give the same id on
    // every call. An empty vendor is accepted and leaves the id starting with a hyphen.
    EXPECT_EQ(Account::systemAccountId("V1", "1001"), "V1-ACC-SYS-1001");
    EXPECT_EQ(Account::systemAccountId("", "1002"), "-ACC-SYS-1002");
}

TEST(JournalEntry, DefaultsAndOwnListOfLines) {
    JournalEntry a(kNow);
    const JournalEntry b(kNow);
    EXPECT_EQ(a.referenceType, "manual");
    EXPECT_TRUE(a.isPosted);
    EXPECT_EQ(a.id, 0);
    EXPECT_TRUE(a.lines.empty());
    // The line goes into one entry after both exist, so a list shared between entries would show
    // up in the other.
    a.lines.push_back(line("X", 1, 0));
    EXPECT_TRUE(b.lines.empty());
}

TEST(JournalEntry, CopyWithReplacesOnlyWhatIsGiven) {
    JournalEntry e(kNow);
    e.entryId = "E1";
    e.narration = "Rent";
    e.referenceId = "R-1";
    e.lastModifiedBy = "U1";
    e.lines = {line("A", 10, 0)};

    // With nothing given, copyWith does not stamp a new modification time or user; a caller that
    // changes an entry has to pass them.
    const JournalEntry untouched = e.copyWith({});
    EXPECT_EQ(untouched.lines.size(), 1u);
    EXPECT_EQ(untouched.lastModifiedAt, kNow);
    EXPECT_EQ(untouched.lastModifiedBy, "U1");
    EXPECT_FALSE(untouched.isSynced);

    // The given lines replace the old list rather than being added to it: one line before and two
    // given make two, not three.
    const JournalEntry changed = e.copyWith(
        {.lines = std::vector{line("A", 10, 0), line("B", 0, 10)}, .lastModifiedAt = kLater, .isSynced = true});
    EXPECT_EQ(changed.lines.size(), 2u);
    EXPECT_EQ(changed.lastModifiedAt, kLater);
    EXPECT_EQ(changed.lastModifiedBy, "U1");
    EXPECT_TRUE(changed.isSynced);
    EXPECT_EQ(changed.referenceId, QStringLiteral("R-1"));
    EXPECT_EQ(changed.narration, "Rent");
    EXPECT_EQ(changed.entryId, "E1");
}

TEST(JournalEntry, LinesAreSavedNumberedUnderTheirEntryAndKeepOnlyTheIdsTheyHave) {
    JournalEntry e(kNow);
    e.entryId = "V1-JE-K7Q-100";
    e.vendorId = "V1";
    JournalEntryLine keepsId = line("B", 0, 50);
    keepsId.lineId = "cloud-line";
    // A sort order that disagrees with the line's place in the list, to show that saving numbers
    // by place: this line goes from 9 to 1.
    keepsId.sortOrder = 9;
    // The last line has neither debit nor credit and is still saved, so linesForSaving does not
    // drop empty lines.
    e.lines = {line("A", 50, 0), keepsId, line("C", 0, 0)};

    const std::vector<JournalEntryLine> saved = e.linesForSaving();
    ASSERT_EQ(saved.size(), 3u);
    // New lines get their ids where every save gives them, in the journal's store.
    const QStringList expectedIds{"", "cloud-line", ""};
    for (std::size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(saved[i].sortOrder, qint64(i));
        // The line helper sets no entry or vendor, so these values can come only from the entry
        // being saved.
        EXPECT_EQ(saved[i].entryId, e.entryId);
        EXPECT_EQ(saved[i].vendorId, "V1");
        EXPECT_EQ(saved[i].lineId, expectedIds[int(i)]);
        EXPECT_EQ(saved[i].accountId, e.lines[i].accountId);
    }
    // copyWith keeps the sort order when none is given
    EXPECT_EQ(keepsId.copyWith("E", "V").sortOrder, 9);
}

TEST(JournalEntry, JsonFormListsLinesInSortOrderLast) {
    JournalEntry e(kNow);
    e.entryId = "E1";
    JournalEntryLine second = line("B", 0, 5);
    second.sortOrder = 1;
    JournalEntryLine first = line("A", 5, 0);
    first.sortOrder = 0;
    // Stored in reverse, so finding account A first in the JSON proves that toJson sorts by
    // sortOrder and not by place in the list.
    e.lines = {second, first};

    const OrderedJson json = e.toJson();
    const QStringList keys = keysOf(json);
    // A field added to or dropped from the entry's JSON changes this count, so a change of format
    // is noticed here.
    EXPECT_EQ(keys.size(), 14);
    EXPECT_EQ(keys.first(), "entryId");
    EXPECT_EQ(keys.last(), "lines");
    const OrderedJson* lines = json.find("lines");
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->size(), 2);
    EXPECT_EQ(lines->items()[0].find("accountId")->toString(), "A");
    EXPECT_EQ(keysOf(lines->items()[0]),
              (QStringList{"lineId", "entryId", "vendorId", "accountId", "accountName", "debitAmount", "creditAmount",
                           "description", "sortOrder", "createdAt"}));
    // An entry without lines writes an empty array, not null, and the key stays present.
    EXPECT_EQ(JournalEntry(kNow).toJson().find("lines")->toJson(), "[]");

    const JournalEntry back = JournalEntry::fromJson(parse(json), kLater);
    ASSERT_EQ(back.lines.size(), 2u);
    EXPECT_EQ(back.lines[0].accountId, "A");
    EXPECT_EQ(back.lines[1].creditAmount, 5.0);
    // Reading was given kLater, yet writing again yields the same text: the createdAt stored with
    // each line wins over the time passed to fromJson.
    EXPECT_EQ(back.toJson().toJson(), json.toJson());
}

TEST(FinancialTransaction, CreateStampsTheRecordingTime) {
    // Two days before the recording time, so the day of the payment and the time it was recorded
    // cannot be mixed up unnoticed.
    const QDateTime date = kNow.addDays(-2);
    const FinancialTransaction t = FinancialTransaction::create({.transactionId = "V1-TXN-K7Q-1-123",
                                                                 .date = date,
                                                                 .type = FinancialTransactionType::paymentReceived,
                                                                 .entityType = EntityType::customer,
                                                                 .entityId = "C1",
                                                                 .creditAmount = 250,
                                                                 .paymentMode = "UPI",
                                                                 .bankAccountId = QStringLiteral("ACC-1"),
                                                                 .vendorId = "V1",
                                                                 .createdBy = "U9"},
                                                                kNow);
    EXPECT_EQ(t.date, date);
    EXPECT_EQ(t.createdAt, kNow);
    EXPECT_EQ(t.lastModifiedAt, kNow);
    EXPECT_EQ(t.createdBy, "U9");
    // The creator also counts as the first modifier, though only createdBy was given.
    EXPECT_EQ(t.lastModifiedBy, "U9");
    EXPECT_FALSE(t.isSynced);
    EXPECT_FALSE(t.isDeleted);
    EXPECT_FALSE(t.deletedAt.has_value());
    EXPECT_FALSE(t.deletedBy.has_value());
    EXPECT_EQ(t.type, FinancialTransactionType::paymentReceived);
    EXPECT_EQ(t.creditAmount, 250.0);
    EXPECT_EQ(t.bankAccountId, QStringLiteral("ACC-1"));
    // A bank account id without a name is accepted, and the name stays unset instead of being
    // filled in.
    EXPECT_FALSE(t.bankAccountName.has_value());
}

TEST(FinancialTransaction, JsonFormCarriesEnumerationNamesWithFallbacks) {
    FinancialTransaction t(kNow);
    t.type = FinancialTransactionType::paymentReceived;
    t.entityType = EntityType::customer;
    const OrderedJson json = t.toJson();
    EXPECT_EQ(keysOf(json),
              (QStringList{"transactionId", "date",        "type",           "entityType",      "entityId",
                           "entityName",    "debitAmount", "creditAmount",   "referenceId",     "referenceNo",
                           "description",   "paymentMode", "bankAccountId",  "bankAccountName", "vendorId",
                           "createdAt",     "createdBy",   "lastModifiedAt", "lastModifiedBy",  "isSynced",
                           "isDeleted",     "deletedAt",   "deletedBy"}));
    EXPECT_EQ(json.find("type")->toString(), "paymentReceived");
    EXPECT_EQ(json.find("entityType")->toString(), "customer");
    // Unset optional fields are written as null and keep their key, so the key list above is the
    // same for a sparse record.
    EXPECT_TRUE(json.find("referenceId")->isNull());
    // Whole amounts keep a decimal in the text, 0.0 and not 0.
    EXPECT_EQ(json.find("debitAmount")->toJson(), "0.0");

    struct Case {
        QJsonValue type;
        QJsonValue entityType;
        FinancialTransactionType expectedType;
        EntityType expectedEntity;
    };
    // Names must match exactly, including case: refundGiven is read as itself, but RefundGiven
    // falls back to adjustment, and Supplier to internal. Unknown names, a number and a null take
    // the same fallbacks instead of failing.
    const std::vector<Case> cases{
        {"refundGiven", "supplier", FinancialTransactionType::refundGiven, EntityType::supplier},
        {"RefundGiven", "Supplier", FinancialTransactionType::adjustment, EntityType::internal},
        {"payment", "vendor", FinancialTransactionType::adjustment, EntityType::internal},
        {QJsonValue(4), QJsonValue(), FinancialTransactionType::adjustment, EntityType::internal},
    };
    for (const Case& c : cases) {
        // Each case starts from the valid record and replaces two fields, so a difference in the
        // result comes from those alone.
        QJsonObject o = parse(json);
        o["type"] = c.type;
        o["entityType"] = c.entityType;
        const FinancialTransaction back = FinancialTransaction::fromJson(o, kLater);
        EXPECT_EQ(back.type, c.expectedType) << c.type.toVariant().toString().toStdString();
        EXPECT_EQ(back.entityType, c.expectedEntity) << c.entityType.toVariant().toString().toStdString();
    }
    // A key that is absent altogether, as opposed to one with a bad value, ends in the same
    // fallback.
    QJsonObject missing = parse(json);
    missing.remove("type");
    EXPECT_EQ(FinancialTransaction::fromJson(missing, kNow).type, FinancialTransactionType::adjustment);
}

TEST(Expense, CopyWithNeverClearsAndKeepsBankAccountAndReceipt) {
    Expense e(kNow);
    e.expenseCategory = "Custom";
    e.customCategory = "Pest control";
    e.bankAccountId = "ACC-1";
    e.receiptImagePath = "/r/1.jpg";
    e.description = "March";

    // An empty optional means not given, so copyWith cannot clear a field: both texts survive
    // being passed as nullopt. Clearing one takes an assignment to the member.
    const Expense same = e.copyWith({.customCategory = std::nullopt, .description = std::nullopt});
    EXPECT_EQ(same.customCategory, QStringLiteral("Pest control"));
    EXPECT_EQ(same.description, QStringLiteral("March"));

    const Expense changed = e.copyWith({.amount = 1200.5,
                                        .paymentMode = QStringLiteral("upi"),
                                        .journalEntryId = QStringLiteral("JE-1"),
                                        .isSynced = true});
    EXPECT_EQ(changed.amount, 1200.5);
    EXPECT_EQ(changed.paymentMode, "upi");
    EXPECT_EQ(changed.journalEntryId, QStringLiteral("JE-1"));
    EXPECT_TRUE(changed.isSynced);
    // Neither of these two was named in the changes, so they must come over from the original
    // expense.
    EXPECT_EQ(changed.bankAccountId, QStringLiteral("ACC-1"));
    EXPECT_EQ(changed.receiptImagePath, QStringLiteral("/r/1.jpg"));
    // Even with an amount changed the modification time stays as it was, since none was given.
    EXPECT_EQ(changed.lastModifiedAt, kNow);
    EXPECT_EQ(changed.expenseCategory, "Custom");
}

TEST(Expense, Defaults) {
    const Expense e(kNow);
    EXPECT_EQ(e.expenseCategory, "Misc");
    EXPECT_EQ(e.paymentMode, "cash");
    // The expense date starts as the creation time passed in, so an expense for another day needs
    // it set explicitly.
    EXPECT_EQ(e.expenseDate, kNow);
    EXPECT_FALSE(e.journalEntryId.has_value());
}
