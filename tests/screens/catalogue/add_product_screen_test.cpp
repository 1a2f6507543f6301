/*
 * Tests the product form from opening to the stored row: its defaults, the shop's taxonomy, the
 * checks before a save, edits, label and barcode scans, and its layout at different widths. A
 * typical test seeds the taxonomy, opens the form on the fixture's router, fills inputs with set()
 * and then either saves and reads the product back from the database or expects a message in the
 * snack bar. The taxonomy, the SKU and the save arrive through the event loop, so tests pump
 * events before they look. pops counts how often the form has closed, which tells a refused save
 * from one that went through. A further test registers the form's routes on a router of its own.
 */
#include "screens/catalogue/product_form_fixture.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

#include "database/daos/misc_dao.h"
#include "providers/billing_services.h"
#include "providers/report_services.h"
#include "screens/catalogue/collapsible_card.h"
#include "screens/catalogue/product_form_routes.h"
#include "services/billing/invoice_service.h"
#include "services/reports/gst_service.h"
#include "services/shell/terminology_service.h"
#include "widgets/confirmation_dialog.h"
#include "providers/demo_shop_seeder.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/inventory/gst_rate_rules.h"
#include "support/named_child.h"

namespace product_form {
namespace {

using namespace std::chrono_literals;

// ---- opening ---------------------------------------------------------------------------------------

TEST_F(ProductFormTest, ANewFormStartsWithTheDefaultsAndTheProposedSku) {
    // Seeded before the form opens. The ids given out here, such as capsule and unsorted, are kept
    // in the fixture and compared below.
    seedTaxonomy();
    struct Case {
        AddProductScreen::Opening opening;
        QString name;
    };
    // The second opening brings a name along, as a suggestion would. The other defaults must be
    // the same in both rounds.
    const Case cases[] = {{{}, QString()},
                          {{.initialName = QStringLiteral("Paracetamol 500")}, QStringLiteral("Paracetamol 500")}};
    for (const Case& c : cases) {
        AddProductScreen* form = open(c.opening);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(namedChild<QLabel>(form, QStringLiteral("screenTitle"))->text(),
                  QStringLiteral("Inventory Enrollment"));
        EXPECT_EQ(form->field(Field::Name)->text(), c.name);
        // The two prices start empty and not at 0, so that a price nobody has typed cannot be
        // taken for a price of zero.
        const std::pair<Field, const char*> defaults[] = {{Field::PackSize, "1.0"},
                                                          {Field::Dosage, "1.0"},
                                                          {Field::Unit, "piece"},
                                                          {Field::ReorderTrigger, "10"},
                                                          {Field::ReorderQuantity, "0"},
                                                          {Field::ReturnPeriod, "7"},
                                                          {Field::RefundPercent, "100"},
                                                          {Field::WarrantyPeriod, "0"},
                                                          {Field::SalePrice, ""},
                                                          {Field::Mrp, ""},
                                                          {Field::StorageConditions, "Store in a cool dry place"}};
        for (const auto& [f, text] : defaults) EXPECT_EQ(form->field(f)->text(), QString::fromUtf8(text)) << int(f);
        // Outside healthcare a new product starts at 18 %.
        EXPECT_EQ(namedChild<QComboBox>(form, QStringLiteral("gstRate"))->currentText(), QStringLiteral("18%"));
        EXPECT_TRUE(namedChild<QCheckBox>(form, QStringLiteral("hsnApplicable"))->isChecked());
        EXPECT_EQ(form->packSizeUnit(), QStringLiteral("tablet"));
        EXPECT_EQ(form->scheduleType(), QStringLiteral("OTC"));
        // The SKU arrives from the catalogue (no shop profile: the generic prefix).
        ASSERT_TRUE(processEventsUntil([form] { return !form->field(Field::Sku)->text().isEmpty(); }));
        EXPECT_EQ(form->field(Field::Sku)->text(), QStringLiteral("V1-SKU000001"));
        EXPECT_TRUE(form->field(Field::Sku)->isReadOnly());
        // The first shop category and its first product type by name.
        EXPECT_EQ(form->selectedSubCategory(), QStringLiteral("Tablets"));
        EXPECT_EQ(form->selectedCategory(), QStringLiteral("Pharmacy"));
        EXPECT_EQ(form->selectedProductType(), QStringLiteral("Capsule"));
        EXPECT_EQ(form->selectedProductTypeId(), capsule);
        EXPECT_EQ(namedChild<QLabel>(form, QStringLiteral("industry"))->text(), QStringLiteral("Industry: Pharmacy"));
        EXPECT_EQ(namedChild<QComboBox>(form, QStringLiteral("shopCategory"))->currentText(), QStringLiteral("Tablets (Pharmacy)"));
        // The data of an entry is the row id of the shop category, which finds it wherever it
        // stands in the list. Its label adds the category in brackets.
        EXPECT_EQ(namedChild<QComboBox>(form, QStringLiteral("shopCategory"))->itemText(namedChild<QComboBox>(form, QStringLiteral("shopCategory"))->findData(unsorted)),
                  QStringLiteral("Unsorted Goods (General)"));
    }
}

TEST_F(ProductFormTest, AnEditShowsTheProductsOwnValues) {
    seedTaxonomy();
    struct Case {
        const char* packSizeUnit;
        const char* shown;
    };
    // "ml" is one of the units the form offers. "box" is not, and the form then shows "tablet".
    for (const Case c : {Case{"ml", "ml"}, Case{"box", "tablet"}}) {
        Product p = product(QStringLiteral("P-") + QString::fromLatin1(c.packSizeUnit));
        // A zero is not shown alike everywhere: MRP and cost price open empty, while the sale
        // price opens as "0.0".
        p.mrp = 0;
        p.costPrice = 0;
        p.sellingPrice = 0;
        // Without a brand the form shows the manufacturer in the brand input, which is why Acme
        // Labs is expected there.
        p.brand = std::nullopt;
        p.manufacturer = QStringLiteral("Acme Labs");
        p.packSizeUnit = QString::fromLatin1(c.packSizeUnit);
        p.gstRate = 18;
        p.discountPolicy.discountPercentage = 2.5;
        store(p);
        AddProductScreen* form = open(p);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(namedChild<QLabel>(form, QStringLiteral("screenTitle"))->text(), QStringLiteral("Update Product"));
        EXPECT_EQ(namedChild<QPushButton>(form, QStringLiteral("saveProduct"))->text(),
                  QStringLiteral("UPDATE PRODUCT DATA"));
        EXPECT_EQ(form->field(Field::Mrp)->text(), QString());
        EXPECT_EQ(form->field(Field::CostPrice)->text(), QString());
        EXPECT_EQ(form->field(Field::SalePrice)->text(), QStringLiteral("0.0"));
        EXPECT_EQ(form->field(Field::Brand)->text(), QStringLiteral("Acme Labs"));
        EXPECT_EQ(form->field(Field::Sku)->text(), p.sku);
        EXPECT_EQ(form->field(Field::DiscountPercent)->text(), QStringLiteral("2.5"));
        EXPECT_EQ(namedChild<QComboBox>(form, QStringLiteral("gstRate"))->currentText(), QStringLiteral("18%"));
        EXPECT_EQ(form->packSizeUnit(), QString::fromLatin1(c.shown));
        EXPECT_EQ(namedChild<QLabel>(form, QStringLiteral("headerSubtitle"))->text(),
                  QStringLiteral("Update the details of ") + p.name);
    }
}

// ---- taxonomy ------------------------------------------------------------------------------------

TEST_F(ProductFormTest, AShopWithoutSubCategoriesIsToldToSetUpAndEverySaveIsRefused) {
    // Marked ready while it is still empty, so the form finds no shop categories at once instead
    // of waiting for them.
    taxonomy().markSelectedReady();
    // One product is stored so that the edit can be tried too. The count at the end must still be
    // one.
    store(product(QStringLiteral("P1")));
    for (const AddProductScreen::Opening& opening :
         {AddProductScreen::Opening{}, AddProductScreen::Opening{.product = product(QStringLiteral("P1"))}}) {
        AddProductScreen* form = open(opening);
        ASSERT_NE(form, nullptr);
        QMessageBox* box = shown<QMessageBox>(QStringLiteral("setupRequiredDialog"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Setup Required"));
        EXPECT_EQ(box->informativeText(), QStringLiteral("Please set up your shop taxonomy first (Categories, "
                                                         "Subcategories, and Product Types) in Settings."));
        // There is a single button, so the message can be acknowledged but offers no way round the
        // setup.
        ASSERT_EQ(box->buttons().size(), 1);
        box->buttons().front()->click();
        EXPECT_FALSE(namedChild<QComboBox>(form, QStringLiteral("shopCategory"))->isVisible());
        // Refused before any input is checked: an empty name shows no message.
        set(form, Field::Name, QString());
        form->save();
        EXPECT_EQ(snack(), AddProductScreen::kNoTaxonomy);
        // No message under the name shows that the taxonomy is checked before the inputs are.
        EXPECT_TRUE(form->errorText(Field::Name).isEmpty());
        EXPECT_EQ(pops, 0);
    }
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(ProductFormTest, AnEditedProductFindsItsShopCategoryByStoredLinkThenByName) {
    seedTaxonomy();
    struct Case {
        const char* name;
        const char* category;
        const char* subCategory;
        const char* productType;
        const char* chosenSub;
        const char* chosenType;
        // The real ids are given out while seeding, so the table holds negative marks that are
        // translated below. 0 is not a mark but the id expected when a shop category has no types.
        qint64 chosenTypeId; // -1: the fixture's syrup, -2: capsule, -3: formal
    };
    const Case cases[] = {
        // Linked by the stored ids: the type stays.
        {"linked", "Pharmacy", "Tablets", "Syrup", "Tablets", "Syrup", -1},
        // Not linked (its category is not the shop's): found by name, with the first type.
        {"by name", "Elsewhere", "Shirts", "Casual", "Shirts", "Formal", -3},
        // Neither: the first shop category and its first type.
        {"unknown", "Elsewhere", "Nowhere", "Thing", "Tablets", "Capsule", -2},
        // A shop category without types: "General" with the id 0.
        {"no types", "Apparel", "Loose", "Anything", "Loose", "General", 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A product of its own for each case, E1 to E4, so that no row inherits the link of
        // another.
        Product p = product(QStringLiteral("E%1").arg(++n));
        p.category = QString::fromLatin1(c.category);
        p.subCategory = QString::fromLatin1(c.subCategory);
        p.productType = QString::fromLatin1(c.productType);
        store(p);
        AddProductScreen* form = open(p);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->selectedSubCategory(), QString::fromLatin1(c.chosenSub)) << c.name;
        EXPECT_EQ(form->selectedProductType(), QString::fromLatin1(c.chosenType)) << c.name;
        // Turns the marks of the table into the fixture's ids and passes any other number through,
        // such as the 0 of "General".
        const qint64 typeId = c.chosenTypeId == -1   ? syrup
                              : c.chosenTypeId == -2 ? capsule
                              : c.chosenTypeId == -3 ? formal
                                                     : c.chosenTypeId;
        EXPECT_EQ(form->selectedProductTypeId(), typeId) << c.name;
        EXPECT_EQ(namedChild<QComboBox>(form, QStringLiteral("productType"))->currentText(), QString::fromLatin1(c.chosenType)) << c.name;
    }
}

TEST_F(ProductFormTest, ATaxonomyThatNeverBecomesReadyIsReadAfterTheWait) {
    // The shop has its taxonomy, but nothing marks it ready.
    pharmacy = category(QStringLiteral("Pharmacy"));
    // No product type is added below this shop category, which is why the form ends on the type
    // "General".
    tablets = sub(pharmacy, QStringLiteral("Tablets"));
    // Cuts the wait short for the test. It has to be set before the form is opened, because the
    // wait starts there.
    taxonomyWait = 300ms;
    // With false the fixture hands the form back while it is still loading, so the spinner can be
    // seen.
    AddProductScreen* form = open({}, false);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isLoadingTaxonomy());
    EXPECT_TRUE(namedChild<QWidget>(form, QStringLiteral("classificationSpinner"))->isVisible());
    // Nothing reports the taxonomy as ready, so what ends the loading is the wait running out,
    // after which the stored rows are read all the same.
    ASSERT_TRUE(processEventsUntil([form] { return !form->isLoadingTaxonomy(); }));
    EXPECT_FALSE(namedChild<QWidget>(form, QStringLiteral("classificationSpinner"))->isVisible());
    EXPECT_EQ(form->selectedSubCategory(), QStringLiteral("Tablets"));
    EXPECT_EQ(form->selectedProductType(), QStringLiteral("General"));
}

TEST_F(ProductFormTest, ChoosingAShopCategoryLoadsItsTypesAndTheSaveUsesTheNames) {
    seedTaxonomy();
    AddProductScreen* form = openReadyNewForm();
    ASSERT_NE(form, nullptr);
    QComboBox* shops = namedChild<QComboBox>(form, QStringLiteral("shopCategory"));
    const int index = shops->findData(shirts);
    ASSERT_GE(index, 0);
    shops->setCurrentIndex(index);
    // Setting the index from code does not emit activated(), which Qt keeps for a choice made by
    // the user. The form is told by hand.
    Q_EMIT shops->activated(index);
    // The types of the new shop category are loaded after the choice, so the old type can still be
    // shown for a moment.
    ASSERT_TRUE(processEventsUntil([form] { return form->selectedProductType() == QStringLiteral("Formal"); }));
    EXPECT_EQ(form->selectedCategory(), QStringLiteral("Apparel"));
    EXPECT_EQ(form->summaryValue(QStringLiteral("Category"))->text(), QStringLiteral("Shirts"));
    const std::optional<Product> saved = saveAndWait(form);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->category, QStringLiteral("Apparel"));
    EXPECT_EQ(saved->subCategory, QStringLiteral("Shirts"));
    EXPECT_EQ(saved->productType, QStringLiteral("Formal"));
    // The saved product carries the names, while the row also keeps the ids of the shop category
    // and the type. An edit uses these to find its classification again.
    const auto row = db().productDao().getProductById(kVendor, saved->productId);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->vendorSubcategoryId, shirts);
    EXPECT_EQ(row->vendorProductTypeId, formal);
}

// ---- checks --------------------------------------------------------------------------------------

TEST_F(ProductFormTest, ChecksRefuseAWrongTaxOrPriceAndStoreNothing) {
    seedTaxonomy();
    struct Case {
        const char* name;
        // Applied to a form that would save as it stands, so the one change made here is the
        // reason for the refusal.
        std::function<void(AddProductScreen*)> edit;
        // Either the message under an input, or the snack bar's text.
        std::optional<Field> field;
        QString message;
    };
    // The first four cases concern a single input and put the message under it. The last compares
    // two inputs, 100.50 against 100.00, so its message goes to the snack bar.
    const std::vector<Case> cases = {
        {"hsn of five digits", [](AddProductScreen* f) { set(f, Field::HsnCode, QStringLiteral("12345")); },
         Field::HsnCode, QStringLiteral("HSN Code must be 4, 6, or 8 digits")},
        {"empty hsn", [](AddProductScreen* f) { set(f, Field::HsnCode, QString()); }, Field::HsnCode,
         QStringLiteral("HSN Code is required")},
        {"lone point", [](AddProductScreen* f) { set(f, Field::Mrp, QStringLiteral(".")); }, Field::Mrp,
         QStringLiteral("Invalid number")},
        {"empty sku", [](AddProductScreen* f) { set(f, Field::Sku, QString()); }, Field::Sku,
         QStringLiteral("Required")},
        {"sale above mrp",
         [](AddProductScreen* f) {
             set(f, Field::SalePrice, QStringLiteral("100.5"));
             set(f, Field::Mrp, QStringLiteral("100"));
         },
         std::nullopt,
         QStringLiteral("Sale Price (₹100.50) cannot exceed MRP (₹100.00). Selling above MRP is not allowed.")},
    };
    for (const Case& c : cases) {
        AddProductScreen* form = openReadyNewForm();
        ASSERT_NE(form, nullptr);
        c.edit(form);
        form->save();
        // A wrong input gives two messages: its own under the field and the general one in the
        // snack bar.
        if (c.field) {
            EXPECT_EQ(form->errorText(*c.field), c.message) << c.name;
            EXPECT_EQ(snack(), AddProductScreen::kFixFields) << c.name;
        } else {
            EXPECT_EQ(snack(), c.message) << c.name;
        }
        // A refused save must not leave the form marked as saving, as a later save would then be
        // ignored.
        EXPECT_FALSE(form->isSaving()) << c.name;
        EXPECT_EQ(pops, 0) << c.name;
    }
    EXPECT_TRUE(stored().empty());
}

TEST_F(ProductFormTest, AStoredRateNoLongerInForceOpensWithItsNoteAndSavesOnlyWithARateInForce) {
    seedTaxonomy();
    // The date lies after both changes named below, so that neither 12 % nor 28 % is in force.
    terminal->clock->set(QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
    // 12.5 has no date on which it ended, so its note says no more than that it is not in force.
    const std::pair<double, const char*> cases[] = {{12, "GST rate not in force since 22 Sep 2025"},
                                                    {28, "GST rate not in force since 1 Feb 2026"},
                                                    {12.5, "GST rate not in force"}};
    for (const auto& [rate, note] : cases) {
        SCOPED_TRACE(rate);
        // The rate is part of the id, as in G-12 and G-12.5, which keeps the three products apart
        // in one database.
        const QString id = QStringLiteral("G-") + QString::number(rate);
        Product p = product(id);
        p.gstRate = rate;
        store(p);
        AddProductScreen* form = open(p);
        ASSERT_NE(form, nullptr);
        // Shown as it is stored, with why it cannot stay.
        EXPECT_EQ(namedChild<QComboBox>(form, QStringLiteral("gstRate"))->currentText(), QString::number(rate) + u'%');
        // isHidden() reports whether the note itself was hidden, whatever the state of the card
        // around it.
        const auto* shownNote = form->findChild<QLabel*>(QStringLiteral("gstRateNote"));
        ASSERT_TRUE(shownNote);
        EXPECT_FALSE(shownNote->isHidden());
        EXPECT_EQ(shownNote->text(), QString::fromUtf8(note));
        set(form, Field::Name, QStringLiteral("Renamed ") + id);
        form->save();
        // The snack bar repeats the note and adds what to do about it.
        EXPECT_EQ(snack(), QString::fromUtf8(note) + QStringLiteral(": choose a GST rate in force today"));
        // The new name must not be stored either: a refused save leaves the whole row as it was.
        EXPECT_EQ(storedProduct(id)->name, QStringLiteral("Product ") + id);
        EXPECT_EQ(storedProduct(id)->gstRate, std::optional<double>(rate));

        // The list's data is the rate as text without the percent sign, so the entry is found by
        // "5" and not by "5%".
        namedChild<QComboBox>(form, QStringLiteral("gstRate"))
            ->setCurrentIndex(namedChild<QComboBox>(form, QStringLiteral("gstRate"))->findData(QStringLiteral("5")));
        // Setting the index does not emit activated(), and the note goes away when the form hears
        // of a choice.
        Q_EMIT namedChild<QComboBox>(form, QStringLiteral("gstRate"))
            ->activated(namedChild<QComboBox>(form, QStringLiteral("gstRate"))->currentIndex());
        EXPECT_TRUE(shownNote->isHidden());
        ASSERT_TRUE(saveAndWait(form));
        EXPECT_EQ(storedProduct(id)->gstRate, std::optional<double>(5));
    }
}

TEST_F(ProductFormTest, ATickedProductWithoutARateAsksForOne) {
    seedTaxonomy();
    Product p = product(QStringLiteral("G1"));
    // The product still counts as one with an HSN code but has no rate, a state that a new form,
    // with its default rate, does not start in.
    p.gstRate = std::nullopt;
    store(p);
    AddProductScreen* form = open(p);
    ASSERT_NE(form, nullptr);
    // No entry is selected, so a missing rate is not passed off as 0 % or as the default.
    EXPECT_EQ(namedChild<QComboBox>(form, QStringLiteral("gstRate"))->currentIndex(), -1);
    form->save();
    EXPECT_EQ(form->gstError(), QStringLiteral("Select a GST rate"));
    EXPECT_EQ(snack(), AddProductScreen::kFixFields);
    // Unticked, neither the rate nor the code is asked for.
    namedChild<QCheckBox>(form, QStringLiteral("hsnApplicable"))->setChecked(false);
    // Unticking hides both inputs, and the save below goes through although a rate has still not
    // been chosen.
    EXPECT_FALSE(namedChild<QComboBox>(form, QStringLiteral("gstRate"))->isVisible());
    EXPECT_FALSE(form->field(Field::HsnCode)->isVisible());
    ASSERT_TRUE(saveAndWait(form));
}

TEST_F(ProductFormTest, AFortyPercentProductIsMadeEditedAndSoldAtItsRate) {
    seedTaxonomy();
    // 40 % is a rate from 22 September 2025, when 12 and 28 % left the list.
    terminal->clock->set(QDateTime(QDate(2025, 10, 6), QTime(10, 30)));
    AddProductScreen* form = openReadyNewForm();
    ASSERT_NE(form, nullptr);
    // The whole list is collected, so a rate too many shows up as well as one that is missing.
    QStringList offered;
    for (int i = 0; i < namedChild<QComboBox>(form, QStringLiteral("gstRate"))->count(); ++i)
        offered << namedChild<QComboBox>(form, QStringLiteral("gstRate"))->itemText(i);
    // The brackets around the list keep the macro from taking its commas as separators between
    // arguments.
    EXPECT_EQ(offered, (QStringList{"0%", "0.25%", "3%", "5%", "18%", "40%"}));
    set(form, Field::Name, QStringLiteral("Aerated Drink 250 ml"));
    set(form, Field::Mrp, QStringLiteral("50"));
    set(form, Field::SalePrice, QStringLiteral("40"));
    namedChild<QComboBox>(form, QStringLiteral("gstRate"))
        ->setCurrentIndex(namedChild<QComboBox>(form, QStringLiteral("gstRate"))->findData(QStringLiteral("40")));
    Q_EMIT namedChild<QComboBox>(form, QStringLiteral("gstRate"))
        ->activated(namedChild<QComboBox>(form, QStringLiteral("gstRate"))->currentIndex());
    const std::optional<Product> made = saveAndWait(form);
    ASSERT_TRUE(made);
    // Read back from the database, since the product handed over on closing would not prove what
    // was stored.
    EXPECT_EQ(storedProduct(made->productId)->gstRate, std::optional<double>(40));

    // Opened from the stored copy, so the rate shown comes from the row and not from the form that
    // made it.
    AddProductScreen* edit = open(*storedProduct(made->productId));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(namedChild<QComboBox>(edit, QStringLiteral("gstRate"))->currentText(), QStringLiteral("40%"));
    set(edit, Field::SalePrice, QStringLiteral("45"));
    ASSERT_TRUE(saveAndWait(edit));
    const std::optional<Product> edited = storedProduct(made->productId);
    EXPECT_EQ(edited->gstRate, std::optional<double>(40));
    EXPECT_EQ(edited->sellingPrice, 45);

    // Sold at 40 %, the month's figures group it as any other rate.
    InvoiceService::NewInvoice bill;
    bill.customerId = InvoiceService::kWalkInCustomerId;
    bill.customerName = QStringLiteral("Walk-in Customer");
    bill.status = InvoiceStatus::completed;
    bill.paymentMode = QStringLiteral("Cash");
    // The line carries prices of its own, MRP 120 and rate 100, and takes the HSN code, the unit
    // and the GST rate from the edited product.
    InvoiceLineItem::CreateArgs a;
    a.lineItemId = QStringLiteral("L-40");
    a.productId = edited->productId;
    a.productName = edited->name;
    a.hsnCode = edited->hsnCode.value_or(QString());
    a.orderedQuantity = 2;
    a.unit = edited->unit;
    a.mrp = 120;
    a.rate = 100;
    a.gstRate = *edited->gstRate;
    bill.items.push_back(InvoiceLineItem::create(a, ctx().clock().now()));
    // 2 pieces at 100 make 200, and 40 % of that is 80, so 280 pays the bill in full.
    bill.paidAmount = 280;
    onWorker([&] { ctx().billing().invoices().createInvoice(bill); });
    // The month comes from the same clock as the bill's date, so the report covers the month in
    // which it was sold.
    const QDate today = ctx().clock().now().date();
    const GstReportData month =
        onWorker([&] { return ctx().reports().gst().generateMonthlyReport(today.month(), today.year()); });
    // The summary is grouped by HSN code and rate together, so the same code at another rate would
    // be a separate entry.
    const HsnWiseSummary* forty = month.hsnSummary.find(HsnWiseSummary::keyOf(a.hsnCode, 40));
    ASSERT_TRUE(forty);
    EXPECT_DOUBLE_EQ(forty->taxableValue, 200);
    // The three taxes are added up, so the check holds whether the 80 is split between centre and
    // state or charged as one.
    EXPECT_DOUBLE_EQ(forty->cgst + forty->sgst + forty->igst, 80);
}

TEST_F(ProductFormTest, ASalePriceAtTheMrpSaves) {
    seedTaxonomy();
    AddProductScreen* form = openReadyNewForm();
    ASSERT_NE(form, nullptr);
    set(form, Field::Mrp, QStringLiteral("100"));
    // Together with the refusal of 100.50 against an MRP of 100.00, this puts the limit strictly
    // above the MRP: equal prices are saved.
    const std::optional<Product> saved = saveAndWait(form);
    ASSERT_TRUE(saved);
    EXPECT_EQ(snack(), QStringLiteral("Product cataloged successfully"));
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored().front().productId, saved->productId);
    EXPECT_EQ(stored().front().sku, QStringLiteral("V1-SKU000001"));
}

TEST_F(ProductFormTest, SellingBelowCostAsksFirstAndOnlySaveAnywayStores) {
    seedTaxonomy();
    AddProductScreen* form = openReadyNewForm();
    ASSERT_NE(form, nullptr);
    set(form, Field::SalePrice, QStringLiteral("80"));
    set(form, Field::CostPrice, QStringLiteral("100"));

    // save() returns while the question is still open, so the test can look at the dialog and
    // answer it.
    form->save();
    auto* dialog = shown<ConfirmationDialog>(QStringLiteral("belowCostDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("confirmationTitle"))->text(),
              QStringLiteral("Selling below cost?"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("confirmationMessage"))->text(),
              QStringLiteral("Sale Price (₹80.00) is below Cost Price (₹100.00). This product will sell at a loss. "
                             "Continue?"));
    EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Go Back"));
    dialog->cancelButton()->click();
    QApplication::processEvents();
    // Going back has to release the form, or the second save below would be ignored as one already
    // under way.
    EXPECT_FALSE(form->isSaving());
    EXPECT_TRUE(stored().empty());

    // The question comes up again: an earlier "Go Back" is not remembered, and neither price has
    // changed.
    form->save();
    dialog = shown<ConfirmationDialog>(QStringLiteral("belowCostDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Save Anyway"));
    dialog->confirmButton()->click();
    // The form closes once the store has finished, so the rows are read after that.
    ASSERT_TRUE(processEventsUntil([this] { return pops > 0; }));
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored().front().sellingPrice, 80);
    EXPECT_EQ(stored().front().costPrice, 100);
}

// Each input is given text that the conversion has to interpret: an empty one, one made of blanks,
// a number too large and values with blanks around them.
TEST_F(ProductFormTest, TheConversionReadsEveryInputWithItsDefault) {
    seedTaxonomy();
    AddProductScreen* form = openReadyNewForm();
    ASSERT_NE(form, nullptr);
    set(form, Field::ReturnPeriod, QStringLiteral("0"));
    set(form, Field::RefundPercent, QStringLiteral("100"));
    set(form, Field::ReorderTrigger, QStringLiteral("123456789012345678901234567890"));
    set(form, Field::ReorderQuantity, QString());
    set(form, Field::DiscountPercent, QString());
    set(form, Field::GenericName, QStringLiteral("   "));
    set(form, Field::Brand, QStringLiteral(" Zed "));
    set(form, Field::Barcode, QStringLiteral(" 890123 "));
    namedChild<QPlainTextEdit>(form, QStringLiteral("descriptionInput"))->setPlainText(QStringLiteral("Soft cotton"));
    const std::optional<Product> saved = saveAndWait(form);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->description, std::optional<QString>(QStringLiteral("Soft cotton")));
    // The product is read from the database, so the values below have been through both the form
    // and the store.
    const std::optional<Product> p = storedProduct(saved->productId);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->returnPeriodDays, 0);
    // 100 was typed, but with a return period of 0 days there is nothing to refund, and the
    // percentage is stored as 0.
    EXPECT_EQ(p->refundPercentage, 0);
    // The thirty digits do not fit an integer, so the input falls back to its default of 10 and
    // does not wrap or become 0.
    EXPECT_EQ(p->reorderPolicy.triggerQuantity, 10);
    // Left empty, the quantity takes its default of 0, as does the discount below.
    EXPECT_EQ(p->reorderPolicy.reorderQuantity, 0);
    EXPECT_EQ(p->discountPolicy.discountPercentage, 0);
    // Blanks count as nothing typed: the generic name is stored as absent and not as an empty
    // text.
    EXPECT_EQ(p->genericName, std::nullopt);
    EXPECT_EQ(p->brand, std::optional<QString>(QStringLiteral("Zed")));
    // The one brand input fills both members, each without the surrounding blanks.
    EXPECT_EQ(p->manufacturer, QStringLiteral("Zed"));
    EXPECT_EQ(p->barcode, QStringLiteral("890123"));
    EXPECT_EQ(p->gstRate, std::optional<double>(18)); // a cotton shirt: outside healthcare
    EXPECT_EQ(p->hsnCode, std::optional<QString>(QStringLiteral("6205")));
    EXPECT_EQ(p->packSizeUnit, QStringLiteral("tablet"));
    EXPECT_EQ(p->formulation, QStringLiteral("Tablet"));
}

