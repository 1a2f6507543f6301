#pragma once

#include <QDate>
#include <QHash>
#include <QMutex>
#include <QString>

#include "services/common/high_water_marks.h"

class AppDatabase;
class Preferences;

// The kinds of document a terminal numbers in a series of its own, each financial year afresh.
enum class DocumentKind { taxInvoice, creditNote, debitNote, deliveryChallan };

// The numbers of the tax invoices, credit notes, debit notes and challans a terminal issues:
// "<terminal key>/<yyyy>/<n>" for a tax invoice, "<terminal key>/<CN|DN|DC><yyyy>/<n>" for the others
// (yyyy the last two digits of both years of the financial year the document's day falls in), so
// each series starts at 1 on 1 April and no two counters share one. GST wants such a number to be
// at most sixteen letters, digits, "-" or "/": a number that would not be is refused, never cut.
//
// A number is taken inside the transaction that writes its document and counts as given only when
// that transaction commits, so a document refused or rolled back leaves no gap. It is one more than
// the highest of the series found stored (deleted and cancelled documents included) and the
// series' high-water mark, kept in the preferences so that a number is never given twice, not even
// after the document that carried it was removed.
class DocumentNumbers {
public:
    static constexpr int kMaxLength = 16;

    explicit DocumentNumbers(Preferences& preferences);

    // "2627" for any day from 1 April 2026 to 31 March 2027.
    static QString financialYearDigits(const QDate& day);
    // The series of the kind on the terminal for the day: "MQS/2627/", "MQS/CN2627/".
    static QString seriesOf(DocumentKind kind, const QString& terminalKey, const QDate& day);
    // The n-th number of the series, or a ValidationException naming the series when it would be
    // longer than kMaxLength or hold a character GST does not allow.
    static QString numberOf(DocumentKind kind, const QString& series, qint64 n);
    // The preference that keeps the series' high-water mark.
    static QString markKey(const QString& vendorId, DocumentKind kind, const QString& terminalKey, const QDate& day);

    // The next number of the series, inside the caller's open transaction on `db` (nothing is
    // given when it rolls back).
    QString take(AppDatabase& db, DocumentKind kind, const QString& vendorId, const QString& terminalKey,
                 const QDate& day);
    // Returns once the mark of every number given so far is in the preferences.
    void flush();

private:
    HighWaterMarks m_marks;
    // The highest running number given per series in this run.
    QMutex m_mutex;
    QHash<QString, qint64> m_highest;
};
