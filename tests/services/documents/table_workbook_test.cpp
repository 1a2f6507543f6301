/*
 * Writes workbooks from small contents, reads them back with XlsxReader and checks which cell
 * holds what. The fixture's write() carries a content through TableWorkbook::bytes to a file and
 * into a parsed book; the failure test calls the writer and WorkbookBuilder directly instead. Row
 * numbers depend on the letterhead: its filled lines come first, then an empty row, the title, the
 * export stamp, another empty row, the header and the data. Most expectations are therefore fixed
 * cell references that move if any of these blocks changes height.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

#include "services/documents/table_workbook.h"
#include "support/pdf_tools.h"
#include "support/xlsx_reader.h"
#include "utils/app_exception.h"

namespace {

const QDateTime kNow(QDate(2026, 12, 14), QTime(15, 30));

ExportLetterhead fullLetterhead() {
    ExportLetterhead l;
    l.shopName = "Asha Stores";
    l.gstin = "29ABCDE1234F1Z5";
    l.address = "12 Main Rd";
    l.phone = "98450 12345";
    return l;
}

class TableWorkbookTest : public ::testing::Test {
protected:
    QTemporaryDir folder;

    // Every call uses the same path and parses the file before returning, so a loop can call it
    // repeatedly. Without a letterhead argument the suite's own name takes row 1, the title row 3
    // and the first data row 7.
    XlsxReader::Book write(const TableWorkbook::Content& content, const ExportLetterhead& letterhead = {}) {
        const QString path =
            PdfTools::write(folder.filePath("book.xlsx"), TableWorkbook::bytes(content, letterhead, kNow));
        return XlsxReader::read(path);
    }
};

} // namespace

TEST_F(TableWorkbookTest, FullLetterheadPutsTheTitleInRowSixAndTheFirstRowInRowTen) {
    const auto book =
        write({"Stock: A/B [old]", {"Item", "Qty"}, {{QString("Rice"), qint64(3)}}, std::nullopt}, fullLetterhead());
    // Each of the characters : / [ ] is replaced by one space and nothing is trimmed, which
    // explains the double spaces and the one at the end.
    EXPECT_EQ(book.sheets, QStringList{"Stock  A B  old "});
    EXPECT_EQ(book.text("A1"), "Asha Stores");
    EXPECT_EQ(book.text("A2"), "GSTIN: 29ABCDE1234F1Z5");
    EXPECT_EQ(book.text("A3"), "12 Main Rd");
    EXPECT_EQ(book.text("A4"), "Tel: 98450 12345");
    EXPECT_FALSE(book.has("A5"));
    EXPECT_EQ(book.text("A6"), "Stock: A/B [old]") << "the title row keeps the title as given";
    EXPECT_EQ(book.text("A7"), "Exported: 14 Dec 2026, 03:30 PM");
    EXPECT_FALSE(book.has("A8"));
    EXPECT_EQ(book.text("A9"), "Item");
    EXPECT_EQ(book.text("B9"), "Qty");
    EXPECT_EQ(book.text("A10"), "Rice");
    EXPECT_EQ(book.text("B10"), "3");
    EXPECT_FALSE(book.has("A11")) << "no summary: an empty row, then the suite's line";
    EXPECT_EQ(book.text("A12"), "Powered by quarno Business Suite");
    // Nothing may follow the suite's line, so the last used row is pinned as well.
    EXPECT_EQ(book.lastRow, 12);
}

TEST_F(TableWorkbookTest, WithoutAShopTheSuiteNamesItselfAndTheTitleMovesUp) {
    const auto book = write({"Sales", {"A"}, {}, std::nullopt});
    EXPECT_EQ(book.text("A1"), "quarno Business Suite");
    EXPECT_FALSE(book.has("A2"));
    EXPECT_EQ(book.text("A3"), "Sales");
    EXPECT_EQ(book.text("A6"), "A") << "no rows: the header row still comes";
    // Row 7 stays empty between the header in row 6 and this line.
    EXPECT_EQ(book.text("A8"), "Powered by quarno Business Suite");
}

TEST_F(TableWorkbookTest, NumbersStayNumbersAndTextsNeverBecomeFormulas) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // One header over rows of eight and five cells: the extra cells are still written, in columns
    // A to H. The second row mixes filled and empty cells to show that an empty one keeps its
    // column.
    const auto book = write({"T",
                             {"h"},
                             {{1250.5, qint64(3), QString("1250.50"), QString("=HYPERLINK(\"x\")"), QDate(2026, 12, 1),
                               QDateTime(QDate(2026, 12, 1), QTime(18, 5)), nan, inf},
                              {QString("a"), std::monostate{}, QString("c"), QString(""), QString("e")}},
                             std::nullopt});
    const struct {
        const char* ref;
        const char* type;
        const char* value;
        const char* format;
    } cases[] = {
        {"A7", "n", "1250.5", ""},
        {"B7", "n", "3", ""},
        {"C7", "s", "1250.50", ""},
        {"D7", "s", "=HYPERLINK(\"x\")", ""},
        // 1 Dec 2026 counted in days from the spreadsheet epoch.
        {"E7", "n", "46357", "dd mmm yyyy"},
        {"G7", "s", "NaN", ""},
        {"H7", "s", "Infinity", ""},
        {"A8", "s", "a", ""},
        {"C8", "s", "c", ""},
        {"E8", "s", "e", ""},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(book.has(c.ref)) << c.ref;
        const XlsxReader::Cell cell = book.cells.value(c.ref);
        EXPECT_EQ(cell.type, c.type) << c.ref;
        EXPECT_EQ(cell.value, c.value) << c.ref;
        EXPECT_EQ(cell.format, c.format) << c.ref;
        // The text starting with "=" matters most here: it must be kept as a string and not as a
        // formula.
        EXPECT_FALSE(cell.formula) << c.ref;
    }
    const XlsxReader::Cell moment = book.cells.value("F7");
    EXPECT_EQ(moment.format, "dd mmm yyyy, hh:mm AM/PM");
    // A moment is the day number plus the fraction of the day: 18:05 is 1,085 of 1,440 minutes,
    // about 0.7535. The tolerance is under a tenth of a second.
    EXPECT_NEAR(moment.value.toDouble(), 46357 + (18 * 60 + 5) / 1440.0, 1e-6);
    EXPECT_FALSE(book.has("B8")) << "none leaves its cell empty";
    EXPECT_FALSE(book.has("D8")) << "an empty text leaves its cell empty";
}

TEST_F(TableWorkbookTest, SummaryLineAbsentEmptyOrGiven) {
    // Rows 1 to 7: the name, an empty row, the title, the stamp, an empty row, the header, one row.
    const struct {
        std::optional<QString> summary;
        // Without a summary, row 8 is empty and the suite's line is in row 9. With one, even an
        // empty one, row 9 is the summary's and row 10 is empty, which gives 11.
        int poweredRow;
    } cases[] = {{std::nullopt, 9}, {QString(), 11}, {QString("Total: 10"), 11}};
    for (const auto& c : cases) {
        const auto book = write({"T", {"h"}, {{QString("r")}}, c.summary});
        EXPECT_EQ(book.text("A7"), "r");
        EXPECT_EQ(book.text(QString("A%1").arg(c.poweredRow)), "Powered by quarno Business Suite") << c.poweredRow;
        EXPECT_EQ(book.lastRow, c.poweredRow);
        EXPECT_FALSE(book.has("A8"));
        EXPECT_FALSE(book.has(QString("A%1").arg(c.poweredRow - 1)));
        if (c.summary) {
            EXPECT_EQ(book.text("A9"), *c.summary);
        }
    }
}

TEST_F(TableWorkbookTest, OneSheetWhateverTheTitle) {
    // Titles that are awkward as sheet names: a common default name, nothing at all, quotes at
    // both ends, and 40 characters against the limit of 31.
    for (const QString& title : {QString("Sheet1"), QString(""), QString("'Top'"), QString(40, u'x')}) {
        const auto book = write({title, {"h"}, {}, std::nullopt});
        ASSERT_EQ(book.sheets.size(), 1) << title.toStdString();
        EXPECT_LE(book.sheets.front().size(), 31);
        // Only the sheet name is adapted; the title cell keeps all 40 characters and the quotes.
        EXPECT_EQ(book.text("A3"), title.isEmpty() ? QString() : title);
    }
}

TEST_F(TableWorkbookTest, WhatTheWriterRefusesFailsAndWritesNothing) {
    // Longer than the 32,767 characters that a spreadsheet cell can hold.
    const QString tooLong(40000, u'x');
    EXPECT_THROW(TableWorkbook::bytes({"T", {"h"}, {{tooLong}}, std::nullopt}, {}, kNow), AppException);
    // The folder "gone" is never created, so the file cannot be opened for writing.
    const QString missing = folder.filePath("gone/book.xlsx");
    EXPECT_THROW(TableWorkbook::write(missing, {"T", {"h"}, {}, std::nullopt}, {}, kNow), AppException);
    EXPECT_FALSE(QFile::exists(missing));
    const QString unsaved = folder.filePath("unsaved.xlsx");
    {
        // The inner block destroys the builder before the check below, so that its destructor,
        // too, is shown to leave no file.
        WorkbookBuilder book(unsaved, "S");
        EXPECT_THROW(book.appendRow({tooLong}), AppException);
    }
    EXPECT_FALSE(QFile::exists(unsaved)) << "a builder given up on leaves no file";
}
