/*
 * These tests fix how titles, print job names and shop details become text that files, workbooks
 * and letterheads can carry. Tables of input and expected output cover replaced characters, length
 * limits and empty input. The time is fixed because file names end in it.
 */
#include <gtest/gtest.h>

#include "services/documents/export_letterhead.h"
#include "services/documents/export_names.h"

namespace {

// The 42 seconds are there to show that file names stop at the minute: 15:30:42 becomes 1530.
const QDateTime kNow(QDate(2026, 12, 14), QTime(15, 30, 42));

} // namespace

TEST(ExportNames, FileNamesKeepOnlyAsciiLettersDigitsAndUnderscores) {
    // Runs of replaced characters are not merged: the blank, "&" and blank in "Profit & Loss" give
    // three underscores. An empty title still gets the underscore before the date.
    const struct {
        const char* title;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"Profit & Loss Statement", ".pdf", "Profit___Loss_Statement_20261214_1530.pdf"},
        {"Stock: A/B [old]", ".xlsx", "Stock__A_B__old__20261214_1530.xlsx"},
        {"../a", ".xlsx", "___a_20261214_1530.xlsx"},
        // One "_" per character: the emoji is a surrogate pair and still one character.
        {"₹😀", ".xlsx", "___20261214_1530.xlsx"},
        {"Café_2", ".pdf", "Caf__2_20261214_1530.pdf"},
        {"", ".pdf", "_20261214_1530.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportNames::fileName(QString::fromUtf8(c.title), kNow, QString::fromLatin1(c.extension)),
                  QString::fromUtf8(c.expected))
            << c.title;
}

TEST(ExportNames, JobNamesBecomeFileNamesWithTheirPdfEnding) {
    EXPECT_EQ(ExportNames::jobFileName("Procurement_Detail_B/12 A.pdf"), "Procurement_Detail_B_12_A.pdf");
    EXPECT_EQ(ExportNames::jobFileName("User_Performance_Report_01/11/2026_to_30/11/2026.pdf"),
              "User_Performance_Report_01_11_2026_to_30_11_2026.pdf");
    // Without a ".pdf" ending the dot is replaced like other punctuation, and no ending is added.
    EXPECT_EQ(ExportNames::jobFileName("a.b"), "a_b");
}

TEST(ExportNames, SheetNamesAreOnesTheWriterAndSpreadsheetProgramsAccept) {
    // Forbidden characters become blanks, and a name of blanks alone is kept. Apostrophes at the
    // ends are dropped instead, so "''" ends up empty and falls back to "Sheet1".
    const struct {
        QString title;
        QString expected;
    } cases[] = {
        {"Stock: A/B [old]", "Stock  A B  old "},
        {"a\\b?c*d", "a b c d"},
        {"", "Sheet1"},
        {"[]", "  "},
        {"'Top'", "Top"},
        {"''", "Sheet1"},
        {"Ledger\nCash", "Ledger Cash"},
        {"Tab\there", "Tab here"},
        {"Sheet1", "Sheet1"},
        {QString(40, u'x'), QString(31, u'x')},
        // The cut would leave an apostrophe at the end.
        {QString(30, u'x') + "'abc", QString(30, u'x')},
        // The cut never splits a surrogate pair.
        {QString(30, u'x') + QString::fromUtf8("😀"), QString(30, u'x')},
    };
    for (const auto& c : cases) {
        const QString name = ExportNames::sheetName(c.title);
        EXPECT_EQ(name, c.expected) << c.title.toStdString();
        // The limit counts UTF-16 units: 30 letters and an emoji make 32, and a cut at 31 would
        // leave half the emoji.
        EXPECT_LE(name.size(), 31);
    }
}

TEST(ExportLetterhead, TrimsTheShopAndFallsBackWithoutAUsableName) {
    EXPECT_EQ(ExportLetterhead::from(std::nullopt).shopName, "quarno Business Suite");
    Vendor vendor(kNow);
    // Blanks alone count as no name, so the fallback is used just as for a missing vendor.
    vendor.businessName = "   ";
    vendor.gstNumber = "  ";
    vendor.address = " 12 Main Rd ";
    vendor.phone = " 98450 ";
    const ExportLetterhead blank = ExportLetterhead::from(vendor);
    EXPECT_EQ(blank.shopName, "quarno Business Suite");
    EXPECT_EQ(blank.gstin, "");
    EXPECT_EQ(blank.address, "12 Main Rd");
    EXPECT_EQ(blank.phone, "98450");
    vendor.businessName = " Asha Stores ";
    EXPECT_EQ(ExportLetterhead::from(vendor).shopName, "Asha Stores");
}
