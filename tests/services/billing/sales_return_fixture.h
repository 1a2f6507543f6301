#pragma once

// A counter that has sold a bill and takes goods back against it: the billing counter of
// billing_fixture.h with the sales return service over the same books, stock reconciler and
// database, and a cloud that holds the invoices other counters sold and can be told to stay silent.

#include <QMutex>
#include <QMutexLocker>
#include <map>

#include "database/daos/returns_dao.h"
#include "database/mappers/financial_transaction_mapper.h"
#include "database/mappers/invoice_mapper.h"
#include "database/mappers/returns_mapper.h"
#include "models/stored_enum.h"
#include "services/billing/billing_fixture.h"
#include "services/billing/sales_return_service.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/common/cloud_lookups.h"

namespace sales_return_test {

using billing_test::kVendor;

// The cloud as the return service sees it: the invoices other counters backed up, found by id or by
// a text in their number or customer name.
class InvoiceCloud : public CloudLookups {
public:
    void hold(const Invoice& invoice, const std::vector<InvoiceLineItem>& lines) {
        QMutexLocker lock(&m_mutex);
        m_invoices.insert_or_assign(
            invoice.invoiceId,
            std::make_pair(invoice,
                           ChangeSetEncoders::invoiceWithItemsToJson(invoice, lines).toJsonValue().toObject()));
    }
    std::optional<QList<Invoice>> searchRemoteInvoices(const QString& query) override {
        QMutexLocker lock(&m_mutex);
        ++searches;
        if (silent) return std::nullopt;
        QList<Invoice> found;
        for (const auto& [id, held] : m_invoices)
            if (held.first.invoiceNo.contains(query) || held.first.customerName.contains(query))
                found.append(held.first);
        return found;
    }
    std::optional<QJsonObject> fetchRemoteInvoice(const QString& invoiceId) override {
        QMutexLocker lock(&m_mutex);
        ++fetches;
        if (silent) return std::nullopt;
        const auto it = m_invoices.find(invoiceId);
        if (it == m_invoices.end()) return std::nullopt;
        return it->second.second;
    }
    bool cloudUploadChatMessage(const OrderedJson&) override { return false; }
    ChatPoll cloudPollChat(const QString&) override { return {}; }
    std::optional<std::map<QString, std::vector<QJsonObject>>> fetchHistoricalData(const QDateTime&, const QDateTime&,
                                                                                   const QStringList&) override {
        return std::nullopt;
    }

    bool silent = false;
    int searches = 0;
    int fetches = 0;

private:
    QMutex m_mutex;
    std::map<QString, std::pair<Invoice, QJsonObject>> m_invoices;
};

// One shop: product P1, customer C1 owing nothing, batch B1 of 10 units at cost 60, and a sale to C1
// of 3 × rate 100 at 12 % from B1 (total 336, 200 paid, 136 owed).
struct Shop {
    Shop() {
        c.accounting.seedDefaultAccounts();
        c.product(QStringLiteral("P1"));
        c.customer(QStringLiteral("C1"), 0);
        c.batch(QStringLiteral("B1"), 10);
        setCost(QStringLiteral("B1"), 60);
    }

    void setCost(const QString& batchId, double cost) {
        c.conn().execute(QStringLiteral("UPDATE product_batches SET cost_price = ? WHERE batch_id = ?"),
                         {cost, batchId}, QStringLiteral("product_batches"));
    }
    // A completed bill of these lines to C1 with 200 paid.
    Invoice sell(std::vector<InvoiceLineItem> lines, double paid = 200,
                 InvoiceStatus status = InvoiceStatus::completed) {
        return c.invoices->createInvoice(c.bill(std::move(lines), status, status == InvoiceStatus::draft ? 0 : paid));
    }
    Invoice sellThree() { return sell({line(QStringLiteral("B1"), 3)}); }
    // A line of the counter's form that may come back in full within 30 days.
    InvoiceLineItem line(const QString& batchId, double quantity) {
        InvoiceLineItem l = c.line(batchId, quantity);
        l.refundPercentage = 100;
        l.returnPeriodDays = 30;
        return l;
    }