TEST_F(ProductFormTest, AFailureInACollapsedCardOpensEveryCardAndScrollsToIt) {
    seedTaxonomy();
    // A low window, so that the card with the unit lies below the visible part and the form has to
    // scroll to it.
    window->resize(1280, 600);
    AddProductScreen* form = openReadyNewForm();
    ASSERT_NE(form, nullptr);
    CollapsibleCard* storage = form->card(QStringLiteral("Storage & Regulatory"));
    ASSERT_NE(storage, nullptr);
    // The card starts collapsed. The error would stay out of sight if a failed save did not open
    // it.
    EXPECT_FALSE(storage->isExpanded());
    set(form, Field::Unit, QString());
    QScrollBar* bar = namedChild<QScrollArea>(form, QStringLiteral("formScroll"))->verticalScrollBar();
    // Starting at the top makes the value above 0 further down a proof that the form scrolled.
    EXPECT_EQ(bar->value(), 0);
    form->save();
    EXPECT_EQ(form->errorText(Field::Unit), QStringLiteral("Required"));
    EXPECT_EQ(snack(), AddProductScreen::kFixFields);
    // The cards are opened together, not just the one that holds the failing input.
    for (CollapsibleCard* c : form->cards()) EXPECT_TRUE(c->isExpanded()) << qPrintable(c->title());
    QLineEdit* unit = form->field(Field::Unit);
    // Places the input in the coordinates of the visible area and asks for the whole of it to be
    // inside, so a field cut off at the edge does not count.
    const auto unitOnScreen = [&] {
        const QRect inViewport(
            unit->mapTo(namedChild<QScrollArea>(form, QStringLiteral("formScroll"))->viewport(), QPoint(0, 0)),
            unit->size());
        return namedChild<QScrollArea>(form, QStringLiteral("formScroll"))->viewport()->rect().contains(inViewport);
    };
    // Awaited, because an opened card is laid out before its inputs have their final place, and
    // the scroll follows that.
    ASSERT_TRUE(processEventsUntil(unitOnScreen));
    EXPECT_GT(bar->value(), 0);
    // From now on an edit re-checks its input at once.
    QTest::keyClicks(unit, QStringLiteral("box"));
    // The message goes without another save, since a failed save switches the form to checking an
    // input as it is edited.
    EXPECT_TRUE(form->errorText(Field::Unit).isEmpty());
    EXPECT_TRUE(stored().empty());
}

