/*
 * Splits a day's bills by the staff member who made them and by the payment mode on each bill.
 * `report` first checks the permission, then reads the users' names, then streams the bills of the
 * day, handing each one to the `add` of its user's row. The names have to be read before the
 * bills, because a row takes its name when it is created. `DailySalesTotals::of` is a separate
 * step over the finished rows and reads no data itself.
 */
#include "services/reports/daily_sales_service.h"

#include <QHash>
#include <algorithm>

#include "database/app_database.h"
#include "database/core/text_pool.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/user_dao.h"
#include "database/report_reads.h"
#include "utils/app_exception.h"
#include "utils/error_handler.h"

// A bill raises `count` whatever its mode, so unknown modes are still counted, under `other`. For
// example " GPay " with 250 becomes "gpay" and adds 250 to `upi`.
void UserSalesRow::add(const QString& mode, double amount) {
    ++count;
    // Only case and the blanks around it are forgiven: "debit_card" is not a card here.
    const QString m = mode.toLower().trimmed();
    if (m == QLatin1String("cash"))
        cash += amount;
    else if (m == QLatin1String("upi") || m == QLatin1String("gpay") || m == QLatin1String("phonepe") ||
             m == QLatin1String("paytm"))
        upi += amount;
    else if (m == QLatin1String("card") || m == QLatin1String("debit card") || m == QLatin1String("credit card"))
        card += amount;
    else if (m == QLatin1String("credit") || m == QLatin1String("due"))
        credit += amount;
    else
        other += amount;
}

// No rows give all zeros.
DailySalesTotals DailySalesTotals::of(const std::vector<UserSalesRow>& rows) {
    DailySalesTotals t;
    for (const UserSalesRow& r : rows) {
        t.cash += r.cash;
        t.upi += r.upi;
        t.card += r.card;
        t.credit += r.credit;
        t.other += r.other;
        t.grandTotal += r.total();
        t.count += r.count;
    }
    return t;
}

DailySalesService::DailySalesService(BooksSession session) : m_session(std::move(session)) {}

QDateTime DailySalesService::dayStart(const QDate& day) { return QDateTime(day, QTime(0, 0)); }

// For 5 March this gives 5 March 23:59:59.999.
QDateTime DailySalesService::dayEnd(const QDate& day) {
    // Times hold milliseconds: the last one before the next midnight closes the day.
    return QDateTime(day.addDays(1), QTime(0, 0)).addMSecs(-1);
}

std::vector<UserSalesRow> DailySalesService::report(const QDate& day) {
    // The day's figures read beside the counter's bills, never waiting for one.
    const ReportReads reads;
    // A session without a permission callback is refused just like a user who lacks the
    // permission.
    if (!m_session.hasPermission || !m_session.hasPermission(kPermission))
        throw AppException(AppErrorHandler::kForbidden);
    const std::shared_ptr<AppDatabase> db = m_session.database();
    const QString vendorId = m_session.vendorId ? m_session.vendorId() : QString();
    QHash<QString, QString> names;
    db->userDao().forEachUserNameForVendor(vendorId, [&names](QString&& userId, QString&& fullName) {
        // A user without a full name is shown by the id.
        if (fullName.isEmpty())
            names.insert(userId, userId);
        else
            names.insert(std::move(userId), std::move(fullName));
    });

    std::vector<UserSalesRow> rows;
    // Holds indexes into `rows`, not pointers, since `rows` may move its elements as it grows.
    QHash<QString, std::size_t> rowOf;
    // A day's bills name a few staff and modes over and over: each text is made once for the read.
    TextPool texts;
    db->invoiceDao().forEachModeInvoiceInDateRange(
        vendorId, dayStart(day), dayEnd(day),
        [&](InvoiceModeRow&& invoice) {
            auto it = rowOf.constFind(invoice.userId);
            if (it == rowOf.constEnd()) {
                // The size before the push is the index the new row will get.
                it = rowOf.insert(invoice.userId, rows.size());
                UserSalesRow row;
                row.userId = invoice.userId;
                // A bill whose user is not among the names read is still reported, under the user
                // id.
                row.name = names.value(invoice.userId, invoice.userId);
                rows.push_back(std::move(row));
            }
            rows[*it].add(invoice.paymentMode, invoice.totalAmount);
        },
        &texts);
    // Stable, so rows with equal totals stay in the order their first bills were read.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const UserSalesRow& a, const UserSalesRow& b) { return a.total() > b.total(); });
    return rows;
}
