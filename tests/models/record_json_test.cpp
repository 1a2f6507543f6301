/*
 * Checks the recordjson helpers first and then the records that are stored through them. Times are
 * written as UTC text with milliseconds and come back as local time for the same instant. The
 * readers change their target only when the key holds a usable value, so a record's defaults
 * survive incomplete input. The last test sends each listed record through write, parse, read and
 * write again and compares the two outputs.
 */
#include "models/account.h"
#include "models/attendance_record.h"
#include "models/expense.h"
#include "models/financial_transaction.h"
#include "models/journal_entry.h"
#include "models/pay_slip.h"
#include "models/payroll_run.h"
#include "models/record_json.h"
#include "models/salary_advance.h"
#include "models/salary_structure.h"
#include "models/staff.h"
#include "models/staff_leave.h"
#include "models/user.h"

#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>

namespace {
// 2024-04-01T05:30:00.123Z
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1711949400123LL);
// Serves as the starting value in the reader test and as the clock when reading back; being unlike
// kNow, it shows whether a time was really read.
const QDateTime kOther = QDateTime::fromMSecsSinceEpoch(1600000000000LL);

// Goes through the written bytes, so escapes and numbers pass a real parser. Text that does not
// parse gives an empty object.
QJsonObject parse(const OrderedJson& json) { return QJsonDocument::fromJson(json.toJson()).object(); }

// Written, read back with a different clock and written again: the same bytes.
template <class R>
std::pair<QByteArray, QByteArray> roundTrip(const R& record) {
    const QByteArray first = record.toJson().toJson();
    // A time that is written but not read back takes kOther here and changes the second output. A
    // field that toJson leaves out goes unnoticed, as it is absent from both outputs.
    const R back = R::fromJson(parse(record.toJson()), kOther);
    return {first, back.toJson().toJson()};
}
} // namespace

