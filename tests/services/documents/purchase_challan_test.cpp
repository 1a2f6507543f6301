/*
 * Prints purchase orders for a supplier through the challan service and reads the resulting PDF
 * back. The order, its items and the service's surroundings are made here; the shop, printer and
 * date reach the service as functions, so a test can set the profile after the service is built.
 * The tests cover content and style, page breaks, and printing with no printer.
 */
#include <gtest/gtest.h>

#include "models/challan.h"
#include "services/documents/bill_fixture.h"
#include "services/purchasing/challan_service.h"
#include "services/session/database_service.h"
#include "support/fixtures.h"
#include "utils/app_exception.h"
#include "utils/preferences.h"

using namespace BillFixture;

namespace {

const QDate kToday(2025, 3, 5);

ProcurementChallan challan() {
    ProcurementChallan c(kBillTime);
    c.challanId = QStringLiteral("CHL-1-S1");
    c.challanNo = QStringLiteral("V1-K7Q-CHL/2503/00001");
    c.supplierName = QStringLiteral("Ramesh Traders");
    // This value and the items' cost price are set only so that the test can prove neither reaches
    // the paper.
    c.totalEstimatedValue = 987.65;
    return c;
}

std::vector<ChallanItem> items(int count) {
    std::vector<ChallanItem> out;
    for (int i = 1; i <= count; ++i) {
        ChallanItem item(kBillTime);
        item.productName = QStringLiteral("Item %1").arg(i);
        // Item 2 has no generic name, to show an empty cell. Quantities start at 11, so a row's
        // number and its quantity cannot be confused.
        item.genericName = i == 2 ? QString() : QStringLiteral("Generic %1").arg(i);
        item.unit = QStringLiteral("strip");
        item.orderQuantity = 10 + i;
        item.lastCostPrice = 123.45;
        out.push_back(item);
    }
    return out;
}

// The challan service as the smart challan screen reaches it for printing: the shop, the printer
// and the device's date.
struct PrintingChallans {
    // The service's functions capture this object, so it must stay where it was built: a copy
    // would still point at the first one. The folder comes before the preferences stored in it.
    TempFolder folder;
    Preferences preferences{folder.path()};
    std::optional<Vendor> profile;
    KeepingPrinter printer;
    ChallanService service{
        [] {
            BooksSession s;
            // Any use of the database throws, so a passing print shows that it works from the
            // given challan and items alone.
            s.database = []() -> std::shared_ptr<AppDatabase> { throw AppException(DatabaseService::kNotInitialized); };
            s.vendorId = [] { return QStringLiteral("V1"); };
            return s;
        }(),
        ChallanService::Options{[this] { return profile; }, [this] { return &printer; }, [] { return kToday; }},
        preferences};
};

} // namespace

TEST(PurchaseChallan, PrintsTheOrderOnA4WithoutPrices) {
    PrintingChallans p;
    p.service.printChallan(challan(), items(3));
    ASSERT_EQ(p.printer.jobs.size(), 1u);
    // The slashes of the challan number stay in the job name.
    EXPECT_EQ(p.printer.jobs[0].name, "Challan_V1-K7Q-CHL/2503/00001.pdf");
    const Printed printed = read(p.printer.jobs[0].document);

    ASSERT_EQ(printed.sizes.size(), 1u);
    EXPECT_NEAR(printed.sizes[0].width(), 595, 0.5);
    EXPECT_NEAR(printed.sizes[0].height(), 842, 0.5);
    // The date is the device's, given by kToday, with no leading zeros. Without a profile the
    // heading falls back to "Official Store" and the tax number to N/A.
    for (const char* w : {"PURCHASE CHALLAN", "No: V1-K7Q-CHL/2503/00001", "Date: 5/3/2025", "Official Store",
                          "GSTIN: N/A", "To Supplier:", "Ramesh Traders", "Authorized Signatory"})
        EXPECT_TRUE(printed.has(w)) << w << "\n in: " << printed.text.toStdString();
    for (const char* w : {"123.45", "987.65", "₹", "Total", "Price"})
        EXPECT_FALSE(printed.has(QString::fromUtf8(w))) << w;
    EXPECT_EQ(printed.rowOf("SL"), "SL Product Name Generic Name Unit Qty");
    EXPECT_EQ(printed.rowOf("Item 1"), "1 Item 1 Generic 1 strip 11");
    EXPECT_EQ(printed.rowOf("Item 2"), "2 Item 2 strip 12") << "an empty generic name leaves its cell empty";

    const auto title = printed.runs("PURCHASE CHALLAN");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0].style.size, 18);
    EXPECT_TRUE(title[0].style.bold);
    EXPECT_EQ(title[0].style.color, QColor(0x0D, 0x47, 0xA1));
    EXPECT_EQ(printed.sizeOf("Official Store"), 20);
    // Within the 2 cm margins.
    for (const doc::TextRun& run : printed.document.pages[0].texts()) {
        // 2 cm is 20 × 72 / 25.4 = 56.69 points, so text must lie between 56.69 and 538.59, with a
        // small allowance for rounding.
        EXPECT_GE(run.box.left(), 56.69 - 0.01) << run.text.toStdString();
        EXPECT_LE(run.box.right(), 595.28 - 56.69 + 0.5) << run.text.toStdString();
    }
}

TEST(PurchaseChallan, TheShopsProfileHeadsItAndALongOrderRunsOnto) {
    PrintingChallans p;
    p.profile = shop();
    // Builds the document directly, without a print job, from the profile that is passed in.
    const Printed printed = read(ChallanService::challanDocument(challan(), items(40), p.profile, kToday));
    EXPECT_TRUE(printed.has("Shop")) << printed.text.toStdString();
    EXPECT_TRUE(printed.has("12 MG Road"));
    EXPECT_TRUE(printed.has("GSTIN: 29ABCDE1234F1Z5"));
    EXPECT_FALSE(printed.has("Official Store"));

    ASSERT_EQ(printed.sizes.size(), 2u);
    EXPECT_EQ(printed.pageOf("Item 1"), 0);
    EXPECT_EQ(printed.pageOf("Item 40"), 1);
    // The signature follows the last row, so it belongs on the second page with item 40.
    EXPECT_EQ(printed.pageOf("Authorized Signatory"), 1);
    // The header row is repeated on the second page.
    int headers = 0;
    // Each comparison adds 1 when it is true; two pages must therefore give 2.
    for (const doc::Page& page : printed.document.pages)
        for (const doc::TextRun& run : page.texts()) headers += run.text == "Product Name";
    EXPECT_EQ(headers, 2);
}

TEST(PurchaseChallan, WithoutAPrinterThePrintFailsAndSaysSo) {
    TempFolder folder;
    Preferences preferences(folder.path());
    // An empty session and no profile function are enough here, since the missing printer is what
    // must be reported.
    ChallanService service{BooksSession{}, ChallanService::Options{{}, [] { return nullptr; }, [] { return kToday; }},
                           preferences};
    try {
        service.printChallan(challan(), items(1));
        ADD_FAILURE() << "printed without a printer";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), "No printing service is available.");
    }
}
