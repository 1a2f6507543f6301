#pragma once

#include <QString>
#include <QtGlobal>

class Database;

// The running numbers of the documents a terminal numbers itself: "<series>/<n>", the series being
// the number up to and including its second "/" ("MQS/2627/", "MQS/CN2627/"). A bill number of the
// earlier form ("<vendor>-<terminal>-PH/<yyMM>/<n>") reads the same way, its series ending after the
// month, so one index of each table serves numbers of both forms.
namespace document_series {

struct NumberedTable {
    const char* table;
    const char* column;
    const char* index;
};

extern const NumberedTable kInvoices;
extern const NumberedTable kSalesReturns;
extern const NumberedTable kPurchaseReturns;
extern const NumberedTable kChallans;

// The largest running part of the vendor's numbers in `series`, deleted and cancelled rows
// included; 0 when none. A seek in the table's series index, however many documents it holds.
qint64 highest(Database& db, const NumberedTable& table, const QString& vendorId, const QString& series);

// The statement highest() runs (the vendor, then the series): its plan must seek in the index.
QString seekStatement(const NumberedTable& table);

// Makes the series indexes a file lacks, and drops the bill-number index of earlier builds, which
// read only the earlier form.
void ensureIndexes(Database& db);
// Its two halves: the earlier builds' index dropped, and the statements that make the series
// indexes, one CREATE INDEX IF NOT EXISTS each.
void dropEarlierIndexes(Database& db);
QString indexScript();

// The names of the indexes ensureIndexes() makes.
QStringList indexNames();

} // namespace document_series
