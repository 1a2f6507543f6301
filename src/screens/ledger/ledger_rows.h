#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <vector>

#include "models/financial_transaction.h"
#include "widgets/journal_painted_rows.h"

// The rows of the money page's transactions: on a wide window the table, its column captions
// (date, party, type, reference, mode, debit and credit) above one row per transaction; otherwise
// one card per transaction. The transactions are the screen's own; a page read later adds its rows
// after the last, so the rows above (and the row the keyboard is on) stay.
class LedgerRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Kind { HeadRow, TransactionRow };
    enum Role { KindRole = Qt::UserRole + 1, TransactionIdRole };

    explicit LedgerRowsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Shows `list` (kept by the caller for as long as it is shown) as table rows or cards.
    void show(const std::vector<FinancialTransaction>* list, bool table);
    // Adds the rows of the transactions added since the last show or grow.
    void grow();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool table() const { return m_table; }
    Kind kindAt(int row) const;
    // The transaction's position in the list, -1 for the table's captions.
    int transactionAt(int row) const;

    static PaintedRows::Row draw(const QModelIndex& index, int width, const QFont& font);

private:
    int heads() const { return m_table && m_shown > 0 ? 1 : 0; }
    const FinancialTransaction* at(int row) const;

    const std::vector<FinancialTransaction>* m_list = nullptr;
    int m_shown = 0;
    bool m_table = false;
};