    std::vector<InvoiceLineItem> linesOf(const Invoice& invoice) {
        std::vector<InvoiceLineItem> out;
        for (const InvoiceLineItemRow& r : c.app.invoiceDao().getLineItemsForInvoice(kVendor, invoice.invoiceId))
            out.push_back(InvoiceLineItemRowMapper::toModel(r));
        return out;
    }
    Invoice stored(const Invoice& invoice) {
        return InvoiceRowMapper::toModel(*c.app.invoiceDao().getInvoiceById(kVendor, invoice.invoiceId));
    }
    // Return lines of `quantity` units of each invoice line, as the entry screen builds them.
    std::vector<SalesReturnLineItem> take(const std::vector<InvoiceLineItem>& lines, double quantity) {
        std::vector<SalesReturnLineItem> out;
        for (const InvoiceLineItem& l : lines) out.push_back(SalesReturnService::lineFor(l, quantity, c.clock.now()));
        return out;
    }
    // A new return of `quantity` units of each line, counted after what earlier returns took back.
    SalesReturn giveBack(const Invoice& invoice, double quantity) {
        std::vector<SalesReturnLineItem> lines;
        for (const InvoiceLineItem& l : linesOf(invoice))
            lines.push_back(SalesReturnService::lineFor(l, quantity, c.clock.now(), l.returnedQuantity));
        return returns.processReturn(invoice.invoiceId, invoice.invoiceNo, invoice.customerId, invoice.customerName,
                                     lines, QStringLiteral("Damaged"));
    }
    SalesReturn storedReturn(const QString& returnId) {
        return SalesReturnRowMapper::toModel(*c.app.returnsDao().getSalesReturnById(kVendor, returnId));
    }
    std::optional<FinancialTransaction> credit(const QString& returnId) {
        const auto row = c.app.financialDao().getTransactionByReferenceAndType(kVendor, returnId,
                                                                               FinancialTransactionType::salesReturn);
        if (!row) return std::nullopt;
        return FinancialTransactionRowMapper::toModel(*row);
    }
    // available/sold of a batch.
    QString stock(const QString& batchId) {
        const ProductBatchRow b = c.batchRow(batchId);
        return QString::number(b.quantityAvailable) + u'/' + QString::number(b.quantitySold);
    }
    // Everything a return writes, as one text: rows per table, the batches, the balance, the bill.
    QString footprint(const Invoice& invoice) {
        QStringList out{c.footprint()};
        for (const char* t : {"sales_returns", "sales_return_line_items", "unreconciled_transactions"})
            out << QString::fromLatin1(t) + u'=' + QString::number(c.countRows(QString::fromLatin1(t)));
        out << c.conn()
                   .queryScalar(QStringLiteral("SELECT group_concat(batch_id || ':' || quantity_available || ':' || "
                                               "quantity_sold || ':' || is_deleted, ' ') FROM product_batches"))
                   .toText();
        out << QString::number(c.balance(QStringLiteral("C1")), 'f', 2);
        out << storedEnumName(stored(invoice).status);
        return out.join(u' ');
    }
    // The live journal entry of a return as "code:dr/cr" lines.
    QStringList entryLines(const QString& returnId) {
        QStringList out;
        for (const JournalEntry& e : c.entries(QStringLiteral("salesReturn"), returnId))
            for (const JournalEntryLine& l : e.lines) {
                const auto account = c.app.accountingDao().getAccountById(kVendor, l.accountId);
                out << (account ? account->accountCode : l.accountId) + u':' + QString::number(l.debitAmount, 'f', 2) +
                           u'/' + QString::number(l.creditAmount, 'f', 2);
            }
        return out;
    }

    billing_test::Counter c;
    InvoiceCloud cloud;
    // The cloud the service asks: the in-memory one unless a test hands it the sync engine's.
    CloudLookups* lookups = &cloud;
    bool online = true;
    SalesReturnService returns{SalesReturnService::Dependencies{c.session(), c.financial, c.moneyReconciler, c.stock,
                                                                c.bridge, c.accounting, [this] { return lookups; },
                                                                [this] { return online; }, c.preferences}};
};

} // namespace sales_return_test
