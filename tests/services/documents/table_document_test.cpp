/*
 * Lays out small generated lists as landscape table documents and checks them at two levels. Some
 * tests write a real PDF and read its text back with pdftotext, which proves what a reader sees;
 * others look straight at the laid-out items, where fills, boxes and text positions can be
 * compared exactly. All of them start from listOf() and change one part of the content, such as
 * the footer, subtitle or column weights. The clock is the fixed kNow, so the printed date and the
 * file name are predictable.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "services/documents/table_document.h"
#include "support/pdf_tools.h"

namespace {

const QDateTime kNow(QDate(2026, 12, 14), QTime(15, 30));
const QColor kIndigo(0x28, 0x35, 0x93);

ExportLetterhead shop() {
    ExportLetterhead l;
    l.shopName = "Asha Stores";
    l.gstin = "29ABCDE1234F1Z5";
    l.address = "12 Main Rd";
    l.phone = "98450 12345";
    return l;
}

// Row i holds "Item i", the quantity i and a value of ten times i. Zero rows is valid and leaves
// titles and headers only. The footer stays unset, which differs from an empty one.
TableDocument::Content listOf(int rows) {
    TableDocument::Content c;
    c.title = "Stock Summary";
    c.subtitle = "As on 14 Dec 2026";
    c.headers = {"Product", "Qty", "Value"};
    c.columnWidths = {3, 1, 1.5};
    for (int i = 1; i <= rows; ++i)
        c.rows.push_back({QString("Item %1").arg(i), QString::number(i), QString("₹%1.00").arg(i * 10)});
    return c;
}

// Pages count from 1 here, as pdftotext does, while document.pages counts from 0. The layout
// option keeps a row's cells on one line, and simplified() squeezes the gaps to single spaces, so
// "Item 7 " can be searched with its trailing space.
QString pageText(const QString& file, int page) {
    return PdfTools::run("pdftotext", {"-enc", "UTF-8", "-f", QString::number(page), "-l", QString::number(page),
                                       "-layout", file, "-"})
        .simplified();
}

// Matches on the exact fill colour and keeps the order in which the items were laid out.
std::vector<doc::RectItem> rects(const doc::Page& page, const QColor& fill) {
    std::vector<doc::RectItem> out;
    for (const doc::Item& item : page.items)
        if (const auto* r = std::get_if<doc::RectItem>(&item); r && r->fill == fill) out.push_back(*r);
    return out;
}

} // namespace

TEST(TableDocument, EveryLandscapePageCarriesTheLetterheadBandHeaderRowAndItsNumber) {
    TableDocument::Content content = listOf(120);
    // The sum of the values: 10 × (1 + 2 + … + 120) = 10 × 7,260 = 72,600.
    content.footer = "Total value: ₹72,600.00";
    const doc::LaidOutDocument document = TableDocument::build(content, shop(), kNow);
    QTemporaryDir dir;
    const QString file = PdfTools::write(dir.filePath("t.pdf"), document.toPdf());
    const auto sizes = PdfTools::pageSizes(file);
    ASSERT_GE(sizes.size(), 3u) << "120 rows take several pages";
    const int pages = int(sizes.size());
    int lastItemSeen = 0;
    for (int k = 1; k <= pages; ++k) {
        EXPECT_NEAR(sizes[size_t(k - 1)].width(), 841.89, 0.5);
        EXPECT_NEAR(sizes[size_t(k - 1)].height(), 595.28, 0.5);
        const QString text = pageText(file, k);
        for (const QString& expected :
             {QString("Asha Stores"), QString("GSTIN: 29ABCDE1234F1Z5"), QString("12 Main Rd"),
              QString("Tel: 98450 12345"), QString("Generated: 14 Dec 2026"), QString("Powered by quarno"),
              QString("Stock Summary"), QString("As on 14 Dec 2026"), QString("Product"), QString("Qty"),
              QString("Value"), QString("Page %1 of %2").arg(k).arg(pages)})
            EXPECT_TRUE(text.contains(expected)) << "page " << k << " lacks " << expected.toStdString();
        // The rows go on in order from page to page, none split or lost.
        const int first = lastItemSeen + 1;
        // The space after the number keeps "Item 1 " from matching "Item 10".
        EXPECT_TRUE(text.contains(QString("Item %1 ").arg(first))) << "page " << k << " starts at " << first;
        while (lastItemSeen < 120 && text.contains(QString("Item %1 ").arg(lastItemSeen + 1))) ++lastItemSeen;
        EXPECT_EQ(text.contains("Total value"), k == pages) << "the summary box once, after the last row";
    }
    EXPECT_EQ(lastItemSeen, 120);
    const QString all = PdfTools::text(file);
    EXPECT_EQ(all.count("Total value: ₹72,600.00"), 1);
    EXPECT_LT(all.indexOf("Item 120"), all.indexOf("Total value"));

    // The first data row is the shaded one; the header row stands on indigo.
    const doc::Page& first = document.pages.front();
    const auto header = rects(first, kIndigo);
    const auto shaded = rects(first, QColor(0xFA, 0xFA, 0xFA));
    ASSERT_EQ(header.size(), 2u) << "the title band and the header row";
    ASSERT_FALSE(shaded.empty());
    // Both indigo boxes are considered, so the lower one is taken as the header row whichever was
    // laid out first.
    const double headerRowBottom = std::max(header[0].rect.bottom(), header[1].rect.bottom());
    EXPECT_NEAR(shaded.front().rect.top(), headerRowBottom, 0.01);
}

TEST(TableDocument, WithoutAUsableShopTheSuiteNamesItself) {
    TableDocument::Content content = listOf(2);
    const doc::LaidOutDocument document = TableDocument::build(content, ExportLetterhead::from(std::nullopt), kNow);
    QTemporaryDir dir;
    const QString text = PdfTools::text(PdfTools::write(dir.filePath("t.pdf"), document.toPdf()));
    // The count is for the whole document, which two rows keep short.
    EXPECT_EQ(text.count("quarno Business Suite"), 2)
        << "in the letterhead and the page footer: " << text.toStdString();
    EXPECT_FALSE(text.contains("GSTIN:"));
    EXPECT_FALSE(text.contains("Tel:"));
}

TEST(TableDocument, NoRowsGiveTheHeaderRowAloneAndAFooterBoxOnlyWhenGiven) {
    const QColor boxFill(0xF5, 0xF5, 0xF5);
    TableDocument::Content content = listOf(0);
    // A cleared subtitle should leave no line behind, which the missing "As on" text confirms
    // below.
    content.subtitle.clear();
    const doc::LaidOutDocument bare = TableDocument::build(content, shop(), kNow);
    ASSERT_EQ(bare.pages.size(), 1u);
    EXPECT_TRUE(rects(bare.pages[0], boxFill).empty()) << "no footer, no box";
    const QStringList lines = bare.pages[0].textLines();
    EXPECT_TRUE(lines.contains("Product"));
    EXPECT_FALSE(lines.contains("As on 14 Dec 2026"));
    EXPECT_EQ(rects(bare.pages[0], QColor(0xFA, 0xFA, 0xFA)).size(), 0u);

    // Set but empty, unlike the unset footer of the first build: the box depends on whether a
    // footer was given, not on its text.
    content.footer = "";
    const doc::LaidOutDocument boxed = TableDocument::build(content, shop(), kNow);
    EXPECT_EQ(rects(boxed.pages[0], boxFill).size(), 1u) << "an empty footer still gives its box";
    // The box adds no text, so the lines equal those of the build without it.
    EXPECT_EQ(boxed.pages[0].textLines(), lines);
}

TEST(TableDocument, MissingColumnWeightsCountOneAndExtraOnesAreIgnored) {
    // The x positions of all texts on the page, in layout order, stand for the column layout: two
    // weight lists are equivalent if they yield the same positions.
    const auto positions = [](std::vector<double> widths) {
        TableDocument::Content content = listOf(3);
        content.columnWidths = std::move(widths);
        std::vector<double> xs;
        for (const doc::TextRun& run : TableDocument::build(content, shop(), kNow).pages[0].texts())
            xs.push_back(run.origin.x());
        return xs;
    };
    EXPECT_EQ(positions({2}), positions({2, 1, 1}));
    EXPECT_EQ(positions({}), positions({1, 1, 1}));
    EXPECT_EQ(positions({1, 2, 3, 9, 9}), positions({1, 2, 3}));
    // Guards the equalities above, which would hold trivially if the weights had no effect on the
    // layout.
    EXPECT_NE(positions({1, 2, 3}), positions({1, 1, 1}));
}

TEST(TableDocument, FileNameIsTheSafeTitleAndTheMinute) {
    // The space, ampersand and space turn into three underscores, and the time is cut to hours and
    // minutes.
    EXPECT_EQ(TableDocument::fileName("Profit & Loss Statement", kNow), "Profit___Loss_Statement_20261214_1530.pdf");
}
