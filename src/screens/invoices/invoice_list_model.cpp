/*
 * Reads the matching bills page by page and turns each one into the texts, icon and colour of a
 * card. A read copies the stored query, fetches away from the model's members and hands its answer
 * to the base class through takePage; applyPage then puts the rows into the model. Later pages
 * continue from the last row held, so rows must stay in the order they arrived.
 */
#include "screens/invoices/invoice_list_model.h"

#include <QLocale>
#include <iterator>

#include "models/stored_enum.h"
#include "services/billing/invoice_service.h"
#include "utils/number_forms.h"
#include "widgets/run_async.h"
#include "widgets/theme_roles.h"

namespace {

// The total is filled only by a read without a cursor; totalFailed tells a failed sum from a real
// 0.
struct Page {
    double total = 0;
    bool totalFailed = false;
    std::vector<Invoice> rows;
};

// Case is ignored, so "UPI" and "upi" match; an empty or unlisted mode gets the purse.
QString paymentIcon(const QString& mode) {
    const QString m = mode.toLower();
    if (m == QStringLiteral("cash")) return QStringLiteral("💵");
    if (m == QStringLiteral("card")) return QStringLiteral("💳");
    if (m == QStringLiteral("upi")) return QStringLiteral("▦");
    return QStringLiteral("👛");
}

} // namespace

InvoiceListModel::InvoiceListModel(InvoiceService& service, QObject* parent)
    : PagedListModel(InvoiceService::kSearchPageSize, kPauseMs, parent), m_service(service) {}

// Starts no read: the rows held still answer the old query, so a first page must be read before a
// further one, whose cursor would otherwise mix old rows with the new order.
void InvoiceListModel::setQuery(const InvoiceSearchFilters& filters, const QString& sortBy, bool ascending) {
    m_filters = filters;
    m_sortBy = sortBy;
    m_ascending = ascending;
}

QString InvoiceListModel::statusText(InvoiceStatus status) { return storedEnumName(status).toUpper(); }

int InvoiceListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant InvoiceListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size())) return {};
    const Invoice& invoice = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return invoice.shownNo();
    case Qt::ToolTipRole: return invoice.shownNo();
    case StatusRole: return statusText(invoice.status);
    case StatusColourRole: return theme::documentTone(theme::documentStateOf(invoice.status, invoice.paymentStatus));
    case CustomerRole: return invoice.customerName.toUpper();
    case DateRole:
        // English is fixed so month names don't follow the system language: 14:05 local time on 5
        // March 2025 gives "05 MAR 2025, 02:05 PM".
        return QStringLiteral("📅 ") + QLocale(QLocale::English)
                                          .toString(invoice.invoiceDate.toLocalTime(), QStringLiteral("dd MMM yyyy, hh:mm AP"))
                                          .toUpper();
    case ModeRole: return paymentIcon(invoice.paymentMode) + u' ' + invoice.paymentMode.toUpper();
    case AmountRole: return NumberForms::screenMoney(invoice.totalAmount);
    default: return {};
    }
}

void InvoiceListModel::readPage(quint64 generation, const QString& search, int offset, int) {
    InvoiceService* service = &m_service;
    const InvoiceSearchFilters filters = m_filters;
    InvoiceSearchPage page{m_sortBy, m_ascending, {}};
    // The cursor comes from the last row, not from the offset, which is only passed on to
    // takePage.
    if (!readingFirst() && !m_rows.empty()) page.after = InvoiceService::pageAfter(m_rows.back(), m_sortBy);
    runAsync(
        this,
        [service, search, filters, page] {
            Page answer;
            if (!page.after) {
                // Caught here so that a failed sum doesn't cost the rows; an exception from
                // searchInvoices fails the whole page.
                try {
                    answer.total = service->getTotalRevenue(search, filters);
                } catch (const std::exception& e) {
                    qDebug().noquote() << QStringLiteral("Error fetching total revenue: ") + QString::fromUtf8(e.what());
                    answer.totalFailed = true;
                }
            }
            answer.rows = service->searchInvoices(search, filters, page);
            return answer;
        },
        [this, generation, offset](AsyncResult<Page> answer) {
            // The pointer leads into this callback's own answer and is good only until it returns.
            takePage(generation, offset, answer.ok() ? &*answer.value : nullptr, answer.message());
        });
}

int InvoiceListModel::applyPage(int, void* given) {
    Page& page = *static_cast<Page*>(given);
    // Counted before the rows are moved out.
    const int count = int(page.rows.size());
    // An empty first page still resets, clearing the old rows.
    if (readingFirst()) {
        beginResetModel();
        m_rows = std::move(page.rows);
        m_total = page.total;
        m_totalFailed = page.totalFailed;
        m_everLoaded = true;
        endResetModel();
    } else if (count > 0) {
        // The last index is inclusive: 20 rows added to 50 are announced as 50 to 69.
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size()) + count - 1);
        m_rows.insert(m_rows.end(), std::make_move_iterator(page.rows.begin()),
                      std::make_move_iterator(page.rows.end()));
        endInsertRows();
    }
    return count;
}
