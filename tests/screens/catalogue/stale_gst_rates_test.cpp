// The products list of a user with product rights says how many products carry a GST rate no longer
// in force, and its list by HSN code gives a whole code a rate in force in one action.

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

#include "catalogue_screen_fixture.h"
#include "screens/catalogue/products_screen.h"
#include "widgets/stale_gst_rates_dialog.h"
#include "support/named_child.h"

using namespace catalogue_screens;

namespace {

// Stocks products at chosen rates and reads them back from the database. The tests look at the
// count on the products list, the dialog it opens, and the rates and prices the dialog writes.
class StaleGstRatesTest : public CatalogueScreenTest {
protected:
    void SetUp() override {
        CatalogueScreenTest::SetUp();
        // Which rates are in force depends on the clock. This day lies after 22 September 2025,
        // the day from which the dialog reports 12% as no longer in force.
        terminal->clock->set(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    }
    void stock(const QString& id, double rate, const QString& hsn) {
        Product p = product(id, QStringLiteral("Product ") + id);
        p.gstRate = rate;
        p.hsnCode = hsn;
        // The prices include tax and are picked to divide evenly at 12%: 112 is 100 before tax and
        // 100.80 is 90. Passing a lower rate on therefore gives a round figure to check.
        p.mrp = 112;
        p.sellingPrice = 100.80;
        store(p);
    }
    ProductsScreen* list() {
        auto* screen = open<ProductsScreen>(QStringLiteral("/products"));
        EXPECT_TRUE(screen);
        EXPECT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
        return screen;
    }
    // Read from the database, not from the screen, so it proves the new rate was saved. The
    // product must exist, as the result is dereferenced unchecked.
    double rateOf(const QString& id) { return db().productDao().getProductById(kVendor, id)->gstRate; }
};

TEST_F(StaleGstRatesTest, TheCountLeadsToTheListByHsnCodeWhereOneActionReRatesTheWholeCode) {
    signIn();
    stock(QStringLiteral("A"), 12, QStringLiteral("3004"));
    stock(QStringLiteral("B"), 12, QStringLiteral("3004"));
    stock(QStringLiteral("C"), 28, QStringLiteral("2106"));
    // D shares its code with A and B but has a rate in force, so it must be left out of the count,
    // the dialog and the change.
    stock(QStringLiteral("D"), 5, QStringLiteral("3004"));
    ProductsScreen* screen = list();
    // The chip shows up some time after the list has loaded, so it needs a wait of its own.
    ASSERT_TRUE(processEventsUntil(
        [&] { return namedChild<QPushButton>(screen, QStringLiteral("staleRatesChip"))->isVisible(); }));
    EXPECT_EQ(namedChild<QPushButton>(screen, QStringLiteral("staleRatesChip"))->text(),
              QStringLiteral("⚠ 3 products carry a GST rate no longer in force"));

    namedChild<QPushButton>(screen, QStringLiteral("staleRatesChip"))->click();
    auto* dialog = screen->findChild<StaleGstRatesDialog*>();
    ASSERT_TRUE(dialog);
    QTreeWidget* tree = dialog->tree();
    ASSERT_TRUE(processEventsUntil([&] { return tree->topLevelItemCount() == 2; }));
    // Codes are in ascending order, 2106 before 3004. The number in brackets counts the stale
    // products of the code, so 3004 shows 2 and not 3.
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("HSN 2106  (1)"));
    QTreeWidgetItem* medicines = tree->topLevelItem(1);
    EXPECT_EQ(medicines->text(0), QStringLiteral("HSN 3004  (2)"));
    ASSERT_EQ(medicines->childCount(), 2);
    EXPECT_EQ(medicines->child(0)->text(1), QStringLiteral("12%"));
    EXPECT_EQ(medicines->child(0)->text(2), QStringLiteral("GST rate not in force since 22 Sep 2025"));
    EXPECT_FALSE(dialog->applyButton()->isEnabled()) << "nothing chosen yet";
    // Only the rates in force today are offered.
    QStringList offered;
    for (int i = 0; i < dialog->rateBox()->count(); ++i) offered << dialog->rateBox()->itemText(i);
    EXPECT_EQ(offered, (QStringList{"0%", "0.25%", "3%", "5%", "18%", "40%"}));

    // Ticking the code ticks its products; a rate that falls offers to pass the tax on, one that
    // rises does not.
    medicines->setCheckState(0, Qt::Checked);
    EXPECT_EQ(dialog->selectedIds(), (QStringList{"A", "B"}));
    // From 12% to 18% is a rise, which leaves the reprice box off; going on to 5% makes it a fall
    // and turns the box on without a click.
    dialog->rateBox()->setCurrentIndex(dialog->rateBox()->findText(QStringLiteral("18%")));
    EXPECT_FALSE(dialog->repriceBox()->isChecked());
    dialog->rateBox()->setCurrentIndex(dialog->rateBox()->findText(QStringLiteral("5%")));
    EXPECT_TRUE(dialog->repriceBox()->isChecked());
    // Starts below zero so that the wait ends on any reported count, even a count of 0, which the
    // next check would then show as wrong.
    int changed = -1;
    QObject::connect(dialog, &StaleGstRatesDialog::rerated, [&changed](int n) { changed = n; });
    dialog->applyButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return changed >= 0; }));
    EXPECT_EQ(changed, 2);
    for (const char* id : {"A", "B"}) {
        EXPECT_DOUBLE_EQ(rateOf(QString::fromLatin1(id)), 5) << id;
        // 112 / 1.12 = 100 before tax, and 100 x 1.05 = 105, so the price before tax is unchanged.
        EXPECT_DOUBLE_EQ(db().productDao().getProductById(kVendor, QString::fromLatin1(id))->mrp, 105) << id;
    }
    EXPECT_DOUBLE_EQ(rateOf(QStringLiteral("C")), 28);
    // The screen behind the dialog counts again after the change: C at 28% is the one left, and
    // the label turns to the singular.
    ASSERT_TRUE(processEventsUntil([&] { return screen->staleRateProducts() == 1; }));
    EXPECT_EQ(namedChild<QPushButton>(screen, QStringLiteral("staleRatesChip"))->text(),
              QStringLiteral("⚠ 1 product carries a GST rate no longer in force"));
}

TEST_F(StaleGstRatesTest, AUserWithoutProductRightsIsNotShownTheCount) {
    signIn(QStringLiteral("staff"), {QStringLiteral("inventory_view")});
    // Stored at a stale rate so that there is something to count; a hidden chip would prove
    // nothing with an empty list.
    stock(QStringLiteral("A"), 12, QStringLiteral("3004"));
    ProductsScreen* screen = list();
    // The condition is never met, so events run until the limit is used up, which gives a count
    // that arrives late the chance to appear.
    processEventsUntil([] { return false; }, 300);
    EXPECT_FALSE(namedChild<QPushButton>(screen, QStringLiteral("staleRatesChip"))->isVisible());
    EXPECT_EQ(screen->staleRateProducts(), 0);
}

} // namespace
