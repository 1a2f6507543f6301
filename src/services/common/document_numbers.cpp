/*
 * Builds a document's number from its terminal, kind and financial year, and keeps count of how
 * far each series has got. take() makes the series prefix, goes one above the highest of three
 * sources (the stored numbers, the preference mark and the count in memory) and has numberOf()
 * format and check the result. The count and the mark move only in the after-commit callback, so
 * the document must be stored before the next number of its series is taken, or take() would
 * return the same one again.
 */
#include "services/common/document_numbers.h"

#include <QMutexLocker>
#include <algorithm>

#include "database/app_database.h"
#include "database/daos/document_series.h"
#include "models/record_ids.h"
#include "utils/app_exception.h"

namespace {

struct KindForm {
    const char* tag;  // after the terminal key's "/"
    const char* mark; // in the preference key
    int digits;
    const char* name;
    const document_series::NumberedTable* table;
};

const KindForm& formOf(DocumentKind kind) {
    static const KindForm forms[] = {
        {"", "INV", 6, "tax invoice", &document_series::kInvoices},
        {"CN", "CN", 5, "credit note", &document_series::kSalesReturns},
        {"DN", "DN", 5, "debit note", &document_series::kPurchaseReturns},
        {"DC", "DC", 5, "delivery challan", &document_series::kChallans},
    };
    // The enum value is the index, so the rows above must stay in the order DocumentKind declares
    // its values.
    return forms[int(kind)];
}

bool allowedCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '/';
}

} // namespace

DocumentNumbers::DocumentNumbers(Preferences& preferences) : m_marks(preferences) {}

QString DocumentNumbers::financialYearDigits(const QDate& day) {
    // January to March belong to the year begun the April before: 31 March 2026 gives start 2025
    // and "2526".
    const int start = day.month() >= 4 ? day.year() : day.year() - 1;
    const auto two = [](int year) { return QString::number(((year % 100) + 100) % 100).rightJustified(2, u'0'); };
    return two(start) + two(start + 1);
}

QString DocumentNumbers::seriesOf(DocumentKind kind, const QString& terminalKey, const QDate& day) {
    return terminalKey + u'/' + QLatin1String(formOf(kind).tag) + financialYearDigits(day) + u'/';
}

QString DocumentNumbers::numberOf(DocumentKind kind, const QString& series, qint64 n) {
    const KindForm& form = formOf(kind);
    const QString number = series + QString::number(n).rightJustified(form.digits, u'0');
    const QString what = QLatin1String(form.name);
    // The padding is a minimum width, so a long number grows: "MQS/CN2627/" is 11 characters,
    // 99999 fills it to 16, and 100000 would make 17 and is refused.
    if (number.size() > kMaxLength)
        throw ValidationException(QStringLiteral("No further ") + what + QStringLiteral(" can be numbered in series ") +
                                  series + QStringLiteral(": its next number, ") + number +
                                  QStringLiteral(", would be longer than the 16 characters GST allows."));
    if (!std::all_of(number.begin(), number.end(), allowedCharacter))
        throw ValidationException(QStringLiteral("No ") + what + QStringLiteral(" can be numbered in series ") +
                                  series + QStringLiteral(": GST allows only letters, digits, \"-\" and \"/\" in it."));
    return number;
}

QString DocumentNumbers::markKey(const QString& vendorId, DocumentKind kind, const QString& terminalKey,
                                 const QDate& day) {
    return vendorId + u'_' + terminalKey + u'_' + QLatin1String(formOf(kind).mark) + financialYearDigits(day) +
           QStringLiteral("_no_high_water");
}

QString DocumentNumbers::take(AppDatabase& db, DocumentKind kind, const QString& vendorId, const QString& key,
                              const QDate& day) {
    const QString terminalKey = record_ids::terminalPiece(key);
    const QString series = seriesOf(kind, terminalKey, day);
    // Read for every document (one seek in the series index), so that numbers of this series that a
    // restore or a sync stored since the last one are never given again.
    const qint64 stored = document_series::highest(db.connection(), *formOf(kind).table, vendorId, series);
    const QString mark = markKey(vendorId, kind, terminalKey, day);
    const QString counter = vendorId + u'\n' + series;
    qint64 next = 0;
    {
        QMutexLocker lock(&m_mutex);
        // With 7 in memory, 9 stored and a mark of 8, the next number is 10.
        next = std::max({m_highest.value(counter), stored, m_marks.read(mark)}) + 1;
    }
    // A refusal throws here, before the callback is registered, so neither the count nor the mark
    // moves.
    const QString number = numberOf(kind, series, next);
    // Given only once the document holding it is stored; documents are written one at a time on the
    // shop's file, so none can take the same number before this one commits.
    db.connection().afterCommit([this, counter, mark, next] {
        {
            QMutexLocker lock(&m_mutex);
            // A series not seen before starts at 0 here, and the larger value wins so the count
            // never goes back.
            qint64& highest = m_highest[counter];
            highest = std::max(highest, next);
        }
        m_marks.raise(mark, next);
    });
    return number;
}

void DocumentNumbers::flush() { m_marks.flush(); }
