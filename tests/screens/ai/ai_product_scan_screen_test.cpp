// The label scan: the fields a reading fills, the result the review makes, the shop's
// classification chosen for it, and the way into the product form.

#include <QCheckBox>
#include <QTabWidget>

#include "ai_screens_fixture.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "screens/catalogue/add_product_screen.h"
#include "screens/catalogue/product_form_routes.h"

namespace ai_screens {
namespace {

using F = AiProductScanScreen::Field;

class LabelScanTest : public AiScreensTest {
protected:
    void SetUp() override {
        AiScreensTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the next line would go on with a fixture that is half built.
        if (HasFatalFailure()) return;
        picker->answer = ai_test::sample("product_label.jpg");
    }
    // Medicines: Analgesics (Pain Tablets, Syrups), Pain Relief (Tablets, Gels); Baby Care: Baby Food,
    // Diapers. Stored in the order of their names, so the shop's list comes in that order whether the
    // store hands it out as written or by name; and ready.
    void shopTaxonomy() {
        // All the rows go in on the worker, in one call. Each insert of a category or sub-category
        // returns the row id that its children need as parent, so parents are written before
        // children.
        onWorker([&] {
            VendorTaxonomyDao& dao = db()->vendorTaxonomyDao();
            const auto category = [&](const QString& name) {
                VendorCategoryRow row;
                row.vendorId = demo.vendorId;
                row.name = name;
                row.remoteId = name;
                return dao.insertCategory(row);
            };
            const auto sub = [&](qint64 parent, const QString& name) {
                VendorSubcategoryRow row;
                row.vendorId = demo.vendorId;
                row.categoryId = parent;
                row.name = name;
                row.remoteId = name;
                return dao.insertSubcategory(row);
            };
            const auto type = [&](qint64 parent, const QString& name) {
                VendorProductTypeRow row;
                row.vendorId = demo.vendorId;
                row.subcategoryId = parent;
                row.name = name;
                // The parent's id is part of the remote id, so the same type name under two
                // sub-categories would still give two ids: Tablets under parent 4 becomes
                // "Tablets4".
                row.remoteId = name + QString::number(parent);
                dao.insertProductType(row);
            };
            const qint64 medicines = category(QStringLiteral("Medicines"));
            const qint64 baby = category(QStringLiteral("Baby Care"));
            // Across both categories the sub-categories go in as Analgesics, Baby Food, Diapers,
            // Pain Relief. The tests lean on this order: Analgesics is the first of the shop, and
            // Baby Food the first of Baby Care.
            const qint64 analgesics = sub(medicines, QStringLiteral("Analgesics"));
            sub(baby, QStringLiteral("Baby Food"));
            sub(baby, QStringLiteral("Diapers"));
            const qint64 pain = sub(medicines, QStringLiteral("Pain Relief"));
            type(pain, QStringLiteral("Tablets"));
            type(pain, QStringLiteral("Gels"));
            type(analgesics, QStringLiteral("Pain Tablets"));
            type(analgesics, QStringLiteral("Syrups"));
        });
        ctx().inventory().taxonomy().markSelectedReady();
    }
    // Opens the scan through its route, as the product form does, and waits until the shop's
    // classification has loaded. Whatever the screen closes with reaches labelResult through the
    // callback. Returns null when another screen is on top.
    AiProductScanScreen* openLabelScan() {
        // Cleared so that a result from an earlier scan cannot be taken for this one's.
        labelResult.reset();
        router->push(AddProductScreen::kAiScanRoute, [this](std::optional<AiProductScanResult> r) { labelResult = r; });
        auto* screen = qobject_cast<AiProductScanScreen*>(router->currentScreen());
        if (screen) processEventsUntil([&] { return !screen->isLoadingTaxonomy(); });
        return screen;
    }
    // Picks the photo and waits for the scan to end, either in the review or back at the pick with
    // an error. True therefore means only that the scan ended, and a caller that needs the review
    // has to check the phase as well.
    bool scanned(AiProductScanScreen* screen) {
        // The count is taken before the pick because the phase and error of an earlier scan may
        // still satisfy the rest of the condition. Only a new request to the picker makes the wait
        // look at this scan.
        const qsizetype before = picker->asked.size();
        screen->pickAndScan(ImagePicker::Source::gallery);
        return processEventsUntil([&] {
            return picker->asked.size() > before && screen->phase() != ScanPhase::scanning &&
                   (screen->phase() == ScanPhase::review || !screen->errorText().isEmpty());
        });
    }
    // Waits until no product-type load is pending (the choice shows the type named).
    bool typeIs(AiProductScanScreen* screen, const QString& type) {
        return processEventsUntil([&] { return screen->productTypeName() == type; });
    }