TEST_F(ProductFormTest, TwoQuickSavesStoreOneProduct) {
    seedTaxonomy();
    AddProductScreen* form = openReadyNewForm();
    ASSERT_NE(form, nullptr);
    // The shortcut is sent to an input, as it would be while the user is still typing.
    form->field(Field::Name)->setFocus();
    QTest::keyClick(form->field(Field::Name), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(form->isSaving());
    EXPECT_TRUE(namedChild<QWidget>(form, QStringLiteral("savingLayer"))->isVisible());
    // Pressed again before any event is handled, so the first save cannot have finished. The
    // second has to be dropped because the form is already saving.
    QTest::keyClick(form->field(Field::Name), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([this] { return pops > 0; }));
    // Lets a second store that slipped through finish and report back, so that the two counts
    // below would show it.
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
    EXPECT_EQ(pops, 1);
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(ProductFormTest, AFailedStoreShowsTheServicesReasonAndKeepsTheFormOpen) {
    seedTaxonomy();
    struct Case {
        const char* name;
        // Run once the form is ready, so that its own checks pass and the refusal comes from the
        // service.
        std::function<void(AddProductScreen*)> arrange;
        QString message;
    };
    // The cashier's missing right and a refund of 150 % are both caught on storing and not by the
    // form, which is why the text starts with "Error saving product".
    const std::vector<Case> cases = {
        {"no right to add",
         [this](AddProductScreen*) { ctx().auth().setCurrentUser(testUser(kVendor, QStringLiteral("cashier"))); },
         QStringLiteral("Error saving product: You do not have permission to perform this action.")},
        {"refund above 100", [](AddProductScreen* f) { set(f, Field::RefundPercent, QStringLiteral("150")); },
         QStringLiteral("Error saving product: Refund percentage must be between 0 and 100.")},
    };
    for (const Case& c : cases) {
        // Puts the user with the rights back, because the first case leaves the cashier signed in.
        ctx().auth().setCurrentUser(testUser(kVendor));
        AddProductScreen* form = openReadyNewForm();
        ASSERT_NE(form, nullptr);
        c.arrange(form);
        form->save();
        // The refusal arrives after the store was tried, so the end of saving is awaited before
        // the message is read.
        ASSERT_TRUE(processEventsUntil([form] { return !form->isSaving(); })) << c.name;
        EXPECT_EQ(snack(), c.message) << c.name;
        EXPECT_FALSE(namedChild<QWidget>(form, QStringLiteral("savingLayer"))->isVisible()) << c.name;
        // The form keeps what was typed, so the user can correct it and save again.
        EXPECT_EQ(form->field(Field::Name)->text(), QStringLiteral("Cotton Shirt")) << c.name;
        EXPECT_EQ(pops, 0) << c.name;
    }
    EXPECT_TRUE(stored().empty());
}

// ---- edits ---------------------------------------------------------------------------------------

TEST_F(ProductFormTest, AnEditUntickingHsnClearsCodeAndRateAndKeepsTheAttributes) {
    seedTaxonomy();
    Product p = product(QStringLiteral("A1"));
    // The form has no input for these attributes, so it must carry them over from the product it
    // opened.
    p.customAttributes = {{QStringLiteral("colour"), QStringLiteral("blue"), std::nullopt},
                          {QStringLiteral("size"), QStringLiteral("XL"), QStringLiteral("Size")}};
    p.totalStock = 0;
    store(p);
    AddProductScreen* form = open(p);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->field(Field::HsnCode)->text(), QStringLiteral("3004"));
    namedChild<QCheckBox>(form, QStringLiteral("hsnApplicable"))->setChecked(false);
    set(form, Field::Name, QStringLiteral("Renamed"));
    const std::optional<Product> saved = saveAndWait(form);
    ASSERT_TRUE(saved);
    EXPECT_EQ(snack(), QStringLiteral("Product record updated"));
    const std::optional<Product> after = storedProduct(QStringLiteral("A1"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->name, QStringLiteral("Renamed"));
    EXPECT_FALSE(after->hsnApplicable);
    EXPECT_EQ(after->hsnCode, std::nullopt);
    // Unticking stores a rate of 0 and not an absent one, whereas the HSN code is removed
    // altogether.
    EXPECT_EQ(after->gstRate, std::optional<double>(0));
    ASSERT_EQ(after->customAttributes.size(), 2u);
    // The second attribute is looked at, so both the order and the values have survived the save.
    EXPECT_EQ(after->customAttributes[1].value, QStringLiteral("XL"));
    EXPECT_EQ(saved->customAttributes.size(), 2u);
}

// ---- the AI label reading ------------------------------------------------------------------------

TEST_F(ProductFormTest, ALabelReadingFillsTheFormAndFindsItsClassification) {
    seedTaxonomy();
    AddProductScreen* form = open();
    ASSERT_NE(form, nullptr);
    set(form, Field::Brand, QStringLiteral("Typed brand"));
    set(form, Field::Barcode, QStringLiteral("111"));
    set(form, Field::RefillDays, QStringLiteral("30"));
    set(form, Field::Mrp, QStringLiteral("75"));

    // The first three names are what the reading says, and the last two are what the form must
    // have chosen after it.
    struct Case {
        const char* name;
        const char* category;
        const char* subCategory;
        const char* productType;
        const char* chosenSub;
        const char* chosenType;
    };
    // The cases run on one form and build on each other: the last expects what the third one left.
    // "shirts" matches whatever its case. "pharmacy " matches as a category once trimmed and leads
    // to Tablets, where "syr" is enough for Syrup. "Goods" is found inside "Unsorted Goods".
    const Case cases[] = {
        {"by name", "Anything", "shirts", "FORMAL", "Shirts", "Formal"},
        {"by category", "pharmacy ", "Ointments", "syr", "Tablets", "Syrup"},
        {"by containment", "Nothing", "Goods", "x", "Unsorted Goods", "General"},
        // No shop category fits: the classification stays.
        {"none", "Stationery", "Pens", "Ball", "Unsorted Goods", "General"},
    };
    for (const Case& c : cases) {
        // The same reading is made for each case, apart from its classification, so the checks
        // after the loop hold for any of the rounds.
        AiProductScanResult reading;
        reading.name = QStringLiteral("Read name");
        reading.brand = QString(); // always: clears what was typed
        reading.unit = QStringLiteral("strip");
        reading.packSize = 10;
        reading.packSizeUnit = QStringLiteral("ML");
        reading.category = QString::fromLatin1(c.category);
        reading.subCategory = QString::fromLatin1(c.subCategory);
        reading.productType = QString::fromLatin1(c.productType);
        reading.gstRate = 18;
        reading.barcode = QString(); // given but empty: the typed one stays
        reading.defaultRefillDays = 0;
        reading.reorderTrigger = 25;
        reading.scheduleType = QStringLiteral("H");

        form->aiScanButton()->click();
        ASSERT_EQ(router->currentScreen()->objectName(), QStringLiteral("AiProductScanScreen"));
        // Closes the scan page with the reading as its result, which is how a scan reaches the
        // form.
        router->pop(AddProductScreen::kAiScanRoute, reading);
        ASSERT_TRUE(processEventsUntil([this] { return snack().startsWith(QStringLiteral("Product details")); }))
            << c.name;
        EXPECT_EQ(snack(), QStringLiteral("Product details successfully scanned and filled. Please verify and save."));
        EXPECT_EQ(form->selectedSubCategory(), QString::fromLatin1(c.chosenSub)) << c.name;
        EXPECT_EQ(form->selectedProductType(), QString::fromLatin1(c.chosenType)) << c.name;
        // The same message ends each round. Left on screen, it would satisfy the next wait before
        // the new reading had been applied.
        SnackBar::current(window.get())->hide();
    }
    EXPECT_EQ(form->field(Field::Name)->text(), QStringLiteral("Read name"));
    // An empty brand in the reading replaces the typed one, in contrast to the empty barcode
    // further down, which leaves 111 in place.
    EXPECT_EQ(form->field(Field::Brand)->text(), QString());
    EXPECT_EQ(form->field(Field::Unit)->text(), QStringLiteral("strip"));
    EXPECT_EQ(form->field(Field::PackSize)->text(), QStringLiteral("10.0"));
    // Read as "ML" and matched without regard to case, so the form shows its own spelling.
    EXPECT_EQ(form->packSizeUnit(), QStringLiteral("ml"));
    EXPECT_EQ(namedChild<QComboBox>(form, QStringLiteral("gstRate"))->currentText(), QStringLiteral("18%"));
    EXPECT_EQ(form->field(Field::Barcode)->text(), QStringLiteral("111"));
    // A reading of 0 refill days is no information, so the typed 30 stays.
    EXPECT_EQ(form->field(Field::RefillDays)->text(), QStringLiteral("30"));
    EXPECT_EQ(form->field(Field::ReorderTrigger)->text(), QStringLiteral("25"));
    // This reading brings no price, so the typed MRP is not touched.
    EXPECT_EQ(form->field(Field::Mrp)->text(), QStringLiteral("75"));
    EXPECT_EQ(form->scheduleType(), QStringLiteral("H"));
}

// A label prints its MRP: the reading fills the form's MRP, and offers the same as the sale price
// only while no sale price is typed.
TEST_F(ProductFormTest, ALabelsPriceIsTheMrpAndTheSalePriceOnlyWhenNoneIsTyped) {
    seedTaxonomy();
    struct Case {
        const char* name;
        const char* salePrice; // typed before the scan
        const char* mrp;       // typed before the scan
        // None means that no price was found on the label.
        std::optional<double> read;
        const char* mrpAfter;
        const char* salePriceAfter;
    };
    // With 30 typed as the sale price, a reading of 32.5 goes to the MRP and the 30 stays. With 40
    // typed as the MRP, the printed 32.5 replaces it and also fills the empty sale price. Without
    // a reading both stay.
    const Case cases[] = {
        {"empty form", "", "", 32.5, "32.5", "32.5"},
        {"a sale price typed", "30", "", 32.5, "32.5", "30"},
        {"an MRP typed", "", "40", 32.5, "32.5", "32.5"},
        {"no price read", "30", "40", std::nullopt, "40", "30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form for each case, because a sale price offered by one reading would count as
        // typed in the next.
        AddProductScreen* form = open();
        ASSERT_NE(form, nullptr);
        set(form, Field::SalePrice, QString::fromLatin1(c.salePrice));
        set(form, Field::Mrp, QString::fromLatin1(c.mrp));
        AiProductScanResult reading;
        reading.name = QStringLiteral("Dolo 650");
        reading.sellingPrice = c.read;
        form->aiScanButton()->click();
        ASSERT_EQ(router->currentScreen()->objectName(), QStringLiteral("AiProductScanScreen"));
        router->pop(AddProductScreen::kAiScanRoute, reading);
        ASSERT_TRUE(processEventsUntil([this] { return snack().startsWith(QStringLiteral("Product details")); }));
        EXPECT_EQ(form->field(Field::Mrp)->text(), QString::fromLatin1(c.mrpAfter));
        EXPECT_EQ(form->field(Field::SalePrice)->text(), QString::fromLatin1(c.salePriceAfter));
        SnackBar::current(window.get())->hide();
    }
}

TEST_F(ProductFormTest, LeavingTheLabelScanChangesNothing) {
    seedTaxonomy();
    // A name given on opening makes it visible whether leaving the scan cleared or replaced
    // anything.
    AddProductScreen* form = open(QStringLiteral("Kept"));
    ASSERT_NE(form, nullptr);
    form->aiScanButton()->click();
    // Goes back from the scan page without a result, as Escape would. The form must be on top
    // again.
    router->maybePop();
    QApplication::processEvents();
    EXPECT_EQ(router->currentScreen(), form);
    EXPECT_EQ(form->field(Field::Name)->text(), QStringLiteral("Kept"));
    // No message either: "Product details" may be announced just when a reading has been applied.
    EXPECT_TRUE(snack().isEmpty());
}

// Escape on a form the label scan filled asks before the reading is thrown away: "Keep Editing"
// stays, "Discard" leaves with nothing; a form typed by hand and a saved one close as before.
TEST_F(ProductFormTest, EscapeOnAScannedFormAsksBeforeDiscardingIt) {
    seedTaxonomy();
    AddProductScreen* form = open();
    ASSERT_NE(form, nullptr);
    AiProductScanResult reading;
    reading.name = QStringLiteral("Dolo 650");
    form->aiScanButton()->click();
    router->pop(AddProductScreen::kAiScanRoute, reading);
    ASSERT_TRUE(processEventsUntil([this] { return snack().startsWith(QStringLiteral("Product details")); }));
    // This mark is what makes the form ask on leaving. The form opened by hand at the end does not
    // have it.
    ASSERT_TRUE(form->scanFilled());
    // The question stands over the whole window.
    QWidget* top = form->window();
    // Looked up afresh on each call, since the dialog of the first round is gone by the second and
    // a kept pointer would dangle.
    const auto question = [top] { return top->findChild<ConfirmationDialog*>(QStringLiteral("discardScanQuestion")); };
    // Keeping comes first, because discarding closes the form and leaves nothing to ask about.
    for (const bool discard : {false, true}) {
        SCOPED_TRACE(discard ? "discard" : "keep");
        // The answer is false because the form holds back the pop and asks. It does not say that
        // there was nothing to close.
        EXPECT_FALSE(router->maybePop());
        ASSERT_TRUE(processEventsUntil([&] { return question() && question()->isVisible(); }));
        EXPECT_EQ(router->currentScreen(), form);
        EXPECT_EQ(question()->cancelButton()->text(), AddProductScreen::kKeepEditing);
        if (discard)
            question()->accept();
        else
            question()->reject();
        QApplication::processEvents();
        if (!discard) {
            EXPECT_EQ(router->currentScreen(), form);
            EXPECT_EQ(form->field(Field::Name)->text(), QStringLiteral("Dolo 650"));
            // The dismissed question is deleted a little later. Waiting for that keeps the second
            // round from finding the old one.
            ASSERT_TRUE(processEventsUntil([&] { return !question(); }));
        }
    }
    // The form may already be deleted here, so its pointer is compared and not followed.
    EXPECT_NE(router->currentScreen(), form);
    EXPECT_EQ(pops, 1);
    // Closing by "Discard" counts as one pop but brings no product with it.
    EXPECT_FALSE(popped.has_value()) << "nothing saved";

    AddProductScreen* typed = open(QStringLiteral("Typed"));
    ASSERT_NE(typed, nullptr);
    EXPECT_TRUE(router->maybePop()) << "no scan, no question";
}

// ---- widths and the barcode ------------------------------------------------------------------------

TEST_F(ProductFormTest, TheWidthChoosesTheLayout) {
    seedTaxonomy();
    AddProductScreen* form = open();
    ASSERT_NE(form, nullptr);
    struct Case {
        int width;
        bool hint;
        bool header;
        bool panel;
        bool fullWidthButton;
    };
    // Each limit is tried on both sides: 849 and 850 for the narrow layout, 1099 and 1100 for the
    // summary panel, which takes the place of the header.
    const Case cases[] = {{849, false, true, false, true},
                          {850, true, true, false, false},
                          {1099, true, true, false, false},
                          {1100, true, false, true, false}};
    for (const Case& c : cases) {
        window->resize(c.width, 800);
        // The resize may take effect later, so the width is awaited and the layout then gets a
        // round of events before anything is measured.
        ASSERT_TRUE(processEventsUntil([&] { return window->width() == c.width; }));
        QApplication::processEvents();
        EXPECT_EQ(namedChild<QLabel>(form, QStringLiteral("shortcutHint"))->isVisible(), c.hint) << c.width;
        EXPECT_EQ(namedChild<QWidget>(form, QStringLiteral("decorativeHeader"))->isVisible(), c.header) << c.width;
        EXPECT_EQ(namedChild<QWidget>(form, QStringLiteral("summaryPanel"))->isVisible(), c.panel) << c.width;
        // Below 850 the button spans the form, so it is wider than 400. From 850 on it is exactly
        // 400 wide.
        if (c.fullWidthButton)
            EXPECT_GT(namedChild<QPushButton>(form, QStringLiteral("saveProduct"))->width(), 400) << c.width;
        else
            EXPECT_EQ(namedChild<QPushButton>(form, QStringLiteral("saveProduct"))->width(), 400) << c.width;
        // Narrow: the inputs of a row stand one under the other.
        const int skuX = form->field(Field::Sku)->mapTo(form, QPoint()).x();
        const int barcodeX = form->field(Field::Barcode)->mapTo(form, QPoint()).x();
        // Both places are measured from the form, so a barcode further right than the SKU means
        // that they share a row. When stacked they start at the same left edge.
        EXPECT_EQ(barcodeX > skuX, c.width >= 850) << c.width;
        EXPECT_EQ(form->field(Field::Mrp)->placeholderText(),
                  c.width < 850 ? QStringLiteral("Printed maximum retail price") : QStringLiteral("Max retail price"));
    }
    // Read at the last width, 1100, where the summary panel is shown. An empty name has a wording
    // of its own there.
    EXPECT_EQ(form->summaryValue(QStringLiteral("Product Name"))->text(), QStringLiteral("— not entered —"));
    set(form, Field::Name, QStringLiteral("  Soap  "));
    EXPECT_EQ(form->summaryValue(QStringLiteral("Product Name"))->text(), QStringLiteral("Soap"));
}

TEST_F(ProductFormTest, TheBarcodeScanUsesTheCameraBelowTheDesktopWidth) {
    seedTaxonomy();
    // One pixel short of the desktop width, the widest window that still gets the camera.
    window->resize(1099, 800);
    AddProductScreen* form = open();
    ASSERT_NE(form, nullptr);
    form->scanBarcode();
    // The camera page opens over the form, so the top page has to be a scanner and not the form
    // itself.
    auto* scanner = qobject_cast<BarcodeScannerWidget*>(router->currentScreen());
    ASSERT_NE(scanner, nullptr);
    EXPECT_EQ(scanner->titleLabel()->text(), QStringLiteral("Scan Barcode"));
    // Hands the page a code as the camera would on finding one, so no camera is needed.
    scanner->handleDetection({QStringLiteral("8901234567890")});
    QApplication::processEvents();
    EXPECT_EQ(router->currentScreen(), form);
    EXPECT_EQ(form->field(Field::Barcode)->text(), QStringLiteral("8901234567890"));

    // Left without a code: nothing changes.
    form->scanBarcode();
    // Leaving the camera page gives no code, and the one from the first scan must not be cleared
    // by that.
    router->maybePop();
    QApplication::processEvents();
    EXPECT_EQ(form->field(Field::Barcode)->text(), QStringLiteral("8901234567890"));

    window->resize(1100, 800);
    ASSERT_TRUE(processEventsUntil([&] { return window->width() == 1100; }));
    // The focus is put on another input first, so that finding it on the barcode afterwards shows
    // that the scan moved it.
    form->field(Field::Name)->setFocus();
    form->scanBarcode();
    EXPECT_EQ(router->currentScreen(), form);
    // A wedge scanner types like a keyboard, so on the desktop the barcode input must have the
    // focus to receive the code.
    EXPECT_TRUE(form->field(Field::Barcode)->hasFocus());
    EXPECT_EQ(snack(), QStringLiteral("Scanner Ready: Please scan the product barcode now."));
}

} // namespace
} // namespace product_form

namespace product_form {
namespace {

// The form as the application registers it.
TEST_F(ProductFormTest, TheRouteOpensTheFormByItsArgument) {
    seedTaxonomy();
    const Product p = store(product(QStringLiteral("R1")));
    // A router of its own, so that the registered routes are tested and not those the fixture has
    // set up.
    AppRouter app(RedirectRule{});
    app.addRoute(QStringLiteral("/"), [](const RouteRequest&) -> QWidget* { return new QWidget; });
    // A bare page in place of the label scan, named so that it can be recognised when it is on
    // top.
    app.addRoute(AddProductScreen::kAiScanRoute, [](const RouteRequest&) -> QWidget* {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("AiProductScanScreen"));
        return w;
    });
    registerProductFormRoutes(app, ctx());
    ASSERT_TRUE(app.hasRoute(AddProductScreen::kCameraRoute.path));
    // The router's view is put into a window that is really shown, because the label scan further
    // down opens once the form has been shown.
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->addWidget(app.view());
    host.resize(1280, 800);
    host.show();

    struct Case {
        AddProductScreen::Opening opening;
        const char* title;
        const char* name;
    };
    // The three ways to open the form: with nothing, with a suggested name and with a stored
    // product, which changes the title too.
    const Case cases[] = {{{}, "Inventory Enrollment", ""},
                          {{.initialName = QStringLiteral("Suggested item")}, "Inventory Enrollment", "Suggested item"},
                          {{.product = p}, "Update Product", "Product R1"}};
    for (const Case& c : cases) {
        app.go(QStringLiteral("/"));
        app.push(kAddProductRoute, c.opening);
        auto* form = qobject_cast<AddProductScreen*>(app.currentScreen());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(namedChild<QLabel>(form, QStringLiteral("screenTitle"))->text(), QString::fromLatin1(c.title));
        EXPECT_EQ(form->field(Field::Name)->text(), QString::fromLatin1(c.name));
        // Waits for the load before the next round leaves this form, so that no answer is still on
        // its way to it.
        ASSERT_TRUE(processEventsUntil([form] { return !form->isLoadingTaxonomy(); }));
    }
    // From the dashboard's AI shortcut the label scan opens over the form once it is shown; leaving
    // it shows the empty new-product form.
    app.go(QStringLiteral("/"));
    app.push(kAddProductRoute, AddProductScreen::Opening{.startWithAiScan = true});
    // The scan opens by itself some time after the push, so the change of page is awaited.
    ASSERT_TRUE(
        processEventsUntil([&] { return app.currentScreen()->objectName() == QStringLiteral("AiProductScanScreen"); }));
    app.maybePop();
    auto* form = qobject_cast<AddProductScreen*>(app.currentScreen());
    // With the scan page gone the form must be underneath, which shows that the scan was opened
    // over it and not instead of it.
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->field(Field::Name)->text().isEmpty());

    // The camera page, with whatever camera this machine has (none here: it only goes back).
    app.push(AddProductScreen::kCameraRoute, QStringLiteral("Scan Barcode"));
    auto* scanner = qobject_cast<BarcodeScannerWidget*>(app.currentScreen());
    ASSERT_NE(scanner, nullptr);
    EXPECT_EQ(scanner->titleLabel()->text(), QStringLiteral("Scan Barcode"));
    app.maybePop();
    EXPECT_EQ(app.currentScreen(), form);
    // Jobs still running in the background are finished before the router and the window go out of
    // scope.
    QThreadPool::globalInstance()->waitForDone();
}

TEST_F(ProductFormTest, InTheHealthcareTradeTheClinicalInputsAreShownAndRequired) {
    seedTaxonomy();
    // The trade is recognised by a chain of links: the shop's own sub-category points to the
    // global one numbered 100, which belongs to category 10, named MEDICAL SUPPLIES.
    CategoriesCompanion medical;
    medical.vendorId = kVendor;
    medical.remoteId = 10;
    medical.name = QStringLiteral("MEDICAL SUPPLIES");
    db().miscDao().upsertCategories({medical});
    SubCategoriesCompanion global;
    global.vendorId = kVendor;
    global.remoteId = 100;
    global.categoryId = 10;
    global.name = QStringLiteral("Medicines");
    db().miscDao().upsertSubCategories({global});
    VendorSubcategoryRow linked;
    linked.vendorId = kVendor;
    linked.categoryId = pharmacy;
    linked.name = QStringLiteral("Medicines");
    linked.remoteId = linked.name;
    linked.isCustom = false;
    // The link is the number of the global sub-category as text. It has to agree with the remoteId
    // of 100 set above.
    linked.globalSubcategoryId = QStringLiteral("100");
    db().vendorTaxonomyDao().insertSubcategory(linked);
    // The trade is worked out again from the rows just stored. This has to come before the form
    // opens, which reads it for its inputs and its default rate.
    onWorker([&] { ctx().terminology().updateDomain(); });

    AddProductScreen* form = openReadyNewForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isHealthcare());
    EXPECT_EQ(namedChild<QComboBox>(form, QStringLiteral("gstRate"))->currentText(), QStringLiteral("5%"))
        << "most medicines are taxed at 5 %";
    CollapsibleCard* clinical = form->card(QStringLiteral("Clinical & Technical"));
    ASSERT_NE(clinical, nullptr);
    EXPECT_TRUE(clinical->isVisible());
    // The card is opened first, because an input in a collapsed card would not count as visible
    // whatever the trade.
    form->card(QStringLiteral("Reorder Trigger"))->expand();
    EXPECT_TRUE(form->field(Field::ReturnToSupplier)->isVisibleTo(form));
    EXPECT_EQ(form->field(Field::RefillDays)->placeholderText(),
              QStringLiteral("How many days the prescription lasts"));
    // The form is ready to save but for the clinical inputs, so the two messages below are due to
    // the trade.
    form->save();
    EXPECT_EQ(form->errorText(Field::Composition), QStringLiteral("Required"));
    EXPECT_EQ(form->errorText(Field::Strength), QStringLiteral("Required"));
    EXPECT_EQ(pops, 0);
    set(form, Field::Composition, QStringLiteral("Paracetamol"));
    set(form, Field::Strength, QStringLiteral("500 mg"));
    const std::optional<Product> saved = saveAndWait(form);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->composition, QStringLiteral("Paracetamol"));
    EXPECT_EQ(saved->strength, QStringLiteral("500 mg"));
    // The rate was not touched, so the healthcare default of 5 % is what gets stored, where other
    // trades would store 18 %.
    EXPECT_EQ(saved->gstRate, std::optional<double>(5));
}

} // namespace
} // namespace product_form

