#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "database/daos/dao_base.h"

// The GST figures of past months, kept so that a year costs the months that changed rather than
// every document of the year:
//   - kept_gst_month_changes: per vendor and local month (YYYYMM), a counter moved by every write
//     of what that month's figures read — its bills and their lines (and the returns made against
//     them), its sales and purchase returns and their lines, its goods receipts and their batches —
//     and, under month 0, by every change of what every month reads (a product's rate, code or GST
//     standing, a supplier's GSTIN or state);
//   - kept_gst_months: per vendor and month, the month's figures as the reports last worked them,
//     with the two counters read before its documents were.
// A summary stands only while both of its counters equal the current ones. The counters are moved by
// the tables' own triggers in the statement that writes a row, whoever writes it (the services, the
// merge, a restore), so no writer can pass them by. Like the other kept totals this is a derived
// store: local to the terminal, never synced, exported or compared; made with its triggers when
// missing (then holding no summary), and emptied by the repairs.
class KeptGstMonthsDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // The month key of a calendar month: 202504 for April 2025.
    static int keyOf(int month, int year) { return year * 100 + month; }
    // What every month depends on: the catalogue's and the suppliers' GST standing.
    static constexpr int kCatalogue = 0;

    struct Summary {
        int month = 0;              // its key
        qint64 changes = 0;         // the month's counter when its documents were read
        qint64 catalogueChanges = 0; // the catalogue's counter then
        QString shopState;          // the shop's state the figures were worked with
        QByteArray figures;         // the figures, as the reports encode them
    };

    // The current counters of `months` (and of the catalogue), 0 for one never moved.
    std::map<int, qint64> changes(const QString& vendorId, const std::vector<int>& months);
    // The time (epoch ms) of the vendor's oldest bill, goods receipt, sales return or purchase
    // return the file holds, whatever its state; none when it holds none.
    std::optional<qint64> firstDocumentMs(const QString& vendorId);
    // The summaries kept for months from `first` to `last` (keys, both included), by month.
    std::map<int, Summary> kept(const QString& vendorId, int first, int last);
    // Keeps every summary in one short transaction on the read-write connection (whichever
    // connection the calling thread reads through), replacing what each month had.
    void keep(const QString& vendorId, const std::vector<Summary>& summaries);
    // Forgets every summary of the file: the repairs' part, after which the months are worked again.
    void forget();
    // How many summaries the file holds for the vendor.
    qint64 keptCount(const QString& vendorId);

    // The tables and triggers, made when missing; a file that lacked any of them holds no summary
    // afterwards, as writes may have passed without moving the counters. Run at every opening.
    static void ensureStore(Database& db);
    static const QStringList& triggerNames();
    static const QStringList& tableNames();
};
