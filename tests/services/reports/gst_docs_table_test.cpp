// The GSTR-1 documents table of a month in which the terminals moved to the GST form of numbers:
// the bills and credit notes stored before keep their numbers, those after run in the new series,
// and each series is a row of its own.

#include "services/reports/gst_fixture.h"

namespace gst_test {
namespace {

TEST_F(GstTest, TheDocumentsTableListsTheEarlierAndTheNewSeriesOfAMonthApart) {
    addProduct(QStringLiteral("P1"), 5);
    const auto day = [](int d) { return at(2026, 12, d); };
    store(bill(QStringLiteral("VND-DEMO01-MQS-PH/2612/0004"), day(1), {{100, 5}}));
    Invoice cancelled = bill(QStringLiteral("VND-DEMO01-MQS-PH/2612/0005"), day(2), {{100, 5}});
    cancelled.status = InvoiceStatus::cancelled;
    store(cancelled);
    store(bill(QStringLiteral("VND-DEMO01-MQS-PH/2612/0006"), day(3), {{100, 5}}));
    store(bill(QStringLiteral("MQS/2627/000001"), day(10), {{100, 5}}));
    store(bill(QStringLiteral("MQS/2627/000002"), day(11), {{100, 5}}));
    store(bill(QStringLiteral("QXZ/2627/000001"), day(12), {{100, 5}}));
    // A draft holds no number and is no document of the month.
    Invoice draft = bill(QString(), day(13), {{100, 5}});
    draft.status = InvoiceStatus::draft;
    store(draft);
    storeReturn(QStringLiteral("VND-DEMO01-SR-MQS-U1-1764590400000"), QStringLiteral("ID-1"), day(4), {{10, 5}});
    storeReturn(QStringLiteral("VND-DEMO01-SR-MQS-U1-1764676800000"), QStringLiteral("ID-2"), day(5), {{10, 5}});
    storeReturn(QStringLiteral("MQS/CN2627/00001"), QStringLiteral("ID-3"), day(14), {{10, 5}});
    storeReturn(QStringLiteral("MQS/CN2627/00002"), QStringLiteral("ID-4"), day(15), {{10, 5}});

    const Gstr1Data tables = gst->gstr1Tables(12, 2026);
    const Gstr1Table* docs = tables.table(QStringLiteral("docs"));
    ASSERT_NE(docs, nullptr);
    struct Row {
        const char *nature, *from, *to;
        double total, cancelledCount;
    };
    const Row rows[] = {
        {"Invoices for outward supply", "MQS/2627/000001", "MQS/2627/000002", 2, 0},
        {"Invoices for outward supply", "QXZ/2627/000001", "QXZ/2627/000001", 1, 0},
        {"Invoices for outward supply", "VND-DEMO01-MQS-PH/2612/0004", "VND-DEMO01-MQS-PH/2612/0006", 3, 1},
        {"Credit Note", "MQS/CN2627/00001", "MQS/CN2627/00002", 2, 0},
        {"Credit Note", "VND-DEMO01-SR-MQS-U1-1764590400000", "VND-DEMO01-SR-MQS-U1-1764676800000", 2, 0},
    };
    ASSERT_EQ(docs->rows.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(docs->cell(i, QStringLiteral("Nature of Document")), Gstr1Table::Cell(QString::fromLatin1(rows[i].nature)));
        EXPECT_EQ(docs->cell(i, QStringLiteral("Sr. No. From")), Gstr1Table::Cell(QString::fromLatin1(rows[i].from)));
        EXPECT_EQ(docs->cell(i, QStringLiteral("Sr. No. To")), Gstr1Table::Cell(QString::fromLatin1(rows[i].to)));
        EXPECT_EQ(docs->cell(i, QStringLiteral("Total Number")), Gstr1Table::Cell(rows[i].total));
        EXPECT_EQ(docs->cell(i, QStringLiteral("Cancelled")), Gstr1Table::Cell(rows[i].cancelledCount));
    }
}

} // namespace
} // namespace gst_test
