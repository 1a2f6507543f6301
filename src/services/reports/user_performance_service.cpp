/*
 * Builds reports per user for a period by joining the kept sales totals with counts from the
 * customer and invoice DAOs. Both public calls check the permission first, then take the database
 * and vendor id from the session and pass each user to `audit`, which does the arithmetic. The
 * call for all users reads the sales once and picks each user's share from the result, while the
 * call for one user narrows that read to their id.
 */
#include "services/reports/user_performance_service.h"

#include "database/app_database.h"
#include "database/daos/customer_dao.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/user_dao.h"
#include "database/mappers/user_mapper.h"
#include "database/report_reads.h"
#include "services/reports/sales_totals.h"
#include "utils/app_exception.h"
#include "utils/error_handler.h"

UserPerformanceService::UserPerformanceService(BooksSession session) : m_session(std::move(session)) {}

void UserPerformanceService::require() const {
    // A session without a permission callback is refused just like one whose callback says no.
    if (!m_session.hasPermission || !m_session.hasPermission(kPermission))
        throw AppException(AppErrorHandler::kForbidden);
}

std::vector<UserPerformanceReport> UserPerformanceService::getAllUserPerformance(const QDateTime& start,
                                                                                 const QDateTime& end,
                                                                                 const Progress& progress) {
    // A period's figures read beside the counter's bills, never waiting for one.
    const ReportReads reads;
    require();
    const std::shared_ptr<AppDatabase> db = m_session.database();
    const QString vendorId = m_session.vendorId ? m_session.vendorId() : QString();
    const auto stopped = [&progress] { return progress.cancelled && progress.cancelled(); };
    const std::vector<UserRow> users = db->userDao().getActiveUsersForVendor(vendorId);
    // One step for the shared sales read and one per user: with 3 users the total is 4, reported
    // as 0, 1, 2, 3 and 4 done.
    const int steps = int(users.size()) + 1;
    const auto advanced = [&](int done) {
        // Cancellation is tested only here, between steps, so a running query finishes first; the
        // throw drops the reports already built.
        if (stopped()) throw AppException(AppErrorHandler::kCancelled);
        if (progress.advanced) progress.advanced(done, steps);
    };
    advanced(0);
    // Every user's sales in one read of the kept days.
    const UserDayTotalsByUser sales = KeptUserDaysDao(*db).totals(vendorId, start.toMSecsSinceEpoch(),
                                                                  end.toMSecsSinceEpoch());
    advanced(1);
    std::vector<UserPerformanceReport> reports;
    for (const UserRow& row : users) {
        reports.push_back(audit(*db, vendorId, UserRowMapper::toModel(row), sales.of(row.userId), start, end));
        // The size already counts the report just added, and the extra 1 is the sales read: after
        // the first user, 2 steps are done.
        advanced(int(reports.size()) + 1);
    }
    return reports;
}

UserPerformanceReport UserPerformanceService::getUserPerformance(const QString& userId, const QDateTime& start,
                                                                 const QDateTime& end) {
    require();
    const std::shared_ptr<AppDatabase> db = m_session.database();
    const QString vendorId = m_session.vendorId ? m_session.vendorId() : QString();
    const std::optional<UserRow> row = db->userDao().getUserById(userId);
    // An unknown id and a user of another shop give the same error, so the caller cannot tell them
    // apart.
    if (!row || row->vendorId != vendorId) throw AppException(kUserNotFound);
    const UserDayTotals sales =
        KeptUserDaysDao(*db).totals(vendorId, start.toMSecsSinceEpoch(), end.toMSecsSinceEpoch(), row->userId).of(row->userId);
    return audit(*db, vendorId, UserRowMapper::toModel(*row), sales, start, end);
}

UserPerformanceReport UserPerformanceService::audit(AppDatabase& db, const QString& vendorId, User user,
                                                    const UserDayTotals& sales, const QDateTime& start,
                                                    const QDateTime& end) {
    // Copied before `user` is moved into the report on the next line, because the counts below
    // still need the id.
    const QString userId = user.userId;
    UserPerformanceReport report(std::move(user));
    report.invoicesCreated = int(sales.bills);
    // Paise become rupees here: 123450 gives 1234.5.
    report.totalRevenue = double(sales.revenuePaise) / 100.0;
    // The lines' value at their rates less their cost at the products' cost prices, those whose
    // product is still in the catalogue.
    report.totalProfit = double(sales.marginPaise()) / 100.0;
    report.customersCreated = db.customerDao().countCustomersCreatedBy(vendorId, userId, start, end);
    report.invoicesPicked = db.invoiceDao().countPickedInvoices(vendorId, userId, start, end);
    report.invoicesDelivered = db.invoiceDao().countDeliveredInvoices(vendorId, userId, start, end);
    // With no bills the average is 0.0 instead of a division by zero; 1500.0 over 4 bills gives
    // 375.0.
    report.averageInvoiceValue = report.invoicesCreated > 0 ? report.totalRevenue / report.invoicesCreated : 0.0;
    return report;
}