namespace product_form {
namespace {

TEST_F(ProductFormTest, EnterMovesToTheNextInputAndAHeaderTapTogglesItsCard) {
    seedTaxonomy();
    AddProductScreen* form = open();
    ASSERT_NE(form, nullptr);
    form->field(Field::Name)->setFocus();
    // Return in an input moves on and does not save, so a form half filled in is not sent off by
    // accident.
    QTest::keyClick(form->field(Field::Name), Qt::Key_Return);
    EXPECT_TRUE(form->field(Field::GenericName)->hasFocus());
    CollapsibleCard* warranty = form->card(QStringLiteral("Warranty Policy"));
    ASSERT_NE(warranty, nullptr);
    EXPECT_FALSE(warranty->content()->isVisible());
    // The click goes to the header, which is what the user taps. The same header opens the card
    // and closes it again.
    QTest::mouseClick(namedChild<QWidget>(warranty, QStringLiteral("sectionHeader")), Qt::LeftButton);
    EXPECT_TRUE(warranty->isExpanded());
    EXPECT_TRUE(warranty->content()->isVisible());
    QTest::mouseClick(namedChild<QWidget>(warranty, QStringLiteral("sectionHeader")), Qt::LeftButton);
    EXPECT_FALSE(warranty->isExpanded());
    // Collapsed, its inputs keep their text.
    EXPECT_EQ(form->field(Field::WarrantyPeriod)->text(), QStringLiteral("0"));
}

} // namespace
} // namespace product_form

