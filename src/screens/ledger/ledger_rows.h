#pragma once

#include <QFont>
#include <optional>
#include <vector>

#include "models/financial_transaction.h"
#include "services/books/financial_service.h"
#include "widgets/journal_painted_rows.h"
#include "widgets/paged_list_model.h"

// The money page's transactions, read a page at a time, and their rows: on a wide window the
// table, its column captions (date, party, type, reference, mode, debit and credit) above one row
// per transaction; otherwise one card per transaction. Each later page is read after the last
// transaction shown (the key the page before gave) and adds its rows after the last, so the rows
// above (and the row the keyboard is on) stay. The rows are part of a page that scrolls as a
// whole, so the view never asks for more itself: the page's scroll bar does, through readMore.
class LedgerRowsModel : public PagedListModel {
    Q_OBJECT
public:
    enum Kind { HeadRow, TransactionRow };
    enum Role { KindRole = Qt::UserRole + 1, TransactionIdRole };

    LedgerRowsModel(FinancialService& service, QObject* parent);

    // The search the next reload reads (its filters, order and text).
    void setSearch(const FinancialService::Search& search) { m_search = search; }
    const std::vector<FinancialTransaction>& transactions() const { return m_rows; }
    // Shows the transactions as table rows (under their captions) or as cards.
    void setTable(bool table);
    bool table() const { return m_table; }

    bool canFetchMore(const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Kind kindAt(int row) const;
    // The transaction's position in the list, -1 for the table's captions.
    int transactionAt(int row) const;

    static PaintedRows::Row draw(const QModelIndex& index, int width, const QFont& font);

protected:
    void readPage(quint64 generation, const QString& search, int offset, int limit) override;
    int applyPage(int offset, void* rows) override;
    // A page read a stretch at a time may hold fewer rows than a page and still be followed by one.
    bool endsList(int count) const override;

private:
    int heads() const { return m_table && !m_rows.empty() ? 1 : 0; }
    const FinancialTransaction* at(int row) const;

    FinancialService& m_service;
    FinancialService::Search m_search;
    std::optional<FinancialService::Resume> m_next;
    std::vector<FinancialTransaction> m_rows;
    bool m_table = false;
};