    // What the label scan closed with.
    std::optional<AiProductScanResult> labelResult;
};

TEST_F(LabelScanTest, AReadingFillsTheTabsAndTheReviewReturnsWhatTheFieldsSay) {
    shopTaxonomy();
    AiProductScanScreen* screen = openLabelScan();
    ASSERT_NE(screen, nullptr);
    // The shop's first sub-category until the reading names another.
    EXPECT_EQ(screen->subCategoryName(), QStringLiteral("Analgesics"));
    ASSERT_TRUE(scanned(screen));
    ASSERT_EQ(screen->phase(), ScanPhase::review);
    EXPECT_EQ(screen->photo().isEmpty(), false);
    // Numbers that were read as decimals show their decimal, so the tax rate is "5.0" and the pack
    // size "15.0", while whole-number fields such as the reorder trigger show "20". A default is
    // plain text instead, which is why the next test expects "5" for the same tax rate.
    const std::pair<F, const char*> shown[] = {
        {F::Name, "Febrinil 650mg Tablets"}, {F::Brand, "Sunvale Labs"}, {F::GstRate, "5.0"},
        {F::PackSize, "15.0"},               {F::PackSizeUnit, "tablet"}, {F::SellingPrice, "32.5"},
        {F::ReorderTrigger, "20"},           {F::ReturnWindow, "90"},     {F::Unit, "strip"},
    };
    // The field's number is added to the message because a failure in a loop would not tell which
    // pair it was.
    for (const auto& [field, text] : shown) EXPECT_EQ(screen->text(field), QString::fromUtf8(text)) << int(field);
    EXPECT_EQ(namedChild<QTabWidget>(screen, QStringLiteral("scanTabs"))->count(), 3);
    EXPECT_EQ(namedChild<QComboBox>(screen, QStringLiteral("scheduleClass"))->currentText(), QStringLiteral("OTC"));
    // The types load after the sub-category is chosen, so the name is waited for and not read at
    // once.
    EXPECT_TRUE(typeIs(screen, QStringLiteral("Tablets")));

    // Each edit below tries one way a field can fail to read, with the outcome checked after the
    // apply: "ab" falls back to a pack size of 1, "10.5" is no whole number and gives no trigger,
    // and " -4 " is trimmed and read as -4. An empty price or a blank barcode gives no value, and
    // a blank pack unit becomes "piece".
    screen->setText(F::PackSize, QStringLiteral("ab"));
    screen->setText(F::ReorderTrigger, QStringLiteral("10.5"));
    screen->setText(F::ReorderQuantity, QStringLiteral(" -4 "));
    screen->setText(F::SellingPrice, QString());
    screen->setText(F::PackSizeUnit, QStringLiteral("  "));
    screen->setText(F::Barcode, QStringLiteral("   "));
    namedChild<QCheckBox>(screen, QStringLiteral("prescriptionRequired"))->setChecked(true);
    screen->setText(F::Name, QStringLiteral("  "));
    // The last tab is brought up first, so that the jump back to the tab of the name can be seen.
    namedChild<QTabWidget>(screen, QStringLiteral("scanTabs"))->setCurrentIndex(2);
    namedChild<QPushButton>(screen, QStringLiteral("applyDetails"))->click();
    EXPECT_EQ(screen->errorUnder(F::Name), QStringLiteral("Product Name is required"));
    // The brand still holds what was read, so only the blank name is marked.
    EXPECT_EQ(screen->errorUnder(F::Brand), QString());
    // The blank field's tab is brought into view.
    EXPECT_EQ(namedChild<QTabWidget>(screen, QStringLiteral("scanTabs"))->currentIndex(), 0);
    EXPECT_FALSE(labelResult.has_value());

    // Only the name is mended. The other edits survive the refused apply, and the result below is
    // made from them.
    screen->setText(F::Name, QStringLiteral(" Febrinil 650 "));
    namedChild<QPushButton>(screen, QStringLiteral("applyDetails"))->click();
    ASSERT_TRUE(labelResult.has_value());
    const auto result = *labelResult;
    EXPECT_EQ(result.name, QStringLiteral("Febrinil 650"));
    EXPECT_EQ(result.packSize, 1.0);
    EXPECT_EQ(result.packSizeUnit, QStringLiteral("piece"));
    EXPECT_EQ(result.reorderTrigger, std::nullopt);
    EXPECT_EQ(result.reorderQuantity, std::optional<qint64>(-4));
    EXPECT_EQ(result.sellingPrice, std::nullopt);
    EXPECT_EQ(result.barcode, std::nullopt);
    EXPECT_EQ(result.gstRate, std::optional<double>(5.0));
    // No field shows it, yet it travels.
    EXPECT_EQ(result.genericName, std::optional<QString>(QStringLiteral("Paracetamol")));
    EXPECT_EQ(result.isPrescriptionRequired, std::optional<bool>(true));
    // The reading has moved the choice from Analgesics, where the screen started, to Pain Relief,
    // and the result carries the shop's own names for all three levels.
    EXPECT_EQ(result.category, QStringLiteral("Medicines"));
    EXPECT_EQ(result.subCategory, QStringLiteral("Pain Relief"));
    EXPECT_EQ(result.productType, QStringLiteral("Tablets"));
}

TEST_F(LabelScanTest, AReadingWithoutTheOptionalValuesShowsTheDefaults) {
    shopTaxonomy();
    // The reply gives only name, brand, unit and a class, so what the other fields show comes from
    // the screen. It has to be set before the scan asks for it.
    reply(Kind::ProductLabel,
          QStringLiteral(R"({"name":"Plain Soap","brand":"Lumo","unit":"piece","scheduleType":"Schedule G"})"));
    AiProductScanScreen* screen = openLabelScan();
    ASSERT_TRUE(scanned(screen));
    ASSERT_EQ(screen->phase(), ScanPhase::review);
    // The selling price is the one optional field in this list without a default: it stays empty,
    // so a missing price is not shown as zero.
    const std::pair<F, const char*> shown[] = {{F::GstRate, "5"},        {F::ReorderTrigger, "10"},
                                               {F::ReorderQuantity, "0"}, {F::RefillDays, "0"},
                                               {F::ReturnWindow, "0"},    {F::Formulation, "Tablet"},
                                               {F::SellingPrice, ""}};
    for (const auto& [field, text] : shown) EXPECT_EQ(screen->text(field), QString::fromUtf8(text)) << int(field);
    EXPECT_FALSE(namedChild<QCheckBox>(screen, QStringLiteral("prescriptionRequired"))->isChecked());
    // A class outside the list stays the class, with no item shown.
    EXPECT_EQ(namedChild<QComboBox>(screen, QStringLiteral("scheduleClass"))->currentIndex(), -1);
    namedChild<QPushButton>(screen, QStringLiteral("applyDetails"))->click();
    ASSERT_TRUE(labelResult.has_value());
    // The box has no current item, so the class in the result cannot have come from it. It comes
    // from the reading.
    EXPECT_EQ(labelResult->scheduleType, std::optional<QString>(QStringLiteral("Schedule G")));
}

// All cases run on one screen, so each starts from the choice the case before it left. The last
// one depends on this: it expects the Baby Food chosen by the third, and moving the cases would
// change what it should find.
TEST_F(LabelScanTest, TheReadingsClassificationFindsTheShopsOwnInThreePasses) {
    shopTaxonomy();
    AiProductScanScreen* screen = openLabelScan();
    struct Case {
        const char* category;
        const char* subCategory;
        const char* productType;
        const char* chosenSub;
        const char* chosenType;
    };
    // The first two name a category the shop does not have, yet their sub-category decides,
    // whatever its case. A type may match in part: "syrup" finds Syrups. Baby Food has no types of
    // its own, so its type is General.
    const Case cases[] = {
        {"Other", "analgesics", "syrup", "Analgesics", "Syrups"},
        {"Other", "pain relief", "TABLETS", "Pain Relief", "Tablets"},
        // Only the category matches: its first sub-category.
        {"baby care", "Lotions", "Any", "Baby Food", "General"},
        // Nothing matches: the earlier choice stays.
        {"Stationery", "Pens", "Ball", "Baby Food", "General"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subCategory);
        // The three names are put in by one call of arg, which replaces all the places in a single
        // pass, so a name holding a percent sign and a digit would not be replaced again.
        reply(Kind::ProductLabel, QStringLiteral(R"({"name":"N","brand":"B","unit":"strip","category":"%1",)"
                                                 R"("subCategory":"%2","productType":"%3"})")
                                      .arg(QString::fromUtf8(c.category), QString::fromUtf8(c.subCategory),
                                           QString::fromUtf8(c.productType)));
        // From the second case on the screen stands in the review of the one before, and has to go
        // back to the pick before another photo is scanned.
        if (screen->phase() == ScanPhase::review) screen->rescanButton()->click();
        ASSERT_TRUE(scanned(screen));
        // The type is waited for first, since its list loads after the sub-category has been
        // chosen.
        ASSERT_TRUE(typeIs(screen, QString::fromUtf8(c.chosenType)));
        EXPECT_EQ(screen->subCategoryName(), QString::fromUtf8(c.chosenSub));
    }
    EXPECT_EQ(screen->categoryName(), QStringLiteral("Baby Care"));
    EXPECT_EQ(namedChild<QComboBox>(screen, QStringLiteral("shopCategory"))->currentText(), QStringLiteral("Baby Food (Baby Care)"));
    // With no types stored under Baby Food, General is the single entry of the list.
    EXPECT_EQ(namedChild<QComboBox>(screen, QStringLiteral("productType"))->count(), 1);
    EXPECT_EQ(namedChild<QComboBox>(screen, QStringLiteral("productType"))->currentText(), QStringLiteral("General"));
}

TEST_F(LabelScanTest, AShopWithoutTaxonomyHandsBackGeneralThreeTimes) {
    // The screen is built by hand here to give it a duration of 10 ms. shopTaxonomy() is not
    // called in this test, yet the loading still has to come to an end.
    AiProductScanScreen::Services services{ctx().ai().productScan(), ctx().inventory().taxonomy()};
    auto* screen = new AiProductScanScreen(services, ImagePicker::current(), std::chrono::milliseconds(10));
    router->pushScreen(screen, [this](std::optional<AiProductScanResult> r) { labelResult = r; });
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isLoadingTaxonomy(); }));
    ASSERT_TRUE(scanned(screen));
    // The category list is empty, while the type list still offers General. The result then needs
    // a value in each of its three names, and General fills them all.
    EXPECT_EQ(namedChild<QComboBox>(screen, QStringLiteral("shopCategory"))->count(), 0);
    EXPECT_EQ(namedChild<QComboBox>(screen, QStringLiteral("productType"))->currentText(), QStringLiteral("General"));
    namedChild<QPushButton>(screen, QStringLiteral("applyDetails"))->click();
    ASSERT_TRUE(labelResult.has_value());
    const auto result = *labelResult;
    EXPECT_EQ(result.category, QStringLiteral("General"));
    EXPECT_EQ(result.subCategory, QStringLiteral("General"));
    EXPECT_EQ(result.productType, QStringLiteral("General"));
}

