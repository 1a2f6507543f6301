// The forms of the numbers a terminal gives its documents: a series per kind, terminal and financial
// year, never longer than the sixteen characters GST allows.

#include <QRegularExpression>
#include <gtest/gtest.h>

#include "services/common/document_numbers.h"
#include "utils/app_exception.h"

namespace {

// Checks the two steps that build a document number: seriesOf makes the prefix from kind, terminal
// key and date, and numberOf appends the padded count. The first table lists inputs with the exact
// number they must give, the second lists inputs that must throw with an exact message. Both tests
// pass the result of seriesOf straight into numberOf, so a change in either step shows in the
// final text.
TEST(DocumentNumbers, EachKindHasASeriesPerTerminalAndFinancialYear) {
    struct Case {
        DocumentKind kind;
        const char* key;
        QDate day;
        qint64 n;
        const char* number;
    };
    // Tax invoices pad the count to six digits; the other kinds put CN, DN or DC before the year
    // and pad to five.
    const Case cases[] = {
        {DocumentKind::taxInvoice, "MQS", QDate(2026, 12, 15), 4, "MQS/2627/000004"},
        {DocumentKind::creditNote, "MQS", QDate(2026, 12, 15), 1, "MQS/CN2627/00001"},
        {DocumentKind::debitNote, "MQS", QDate(2027, 3, 31), 12, "MQS/DN2627/00012"},
        {DocumentKind::deliveryChallan, "MQS", QDate(2026, 4, 1), 99999, "MQS/DC2627/99999"},
        // The year turns on 1 April, not 1 January.
        {DocumentKind::taxInvoice, "K7Q", QDate(2026, 3, 31), 1, "K7Q/2526/000001"},
        {DocumentKind::taxInvoice, "K7Q", QDate(2099, 4, 1), 1, "K7Q/9900/000001"},
        // Past six digits the number grows while it fits.
        {DocumentKind::taxInvoice, "MQS", QDate(2026, 12, 15), 1000000, "MQS/2627/1000000"},
    };
    // Checked beside the exact text so that a mistyped expectation, say one of 17 characters,
    // fails as well.
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9/-]{1,16}$"));
    for (const Case& c : cases) {
        const QString number = DocumentNumbers::numberOf(
            c.kind, DocumentNumbers::seriesOf(c.kind, QString::fromLatin1(c.key), c.day), c.n);
        EXPECT_EQ(number, QString::fromLatin1(c.number));
        EXPECT_TRUE(allowed.match(number).hasMatch()) << c.number;
    }
}

TEST(DocumentNumbers, ANumberThatWouldNotFitOrHoldsAnotherCharacterIsRefusedNeverCut) {
    const QDate day(2026, 12, 15);
    struct Case {
        DocumentKind kind;
        const char* key;
        qint64 n;
        const char* message;
    };
    // MQS/CN2627/ takes 11 characters and leaves five digits, so 100000 is the first count
    // refused. MQS/2627/ takes 9 and leaves seven. M_Q/DN2627/00001 is exactly 16 long, so the
    // underscore alone refuses it.
    const Case cases[] = {
        {DocumentKind::creditNote, "MQS", 100000,
         "No further credit note can be numbered in series MQS/CN2627/: its next number, MQS/CN2627/100000, would be "
         "longer than the 16 characters GST allows."},
        {DocumentKind::taxInvoice, "MQS", 10000000,
         "No further tax invoice can be numbered in series MQS/2627/: its next number, MQS/2627/10000000, would be "
         "longer than the 16 characters GST allows."},
        {DocumentKind::deliveryChallan, "LONGK", 1,
         "No further delivery challan can be numbered in series LONGK/DC2627/: its next number, LONGK/DC2627/00001, "
         "would be longer than the 16 characters GST allows."},
        {DocumentKind::debitNote, "M_Q", 1,
         "No debit note can be numbered in series M_Q/DN2627/: GST allows only letters, digits, \"-\" and \"/\" in "
         "it."},
    };
    for (const Case& c : cases) {
        try {
            const QString number = DocumentNumbers::numberOf(
                c.kind, DocumentNumbers::seriesOf(c.kind, QString::fromLatin1(c.key), day), c.n);
            // Reached when nothing was thrown; without it a shortened number would pass unnoticed.
            ADD_FAILURE() << "numbered " << number.toStdString();
        } catch (const ValidationException& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

} // namespace