namespace product_form {
namespace {

TEST_F(ProductFormTest, ALoadThatAnswersAfterTheFormClosedIsDropped) {
    // No taxonomy and nothing ready: a form still shown would end its wait with "Setup Required".
    taxonomyWait = 200ms;
    // With false the fixture does not wait for the load, so the form can be closed while its
    // answer is still to come.
    AddProductScreen* form = open({}, false);
    ASSERT_NE(form, nullptr);
    // A QPointer turns null when its object is destroyed, which lets the test ask without
    // following a dead pointer.
    QPointer<AddProductScreen> alive(form);
    router->go(QStringLiteral("/"));
    // Carries out deletions that were put off with deleteLater(), so the form is really gone and
    // not merely off the screen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(alive.isNull());
    // Now the load runs to its end and its answer is delivered. It must not touch the deleted form
    // or open a dialog.
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
    EXPECT_TRUE(window->findChildren<QMessageBox*>(QStringLiteral("setupRequiredDialog")).isEmpty());
    EXPECT_EQ(router->location(), QStringLiteral("/"));
}

} // namespace
} // namespace product_form

namespace product_form {
namespace {

// Every product of the demo shop opens in the form and saves again as it stood, the pharmacy's
// clinical inputs filled; the one still at a rate no longer in force opens with its note and is
// refused until it is given a rate in force.
TEST_F(ProductFormTest, EveryDemoProductSavesUnchangedThroughTheForm) {
    // The date fixes which rates are in force, and with it how many of the demo products count as
    // out of date.
    terminal->clock->set(QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
    // The return value tells whether anything was seeded, so a shop that already had data would
    // end the test here.
    ASSERT_TRUE(onWorker([&] { return DemoShopSeeder(ctx()).seedIfEmpty(); }));
    // What a save may move: its own stamps.
    const auto kept = [](const Product& p) {
        // Turns a product into a list of name=value texts in the order of its members. Two lists
        // are equal when nothing but the stamps left out below has changed.
        std::vector<std::string> members;
        const OrderedJson json = ChangeSetEncoders::productToJson(p);
        for (const auto& [name, value] : json.members())
            if (!name.startsWith(QStringLiteral("lastModified")) && name != QLatin1String("isSynced") &&
                name != QLatin1String("lastSyncedAt") && name != QLatin1String("updatedAt"))
                members.push_back((name + u'=' + QString::fromUtf8(value.toJson())).toStdString());
        return members;
    };
    // The list is read once before any save, so each product is compared with its state from
    // before the form touched it.
    const std::vector<Product> products = stored();
    ASSERT_EQ(products.size(), size_t(DemoShopSeeder::kProductCount));
    int stale = 0;
    for (const Product& p : products) {
        SCOPED_TRACE(p.name.toStdString());
        AddProductScreen* form = open(p);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isHealthcare());
        const auto* note = form->findChild<QLabel*>(QStringLiteral("gstRateNote"));
        ASSERT_TRUE(note);
        // For a rate no longer in force the save has to be refused, so the stored row is compared
        // at once and the rest of the round is skipped.
        if (!GstRateRules::inForce(p.gstRate, terminal->clock->now().date())) {
            ++stale;
            EXPECT_FALSE(note->isHidden());
            form->save();
            EXPECT_EQ(kept(*storedProduct(p.productId)), kept(p));
            continue;
        }
        EXPECT_TRUE(note->isHidden());
        const std::optional<Product> saved = saveAndWait(form);
        // A refusal prints the two clinical messages and the snack bar, which tells the likely
        // reason without a debugger.
        ASSERT_TRUE(saved) << "refused: " << form->errorText(Field::Composition).toStdString() << " "
                           << form->errorText(Field::Strength).toStdString() << " " << snack().toStdString();
        // Opening and saving without an edit must not change a value, for example by rounding a
        // price or filling in a default.
        EXPECT_EQ(kept(*storedProduct(p.productId)), kept(p));
        EXPECT_FALSE(p.composition.isEmpty());
        EXPECT_FALSE(p.strength.isEmpty());
    }
    // The count makes sure that the refusal above has really been tried, and that no second
    // product has slipped out of the unchanged save.
    EXPECT_EQ(stale, 1) << "the demo keeps one product at a rate no longer in force";
}

} // namespace
} // namespace product_form