TEST_F(LabelScanTest, AnUnreadableOrFailedScanReturnsToThePick) {
    shopTaxonomy();
    struct Case {
        const char* what;
        std::optional<QString> text;
        int status;
        QString shown;
    };
    // One reply arrives with status 200 but is no JSON, the other is a 503 without text. They lead
    // to different messages, so the user can tell a photo that could not be read from a scan that
    // failed.
    const Case cases[] = {
        {"no reading", QStringLiteral("not json at all"), 200, AiProductScanScreen::kNothingRead},
        {"model failure", std::nullopt, 503, AiProductScanScreen::kScanFailed},
    };
    for (const Case& c : cases) {
        CloudStandinServer::AiReply r;
        r.text = c.text;
        r.status = c.status;
        server.setAiReply(Kind::ProductLabel, r);
        AiProductScanScreen* screen = openLabelScan();
        // scanned() also returns true for a scan that ended with an error, so the phase is checked
        // on its own below.
        ASSERT_TRUE(scanned(screen)) << c.what;
        EXPECT_EQ(screen->phase(), ScanPhase::pick) << c.what;
        EXPECT_EQ(screen->errorText(), c.shown) << c.what;
        // Closes the scan so that the next case opens a new one from the same place, without an
        // error left over.
        router->maybePop();
    }
}