TEST(RecordJson, TimesAreUtcWithMillisecondsAndZ) {
    EXPECT_EQ(recordjson::time(kNow).toString(), "2024-04-01T05:30:00.123Z");
    // An absent time and an invalid QDateTime are both written as null.
    EXPECT_TRUE(recordjson::time(std::optional<QDateTime>()).isNull());
    EXPECT_TRUE(recordjson::time(QDateTime()).isNull());
    // One millisecond before the epoch must borrow from the previous day and end in 59.999, not
    // give a negative fraction.
    EXPECT_EQ(recordjson::time(QDateTime::fromMSecsSinceEpoch(-1)).toString(), "1969-12-31T23:59:59.999Z");

    struct Case {
        QString text;
        qint64 ms;
    };
    // Missing milliseconds read as zero. The last text, 11:00 at an offset of +05:30, is 05:30 UTC
    // and so the same instant as the first.
    const std::vector<Case> cases{
        {"2024-04-01T05:30:00.123Z", 1711949400123LL},
        {"2024-04-01T05:30:00Z", 1711949400000LL},
        {"2024-04-01T11:00:00.123+05:30", 1711949400123LL},
    };
    for (const Case& c : cases) {
        const auto parsed = recordjson::parseTime(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text.toStdString();
        EXPECT_EQ(parsed->toMSecsSinceEpoch(), c.ms) << c.text.toStdString();
        // The result is local time whatever zone the text names; only the representation changes,
        // not the instant.
        EXPECT_EQ(parsed->timeSpec(), Qt::LocalTime);
    }
    // Unreadable text gives no value, so callers need not test for an invalid QDateTime.
    EXPECT_FALSE(recordjson::parseTime("yesterday").has_value());
    EXPECT_FALSE(recordjson::parseTime("").has_value());
}

TEST(RecordJson, TheWrittenUtcFormReadsAsTheGeneralIsoParseReadsIt) {
    // The form `time` writes is read by a short path of its own: every such text, the calendar's
    // edges included, gives the instant the general parse gives, and a text only close to the form
    // is refused or read exactly as the general parse does.
    const char* texts[] = {"1970-01-01T00:00:00.000Z", "1969-12-31T23:59:59.999Z", "0001-01-01T00:00:00.000Z",
                           "1900-02-28T12:00:00.000Z", "2000-02-29T23:59:59.999Z", "2024-02-29T00:00:00.001Z",
                           "2026-12-31T18:30:00.000Z", "2100-03-01T00:00:00.000Z", "9999-12-31T23:59:59.999Z",
                           "2023-02-29T00:00:00.000Z", "2026-13-01T00:00:00.000Z", "2026-04-31T00:00:00.000Z",
                           "2026-01-01T24:00:00.000Z", "2026-01-01T23:60:00.000Z", "2026-01-01T23:59:60.000Z",
                           "2026-01-0aT00:00:00.000Z", "2026-01-01 00:00:00.000Z", "2026-01-01T00:00:00.000z",
                           "0000-06-01T00:00:00.000Z", "2026-01-01T00:00:00.000+", "2026-01-01T00:00:00.0000"};
    // The texts mix real edges, such as leap days and the year 9999, with near misses such as
    // second 60, a letter among the digits or a small z. No expected results are listed: Qt's own
    // parser decides each case, including hour 24.
    for (const char* text : texts) {
        const QDateTime general = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
        const auto parsed = recordjson::parseTime(QString::fromLatin1(text));
        // Agreement is needed in both directions, so accepting a text that Qt refuses fails just
        // as refusing one that it accepts. Stopping here also protects the dereference below.
        ASSERT_EQ(parsed.has_value(), general.isValid()) << text;
        if (!parsed) continue;
        EXPECT_EQ(parsed->toMSecsSinceEpoch(), general.toMSecsSinceEpoch()) << text;
        EXPECT_EQ(parsed->timeSpec(), Qt::LocalTime) << text;
        EXPECT_EQ(*parsed, general.toLocalTime()) << text;
    }
}

TEST(RecordJson, ReadersKeepDefaultsForWhatIsMissingOrOfAnotherKind) {
    const QJsonObject o = QJsonDocument::fromJson(R"({"a":"x","n":null,"num":7,"real":2.5,"flag":true,
        "when":"2024-04-01T05:30:00.123Z","bad":"soon","list":["p",1,"q"]})")
                              .object();
    // The same variable goes through the calls in turn, so each check also shows that the read
    // before it left the value alone.
    QString text = "default";
    recordjson::read(o, "missing", text);
    EXPECT_EQ(text, "default");
    // For a plain string null counts as missing, and a number is not turned into text.
    recordjson::read(o, "n", text);
    EXPECT_EQ(text, "default");
    recordjson::read(o, "num", text);
    EXPECT_EQ(text, "default");
    recordjson::read(o, "a", text);
    EXPECT_EQ(text, "x");

    std::optional<QString> opt = QStringLiteral("kept");
    recordjson::read(o, "missing", opt);
    EXPECT_EQ(opt, QStringLiteral("kept"));
    // An optional tells the two apart: a missing key keeps the old value, while null clears it.
    recordjson::read(o, "n", opt);
    EXPECT_FALSE(opt.has_value());

    qint64 whole = 1;
    recordjson::read(o, "real", whole); // not a whole number
    EXPECT_EQ(whole, 1);
    recordjson::read(o, "num", whole);
    EXPECT_EQ(whole, 7);
    double real = 0;
    // The reverse is allowed: a whole number is a valid double.
    recordjson::read(o, "num", real);
    EXPECT_EQ(real, 7.0);
    bool flag = false;
    recordjson::read(o, "a", flag);
    EXPECT_FALSE(flag);
    recordjson::read(o, "flag", flag);
    EXPECT_TRUE(flag);

    QDateTime when = kOther;
    // The value is a string but not a time, so the old time stays.
    recordjson::read(o, "bad", when);
    EXPECT_EQ(when, kOther);
    recordjson::read(o, "when", when);
    EXPECT_EQ(when, kNow);
    std::optional<QDateTime> maybe = kOther;
    recordjson::read(o, "n", maybe);
    EXPECT_FALSE(maybe.has_value());

    QStringList list;
    // The number between the two strings is skipped; it is neither converted nor does it end the
    // list.
    recordjson::read(o, "list", list);
    EXPECT_EQ(list, (QStringList{"p", "q"}));
}

