#include "services/reports/user_performance_service.h"

#include <QHash>
#include <QSet>

#include "database/app_database.h"
#include "database/daos/customer_dao.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/user_dao.h"
#include "database/mappers/user_mapper.h"
#include "database/report_reads.h"
#include "services/reports/sales_totals.h"
#include "utils/app_exception.h"
#include "utils/error_handler.h"

UserPerformanceService::UserPerformanceService(BooksSession session) : m_session(std::move(session)) {}

void UserPerformanceService::require() const {
    if (!m_session.hasPermission || !m_session.hasPermission(kPermission))
        throw AppException(AppErrorHandler::kForbidden);
}

std::vector<UserPerformanceReport> UserPerformanceService::getAllUserPerformance(const QDateTime& start,
                                                                                 const QDateTime& end) {
    // A period's figures read beside the counter's bills, never waiting for one.
    const ReportReads reads;
    require();
    const std::shared_ptr<AppDatabase> db = m_session.database();
    const QString vendorId = m_session.vendorId ? m_session.vendorId() : QString();
    std::vector<UserPerformanceReport> reports;
    for (const UserRow& row : db->userDao().getActiveUsersForVendor(vendorId))
        reports.push_back(audit(*db, vendorId, UserRowMapper::toModel(row), start, end));
    return reports;
}

UserPerformanceReport UserPerformanceService::getUserPerformance(const QString& userId, const QDateTime& start,
                                                                 const QDateTime& end) {
    require();
    const std::shared_ptr<AppDatabase> db = m_session.database();
    const QString vendorId = m_session.vendorId ? m_session.vendorId() : QString();
    const std::optional<UserRow> row = db->userDao().getUserById(userId);
    if (!row || row->vendorId != vendorId) throw AppException(kUserNotFound);
    return audit(*db, vendorId, UserRowMapper::toModel(*row), start, end);
}

UserPerformanceReport UserPerformanceService::audit(AppDatabase& db, const QString& vendorId, User user,
                                                    const QDateTime& start, const QDateTime& end) {
    const QString userId = user.userId;
    UserPerformanceReport report(std::move(user));
    const std::vector<InvoiceRow> sales = userSalesInRange(db, vendorId, userId, start, end);
    report.invoicesCreated = int(sales.size());
    report.totalRevenue = salesRevenue(sales);

    // The lines and their products are read by id lists, whatever the number of bills.
    QStringList invoiceIds;
    for (const InvoiceRow& invoice : sales) invoiceIds << invoice.invoiceId;
    std::vector<InvoiceLineItemRow> lines;
    if (!invoiceIds.isEmpty()) lines = db.invoiceDao().getLineItemsForInvoices(vendorId, invoiceIds);
    QStringList productIds;
    QSet<QString> seen;
    for (const InvoiceLineItemRow& line : lines)
        if (!seen.contains(line.productId)) {
            seen.insert(line.productId);
            productIds << line.productId;
        }
    QHash<QString, double> costOf;
    if (!productIds.isEmpty())
        for (const ProductRow& product : db.productDao().getProductsByIds(vendorId, productIds))
            costOf.insert(product.productId, product.costPrice);
    for (const InvoiceLineItemRow& line : lines) {
        const auto cost = costOf.constFind(line.productId);
        if (cost != costOf.constEnd()) report.totalProfit += (line.rate - *cost) * line.orderedQuantity;
    }

    report.customersCreated = db.customerDao().countCustomersCreatedBy(vendorId, userId, start, end);
    report.invoicesPicked = db.invoiceDao().countPickedInvoices(vendorId, userId, start, end);
    report.invoicesDelivered = db.invoiceDao().countDeliveredInvoices(vendorId, userId, start, end);
    report.averageInvoiceValue = report.invoicesCreated > 0 ? report.totalRevenue / report.invoicesCreated : 0.0;
    return report;
}