TEST_F(LabelScanTest, TheProductFormOpensTheScanAndTakesItsResult) {
    shopTaxonomy();
    // As the dashboard's "AI PRODUCT ENROLL" opens it: already scanning.
    router->push(kAddProductRoute, AddProductScreen::Opening{.startWithAiScan = true});
    // The form opens the scan by itself, so the test waits for it to reach the top instead of
    // pushing it.
    ASSERT_TRUE(processEventsUntil([&] { return qobject_cast<AiProductScanScreen*>(router->currentScreen()) != nullptr; }));
    auto* screen = qobject_cast<AiProductScanScreen*>(router->currentScreen());
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isLoadingTaxonomy(); }));
    ASSERT_TRUE(scanned(screen));
    // Applied any earlier, the result could still carry the type that stood before the reading's
    // own list had loaded.
    ASSERT_TRUE(typeIs(screen, QStringLiteral("Tablets")));
    namedChild<QPushButton>(screen, QStringLiteral("applyDetails"))->click();
    auto* form = qobject_cast<AddProductScreen*>(router->currentScreen());
    ASSERT_NE(form, nullptr);
    // The form's message is waited for before its fields are read, since the scan closing does not
    // show that the form has taken the result in.
    ASSERT_TRUE(processEventsUntil([&] { return snack().startsWith(QStringLiteral("Product details")); }));
    EXPECT_EQ(form->field(AddProductScreen::Field::Name)->text(), QStringLiteral("Febrinil 650mg Tablets"));
    EXPECT_EQ(form->field(AddProductScreen::Field::Brand)->text(), QStringLiteral("Sunvale Labs"));
    // The generic name has no field on the scan screen, so this shows that the value reaches the
    // form through the result alone.
    EXPECT_EQ(form->field(AddProductScreen::Field::GenericName)->text(), QStringLiteral("Paracetamol"));
    EXPECT_EQ(form->selectedSubCategory(), QStringLiteral("Pain Relief"));
    EXPECT_EQ(form->selectedProductType(), QStringLiteral("Tablets"));

    // "AI Scan" opens it again; leaving it changes nothing.
    form->aiScanButton()->click();
    ASSERT_NE(qobject_cast<AiProductScanScreen*>(router->currentScreen()), nullptr);
    // Leaves the scan without applying, so the form gets no details and must keep the ones it has.
    router->maybePop();
    QCoreApplication::processEvents();
    // Compares the pointer: the very same form is uncovered, not a new one with equal fields.
    EXPECT_EQ(router->currentScreen(), form);
    EXPECT_EQ(form->field(AddProductScreen::Field::Name)->text(), QStringLiteral("Febrinil 650mg Tablets"));
}

} // namespace
} // namespace ai_screens
