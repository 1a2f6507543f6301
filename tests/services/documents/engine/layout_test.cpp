/*
 * Checks the layout engine from its building blocks to the finished PDF. Each test puts nodes into
 * a DocumentBuilder, as a flow that breaks over pages or as a single page, and inspects what
 * finish() returns: the page items in the order they are painted, with their boxes in points. The
 * DocumentPdf tests go on to write the file and read it back for text, fonts and ink, since a
 * correct layout does not prove that it was drawn.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "services/documents/engine/layout.h"
#include "support/pdf_tools.h"
#include "support/log_capture.h"

using namespace doc;

namespace {

// A4 in points with 40 pt margins, which leaves 515.28 by 761.89 for content. The footer is made
// per page from the page's number and the page count.
PageSetup a4Flow() {
    PageSetup setup;
    setup.size = {595.28, 841.89};
    setup.margins = QMarginsF(40, 40, 40, 40);
    setup.footer = [](int k, int n) { return text(QStringLiteral("Page %1 of %2").arg(k).arg(n), {8}, Align::Right); };
    return setup;
}

// The first column is 30 pt wide; the two with no width of their own share the rest 3 to 1. Rows
// are numbered from 1 so that a test can follow their order across pages.
Table itemsTable(int rows) {
    Table t;
    t.columns = {{30, 0, Align::Left}, {0, 3, Align::Left}, {0, 1, Align::Right}};
    t.header = {QStringLiteral("#"), QStringLiteral("Item"), QStringLiteral("Amount")};
    t.headerFill = QColor(0xF5, 0xF5, 0xF5);
    t.alternateFill = QColor(0xFA, 0xFA, 0xFA);
    t.minRowHeight = 18;
    for (int i = 1; i <= rows; ++i)
        t.rows.push_back(
            {QString::number(i), QStringLiteral("Product %1").arg(i), QStringLiteral("₹%1.00").arg(i * 10)});
    return t;
}

// Matches the whole text of a run, so "Item" does not find a longer text containing it. An empty
// result means that no such run is on the page.
std::vector<TextRun> runsWithText(const Page& page, const QString& text) {
    std::vector<TextRun> out;
    for (const TextRun& run : page.texts())
        if (run.text == text) out.push_back(run);
    return out;
}

} // namespace

// 100 rows of at least 18 pt need 1800 pt or more, and a page offers 761.89, so there must be
// three pages at least.
TEST(DocumentLayout, LongTableBreaksBetweenRowsAndRepeatsItsHeader) {
    DocumentBuilder builder;
    std::vector<FlowBlock> blocks;
    blocks.push_back(FlowBlock::of(text(QStringLiteral("Stock list"), {16, true})));
    blocks.push_back(FlowBlock::of(itemsTable(100)));
    builder.addFlow(a4Flow(), std::move(blocks));
    const LaidOutDocument document = builder.finish(QStringLiteral("Stock"));

    ASSERT_GE(document.pageCount(), 3);
    const int n = document.pageCount();
    // Runs on across the pages and is not reset, so a row lost, repeated or out of order at a
    // break fails at once.
    int nextRow = 1;
    for (int k = 0; k < n; ++k) {
        const Page& page = document.pages[size_t(k)];
        const auto headers = runsWithText(page, QStringLiteral("Item"));
        // Has to stop the test, because headers[0] is read below.
        ASSERT_EQ(headers.size(), 1u) << "page " << k + 1;
        // The header row is the first thing of the table on every page: no body cell stands above it.
        std::vector<double> rowTops;
        for (const TextRun& run : page.texts()) {
            if (!run.text.startsWith(QStringLiteral("Product "))) continue;
            EXPECT_GT(run.box.top(), headers[0].box.bottom()) << run.text.toStdString();
            // Rows stay whole and in order: each product's number follows the last one.
            EXPECT_EQ(run.text, QStringLiteral("Product %1").arg(nextRow)) << "page " << k + 1;
            ++nextRow;
            // Inside the content area, clear of the footer.
            EXPECT_LE(run.box.bottom(), 841.89 - 40 - 8);
        }
        // The first page already has to show the full count, which is known only once the whole
        // table is laid out.
        EXPECT_EQ(runsWithText(page, QStringLiteral("Page %1 of %2").arg(k + 1).arg(n)).size(), 1u);
        EXPECT_NEAR(page.size.width(), 595.28, 0.01);
    }
    // One past the last row: all 100 were seen, each once.
    EXPECT_EQ(nextRow, 101);
}

// A row's rules may be painted before its cells only where no cell reaches them: a row with a word
// wider than its column is painted cell by cell, each cell over its left rule and under its right.
TEST(DocumentLayout, TableRulesKeepTheirOrderAgainstCellsThatReachThem) {
    struct Case {
        const char* name;
        Align align;
        bool overLeft, overRight; // which of its column's rules the word stands over
    };
    // The word is wider than its 40 pt column, which runs from 60 to 100. Its alignment decides
    // where the excess goes: to both sides when centred, past 100 from the left, past 60 from the
    // right.
    const Case cases[] = {
        {"centred", Align::Center, true, true},
        {"from the left", Align::Left, false, true},
        {"from the right", Align::Right, true, false},
    };
    const QString word = QStringLiteral("Unbreakable-word");
    for (const Case& c : cases) {
        Table t;
        // Three columns of 40 pt from the margin at 20 put the upright rules at 20, 60, 100 and
        // 140.
        t.columns = {{40, 0, Align::Left}, {40, 0, c.align}, {40, 0, Align::Right}};
        t.rows = {{QStringLiteral("1"), word, QStringLiteral("9.00")}};
        // With breaking on, the word could be split to fit its column, and there would be no
        // overlap to test.
        t.breakWords = false;
        DocumentBuilder builder;
        PageSetup setup;
        setup.size = {300, 200};
        setup.margins = QMarginsF(20, 20, 20, 20);
        builder.addFlow(setup, {FlowBlock::of(std::move(t))});
        const Page page = builder.finish().pages.at(0);

        QStringList painted; // the row as painted: its texts, and its upright rules by where they stand
        // Items stand in painting order, so a later one covers an earlier one; the list built here
        // is that order.
        for (const Item& item : page.items) {
            if (const auto* run = std::get_if<TextRun>(&item)) {
                painted << run->text;
                if (run->text != word) continue;
                // Makes sure of the premise first: the word must really reach the rules at 60 and
                // 100, with half a point of allowance, or the order found below would prove
                // nothing.
                ASSERT_EQ(run->box.left() < 60.5, c.overLeft) << c.name;
                ASSERT_EQ(run->box.right() > 99.5, c.overRight) << c.name;
            } else if (const auto* l = std::get_if<LineItem>(&item); l && l->line.x1() == l->line.x2()) {
                // Horizontal rules are left out by the x1 == x2 test, as only the upright ones can
                // meet the word sideways.
                painted << QStringLiteral("rule %1").arg(l->line.x1());
            }
        }
        EXPECT_EQ(painted, QStringList({"rule 20", "1", "rule 60", word, "rule 100", "9.00", "rule 140"}))
            << c.name << ": " << painted.join(QStringLiteral(" | ")).toStdString();
    }
}

// Rules are drawn together where they follow one another; those that end a page are drawn on it.
TEST(DocumentPdf, RulesThatEndAPageAreDrawnOnIt) {
    PageSetup setup;
    setup.size = {200, 200};
    setup.margins = QMarginsF(20, 20, 20, 20);
    DocumentBuilder builder;
    // Both pages end in rules with nothing painted after them. If rules are gathered and drawn
    // when something else follows, these are the ones that could be lost or land on the next page.
    builder.addPage(setup,
                    column({text(QStringLiteral("Above"), {10}), rule(2, Qt::black), rule(2, Qt::black, false, 4)}));
    builder.addPage(setup, column({gap(60), rule(2, Qt::black)}));
    const LaidOutDocument document = builder.finish(QStringLiteral("Rules"));
    QTemporaryDir dir;
    const QString file = PdfTools::write(dir.path() + "/rules.pdf", document.toPdf());
    for (size_t k = 0; k < document.pages.size(); ++k) {
        int rules = 0;
        for (const Item& item : document.pages[k].items) {
            const auto* l = std::get_if<LineItem>(&item);
            if (!l) continue;
            ++rules;
            // A horizontal rule's rectangle has no height, so it is widened by a point above and
            // below and rounded outwards to give an area to look for ink in.
            const QRect area = QRectF(l->line.p1(), l->line.p2()).adjusted(0, -1, 0, 1).toAlignedRect();
            // The PDF tools count pages from 1, the document from 0.
            EXPECT_GT(PdfTools::inkedPixels(file, int(k) + 1, area), 100) << "page " << k + 1 << " y " << l->line.y1();
        }
        // Without this, a page that lost its rules in layout would pass with nothing checked.
        EXPECT_GT(rules, 0) << "page " << k + 1;
    }
}

// The content area is 280 pt high and the gap takes 240, leaving 40, while five lines of 10 pt
// type need more. One or more lines would fit, but the section must not be split.
TEST(DocumentLayout, SectionThatDoesNotFitMovesWhole) {
    PageSetup setup;
    setup.size = {300, 300};
    setup.margins = QMarginsF(10, 10, 10, 10);
    std::vector<FlowBlock> blocks;
    blocks.push_back(FlowBlock::of(gap(240)));
    std::vector<NodePtr> lines;
    for (int i = 0; i < 5; ++i) lines.push_back(text(QStringLiteral("Section line %1").arg(i), {10}));
    // The five lines are one block because they share a column; as separate blocks they could be
    // placed one by one and part.
    blocks.push_back(FlowBlock::of(column(std::move(lines))));
    DocumentBuilder builder;
    builder.addFlow(setup, std::move(blocks));
    const LaidOutDocument document = builder.finish();
    ASSERT_EQ(document.pageCount(), 2);
    EXPECT_TRUE(document.pages[0].texts().empty());
    ASSERT_EQ(document.pages[1].texts().size(), 5u);
    // The section starts right at the top margin, with nothing of the gap carried over.
    EXPECT_NEAR(document.pages[1].texts().front().box.top(), 10, 0.01);
}

// With 20 pt margins on a width of 400 the content runs from 20 to 380 and its middle is 200, the
// three figures checked below.
TEST(DocumentLayout, RowsShareSpareWidthAndTextAlignsAndWraps) {
    PageSetup setup;
    setup.size = {400, 400};
    setup.margins = QMarginsF(20, 20, 20, 20);
    const NodePtr content = column({
        row({text(QStringLiteral("Left")), flexGap(), text(QStringLiteral("Right"))}),
        text(QStringLiteral("Centred"), {}, Align::Center),
        sized(text(QStringLiteral("one two three four five six seven eight nine ten"), {10}), 80),
        sized(text(QStringLiteral("one two three four five six seven eight nine ten"), {10, false, false, Qt::red},
                   Align::Left, 2),
              80),
    });
    DocumentBuilder builder;
    builder.addPage(setup, content);
    const Page page = builder.finish().pages.at(0);

    const TextRun left = runsWithText(page, QStringLiteral("Left")).at(0);
    const TextRun right = runsWithText(page, QStringLiteral("Right")).at(0);
    const TextRun centred = runsWithText(page, QStringLiteral("Centred")).at(0);
    EXPECT_NEAR(left.origin.x(), 20, 0.01);
    EXPECT_NEAR(right.box.right(), 380, 0.01);
    // Texts in one row share a baseline.
    EXPECT_NEAR(left.origin.y(), right.origin.y(), 0.01);
    EXPECT_NEAR(centred.box.center().x(), 200, 0.01);
    EXPECT_GT(centred.box.top(), left.box.bottom() - 0.01);

    int wrapped = 0, limited = 0;
    for (const TextRun& run : page.texts()) {
        // Size 10 picks out the two wrapped texts and red tells the limited one from the other. A
        // new text of size 10 in this test would be counted among them.
        if (run.style.size != 10) continue;
        EXPECT_LE(run.box.width(), 80.01) << run.text.toStdString();
        ++(run.style.color == QColor(Qt::red) ? limited : wrapped);
    }
    // At 10 pt the ten words need several lines in 80 pt; the copy limited to two lines keeps two.
    EXPECT_GE(wrapped, 3);
    EXPECT_EQ(limited, 2);
}

TEST(DocumentLayout, BoxesPadTheirContentAndDrawTheirSides) {
    PageSetup setup;
    setup.size = {200, 200};
    setup.margins = QMarginsF(10, 10, 10, 10);
    // The fourth of the sides is the left one, as the width checks below confirm; the other three
    // have no width.
    const NodePtr content = box(text(QStringLiteral("Boxed"), {10}), QColor(Qt::yellow),
                                Sides{{}, {}, {}, {3, Qt::green}}, QMarginsF(12, 12, 12, 12), 4);
    DocumentBuilder builder;
    builder.addPage(setup, content);
    const Page page = builder.finish().pages.at(0);
    ASSERT_FALSE(page.items.empty());
    const auto* rect = std::get_if<RectItem>(&page.items.front());
    ASSERT_NE(rect, nullptr) << "the box is painted under its text";
    EXPECT_EQ(rect->fill, QColor(Qt::yellow));
    EXPECT_EQ(rect->left.width, 3);
    EXPECT_EQ(rect->top.width, 0);
    const TextRun boxed = runsWithText(page, QStringLiteral("Boxed")).at(0);
    // The left edge is margin 10, side 3 and padding 12, so 25. The top has no side to add, so the
    // text starts at 22.
    EXPECT_NEAR(boxed.box.left(), 10 + 3 + 12, 0.01);
    EXPECT_NEAR(boxed.box.top(), 10 + 12, 0.01);
    // The box is as high as its text and the padding above and below, 12 + 12.
    EXPECT_NEAR(rect->rect.height(), boxed.box.height() + 24, 0.01);
}

TEST(DocumentLayout, ReceiptPageIsAsTallAsItsContent) {
    PageSetup setup;
    // A 58 mm roll: 58 / 25.4 * 72 = 164.41 pt. The height is only an upper limit, because
    // fitHeightToContent cuts the page down to what is on it.
    setup.size = {164.41, 5669.29};
    setup.margins = QMarginsF(5.67, 11.34, 5.67, 11.34);
    setup.fitHeightToContent = true;
    std::vector<NodePtr> lines;
    for (int i = 0; i < 10; ++i) lines.push_back(text(QStringLiteral("Line %1").arg(i), {8}, Align::Center));
    DocumentBuilder builder;
    builder.addPage(setup, column(lines));
    const LaidOutDocument shortReceipt = builder.finish();
    ASSERT_EQ(shortReceipt.pageCount(), 1);
    const double lastBottom = shortReceipt.pages[0].texts().back().box.bottom();
    // What remains under the last line is the bottom margin.
    EXPECT_NEAR(shortReceipt.pages[0].size.height(), lastBottom + 11.34, 1.0);
    EXPECT_LT(shortReceipt.pages[0].size.height(), 200);

    std::vector<NodePtr> many;
    // 1500 lines of 8 pt type take some 12000 pt or more, far over the limit of 5669.29, so this
    // receipt has to break.
    for (int i = 0; i < 1500; ++i) many.push_back(text(QStringLiteral("Row %1").arg(i), {8}));
    // The builder is used again after finish(). A count of exactly 1500 below also shows that the
    // ten lines of the first receipt did not come along.
    builder.addPage(setup, column(many));
    const LaidOutDocument longReceipt = builder.finish();
    ASSERT_GE(longReceipt.pageCount(), 2);
    int count = 0;
    for (const Page& page : longReceipt.pages) {
        EXPECT_LE(page.size.height(), kMaxPageHeight);
        count += int(page.texts().size());
    }
    EXPECT_EQ(count, 1500);
}

TEST(DocumentPdf, EmbedsTheInstalledFacesAndExtractsTheSigns) {
    PageSetup setup;
    setup.size = {595.28, 841.89};
    setup.margins = QMarginsF(40, 40, 40, 40);
    const QString indic = QStringLiteral("पैरासिटामोल பாராசிட்டமால்");
    DocumentBuilder builder;
    // Has to exist before the page is built and finished, or the message about the replaced
    // character could be missed.
    LogCapture log;
    // Each text tries something different: the rupee sign, box-drawing characters, two Indian
    // scripts in one line, and a private-use character no face can draw.
    builder.addPage(setup, column({
                               text(QStringLiteral("Total ₹1,00,000.00"), {12}),
                               text(QString(10, QChar(0x2500)), {10}),
                               text(indic, {14}),
                               text(QStringLiteral("Private") + QChar(0xE000) + QStringLiteral("use"), {10}),
                           }));
    const LaidOutDocument document = builder.finish(QStringLiteral("Fonts"));
    EXPECT_TRUE(log.contains(QStringLiteral("printed as"))) << log.joined().toStdString();
    // Replacement does not touch the scripts the faces can draw.
    EXPECT_TRUE(document.pages[0].textLines().contains(indic)) << "the laid-out page holds the text as given";

    QTemporaryDir dir;
    const QString file = PdfTools::write(dir.path() + "/fonts.pdf", document.toPdf());
    const QString fonts = PdfTools::fonts(file);
    EXPECT_TRUE(fonts.contains("NotoSans-Regular")) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains("NotoSansDevanagari")) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains("NotoSansTamil")) << fonts.toStdString();
    // Helvetica here would mean that some text fell back to a face that is not one of the
    // installed ones.
    EXPECT_FALSE(fonts.contains("Helvetica")) << fonts.toStdString();

    const QString extracted = PdfTools::text(file);
    EXPECT_TRUE(extracted.contains(QStringLiteral("Total ₹1,00,000.00"))) << extracted.toStdString();
    EXPECT_TRUE(extracted.contains(QString(10, QChar(0x2500)))) << extracted.toStdString();
    // The private-use character reaches the reader as U+FFFD in its place, so the words around it
    // stay whole.
    EXPECT_TRUE(extracted.contains(QStringLiteral("Private\uFFFDuse"))) << extracted.toStdString();
    // The Indian scripts are drawn: the rendered page has ink where their line stands.
    for (const TextRun& run : document.pages[0].texts()) {
        // The Indian line is judged by its ink in the rendered page and not by extracted text; its
        // box is rounded outwards so that no edge is cut off.
        if (run.text != indic) continue;
        EXPECT_GT(PdfTools::inkedPixels(file, 1, run.box.toAlignedRect()), 300);
    }
}