TEST(RecordJson, EveryRecordReadsBackWhatItWrites) {
    using Check = std::function<std::pair<QByteArray, QByteArray>()>;
    // Each lambda hides its record type behind a pair of byte arrays, so different records fit in
    // one table. They set some fields away from the defaults, because a field left at its default
    // would come back the same even if fromJson ignored it. A new record type needs its own row
    // here.
    const std::vector<std::pair<const char*, Check>> cases{
        {"account",
         [] {
             Account a(kNow);
             a.accountId = "V1-ACC-SYS-1001";
             a.accountSubType = "Current Asset";
             a.openingBalance = 1250.75;
             a.isSystem = true;
             return roundTrip(a);
         }},
        {"journal entry",
         [] {
             JournalEntry e(kNow);
             e.entryId = "E";
             e.referenceId = "INV-1";
             // The line gets a clock five milliseconds after the entry's, so the times of the two
             // cannot be confused.
             JournalEntryLine l(kNow.addMSecs(5));
             l.description = "cash";
             l.debitAmount = 10;
             l.sortOrder = 3;
             e.lines = {l};
             return roundTrip(e);
         }},
        {"financial transaction",
         [] {
             FinancialTransaction t(kNow);
             t.type = FinancialTransactionType::refundReceived;
             t.entityType = EntityType::supplier;
             t.deletedAt = kNow.addDays(1);
             t.deletedBy = "U";
             t.isDeleted = true;
             return roundTrip(t);
         }},
        {"expense",
         [] {
             Expense e(kNow);
             e.customCategory = "Pest control";
             e.amount = 99.99;
             return roundTrip(e);
         }},
        {"user",
         [] {
             User u(kNow);
             u.role = "cashier";
             u.permissions = {"sales_view", "customer_view"};
             u.ifscCode = "SBIN0000001";
             // A minute before the other times, so reading the wrong key into this field changes
             // the output.
             u.lastSyncedAt = kNow.addSecs(-60);
             return roundTrip(u);
         }},
        {"staff",
         [] {
             Staff s(kNow);
             s.userId = "U-1";
             s.confirmationDate = kNow.addDays(90);
             s.isActive = false;
             return roundTrip(s);
         }},
        {"attendance",
         [] {
             AttendanceRecord r(kNow);
             r.checkInTime = kNow.addSecs(3600);
             r.isManual = true;
             return roundTrip(r);
         }},
        {"leave",
         [] {
             StaffLeave l(kNow);
             // Half days are allowed, so the total must not be read as a whole number.
             l.totalDays = 2.5;
             l.approvedAt = kNow;
             return roundTrip(l);
         }},
        {"leave balance",
         [] {
             StaffLeaveBalance b(kNow);
             b.leaveYear = 2025;
             b.elAvailed = 3;
             return roundTrip(b);
         }},
        {"salary structure",
         [] {
             SalaryStructure s(kNow);
             s.effectiveTo = kNow.addYears(1);
             s.workingDaysPerMonth = 30;
             // This text is JSON inside a JSON string, so its quotes are escaped on the way out
             // and restored on reading. It must stay text: parsing and rewriting it could turn
             // 200.0 into 200.
             s.customAllowancesJson = R"([{"name":"Tea","amount":200.0}])";
             return roundTrip(s);
         }},
        {"payroll run",
         [] {
             PayrollRun r(kNow);
             r.staffCount = 7;
             r.finalizedAt = kNow;
             return roundTrip(r);
         }},
        {"pay slip",
         [] {
             PaySlip p(kNow);
             p.pieceCount = 40;
             p.netPay = 18250.5;
             p.paidDate = kNow;
             return roundTrip(p);
         }},
        {"salary advance",
         [] {
             SalaryAdvance a(kNow);
             a.totalEMIs = 6;
             a.closedAt = kNow;
             return roundTrip(a);
         }},
    };
    for (const auto& [what, check] : cases) {
        const auto [written, rewritten] = check();
        EXPECT_EQ(written, rewritten) << what;
        // The opening quote in the pattern limits it to a key named exactly id; accountId and
        // runId do not match.
        EXPECT_FALSE(written.contains("\"id\":")) << what << ": local row ids do not travel";
    }
}
