/*
 * Edits and removes the shop's own product types through the taxonomy manager, then checks tiles,
 * dialog messages and snack texts against the rows in the database. SetUp writes the rows first
 * and then taps its way down to the third level, so each test begins on the same page. Tests reach
 * a listed type through its tile or entry() and drive the dialog the manager opens; one builds the
 * edit dialog itself. The screen works asynchronously, so it is settled before its tiles are read
 * again.
 */
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "database/mappers/taxonomy_mapper.h"
#include "screens/taxonomy/edit_product_type_dialog.h"
#include "screens/taxonomy/vendor_taxonomy_manager_screen.h"
#include "taxonomy_screen_fixture.h"
#include "widgets/confirmation_dialog.h"
#include "support/named_child.h"

namespace {

using namespace taxonomy_screens;
using Manager = VendorTaxonomyManagerScreen;

// The shop's own Chana Dal and Moong Dal under its Pulses (linked to the cloud's), and Abc and Xyz
// under a sub-category of its own; the manager open on the cloud's Pulses.
class CustomTypeEditTest : public TaxonomyScreenTest {
protected:
    void SetUp() override {
        TaxonomyScreenTest::SetUp();
        // The rows must be in place before the manager is pushed, so that its first load already
        // finds them.
        onWorker([&] {
            const auto svc = shop();
            const auto grocery = svc->copyFromGlobalCategory(QStringLiteral("1"), QStringLiteral("Grocery"));
            const auto pulses = svc->createSubcategory(grocery.id, QStringLiteral("Pulses"), std::nullopt,
                                                       QStringLiteral("12"), false);
            chanaDal = svc->createProductType(QStringLiteral("Chana Dal"), pulses.id, QStringLiteral("Split gram"));
            moongDal = svc->createProductType(QStringLiteral("Moong Dal"), pulses.id);
            const auto own = svc->createSubcategory(grocery.id, QStringLiteral("House Blends"));
            abc = svc->createProductType(QStringLiteral("Abc"), own.id);
            svc->createProductType(QStringLiteral("Xyz"), own.id);
        });
        nav->push(QStringLiteral("/vendor-taxonomy"));
        manager = top<Manager>();
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(settle(manager));
        // Each level is settled before the next tap, since the tile to tap belongs to the level
        // the last tap opened. A fatal failure here keeps the test body from running.
        tap(manager->tile(QStringLiteral("Grocery")));
        ASSERT_TRUE(settle(manager));
        tap(manager->tile(QStringLiteral("Pulses")));
        ASSERT_TRUE(settle(manager));
        ASSERT_EQ(manager->level(), 3);
    }

    // Finds a type by its exact, case-sensitive name and returns a copy. A miss is recorded as a
    // failure without stopping the test, and the caller gets an empty entry.
    Manager::PtEntry entry(const QString& name) {
        for (const auto& e : manager->sortedProductTypes())
            if (e.name == name) return e;
        ADD_FAILURE() << "no entry " << name.toStdString();
        return {};
    }
    // Saves the dialog with these texts; true when it closed.
    static bool saveWith(EditProductTypeDialog* dialog, const QString& name, const QString& description) {
        // Closing may delete the dialog while the wait below runs. The QPointer turns null then,
        // so neither the wait nor the result touches a dead object.
        QPointer<EditProductTypeDialog> alive(dialog);
        namedChild<QLineEdit>(dialog, QStringLiteral("name"))->setText(name);
        namedChild<QPlainTextEdit>(dialog, QStringLiteral("description"))->setPlainText(description);
        namedChild<QPushButton>(dialog, QStringLiteral("save"))->click();
        // The save has ended once the dialog is gone or no longer saving. A refused save leaves it
        // visible, which gives false.
        EXPECT_TRUE(waitUntil([&] { return !alive || !alive->isSaving(); }));
        return !alive || !alive->isVisible();
    }

    Manager* manager = nullptr;
    VendorProductTypeRow chanaDal, moongDal, abc;
};

// Toor Dal is not written by SetUp: it comes from the cloud's Pulses and stands among the shop's
// two in name order. Those two are the active ones in "2 of 3".
TEST_F(CustomTypeEditTest, TheShopsOwnTypesListUnderTheirLinkedSubcategoryWithTheirButtons) {
    QStringList names;
    for (TaxonomyTile* t : manager->tiles()) names << t->name();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Chana Dal"), QStringLiteral("Moong Dal"), QStringLiteral("Toor Dal")}));
    TaxonomyTile* own = manager->tile(QStringLiteral("Chana Dal"));
    EXPECT_TRUE(own->property("custom").toBool());
    EXPECT_NE(own->findChild<QPushButton*>(QStringLiteral("edit")), nullptr);
    EXPECT_NE(own->findChild<QPushButton*>(QStringLiteral("remove")), nullptr);
    EXPECT_EQ(manager->countsText(), QStringLiteral("2 of 3 product types active"));
}

// The shop's own type that products use keeps its edit button and shows the lock in place of the
// remove button, in the level list and in the search view alike.
TEST_F(CustomTypeEditTest, AnOwnTypeProductsUseCanBeEditedButNotRemoved) {
    productUsing(chanaDal.id);
    manager->refreshVendorSnapshot();
    ASSERT_TRUE(settle(manager));
    // Lists the buttons a tile has, in the fixed order edit, lock, remove, with their tooltips, so
    // one comparison also proves the others absent. A missing tile gives an empty list and a
    // failed comparison, not a crash.
    const auto controls = [](TaxonomyTile* tile) {
        QStringList out;
        if (!tile) return out;
        for (const char* name : {"edit", "lock", "remove"})
            if (const QWidget* w = tile->findChild<QWidget*>(QString::fromLatin1(name)))
                out << QString::fromLatin1(name) + QStringLiteral(": ") + w->toolTip();
        return out;
    };
    const QStringList inUse{QStringLiteral("edit: Edit product type"),
                            QStringLiteral("lock: Products in stock use this type")};
    const QStringList free{QStringLiteral("edit: Edit product type"), QStringLiteral("remove: Remove custom type")};
    EXPECT_EQ(controls(manager->tile(QStringLiteral("Chana Dal"))), inUse) << "level list";
    EXPECT_EQ(controls(manager->tile(QStringLiteral("Moong Dal"))), free) << "level list";

    namedChild<QLineEdit>(manager, QStringLiteral("search"))->setText(QStringLiteral("dal"));
    ASSERT_TRUE(settle(manager));
    EXPECT_EQ(controls(manager->tile(QStringLiteral("Chana Dal"))), inUse) << "search view";
    EXPECT_EQ(controls(manager->tile(QStringLiteral("Moong Dal"))), free) << "search view";
}

TEST_F(CustomTypeEditTest, AnEditIsCheckedWhereItsSubcategoryIsLinkedAndKeepsWhatIsLeftEmpty) {
    // The cases run in order on one type. "   " is empty once trimmed; "moong DAL" clashes with
    // the shop's Moong Dal whatever its case; " toor dal" clashes with the cloud's type despite
    // the leading blank. The last two are saved, the fifth on top of the fourth.
    const struct {
        const char* name;
        const char* description;
        const char* error; // empty: saved
    } cases[] = {
        {"   ", "x", "Name is required"},
        {"moong DAL", "", "Product type name already exists under this subcategory (server check)"},
        {" toor dal", "", "Product type name already exists under this subcategory (server check)"},
        // Its own name is no clash with itself.
        {"Chana Dal", "Bengal gram, split", ""},
        // An emptied description keeps the stored one.
        {"Chana Dal Premium", "  ", ""},
    };
    for (const auto& c : cases) {
        // Tiles are in name order, so the first is the type under edit throughout: Chana Dal, and
        // later Chana Dal Premium, sorts before Moong Dal.
        const auto e = entry(manager->tiles().front()->name());
        manager->showEditCustomDialog(e);
        EditProductTypeDialog* dialog = manager->editDialog();
        ASSERT_NE(dialog, nullptr);
        const bool closed = saveWith(dialog, QString::fromUtf8(c.name), QString::fromUtf8(c.description));
        EXPECT_EQ(closed, *c.error == 0) << c.name;
        // The dialog may be read here because the refused save left it open. It is cancelled so
        // that the next case starts with its own.
        if (!closed) {
            EXPECT_EQ(dialog->errorText(), QString::fromUtf8(c.error)) << c.name;
            namedChild<QPushButton>(dialog, QStringLiteral("cancel"))->click();
            continue;
        }
        ASSERT_TRUE(settle(manager));
        EXPECT_EQ(snack(), QStringLiteral("Product type updated successfully"));
    }
    // The id from SetUp still finds the row, so it was updated in place. Its name is the fifth
    // case's, its description still the fourth's.
    const auto row = onWorker([&] { return db().vendorTaxonomyDao().getProductTypeById(chanaDal.id); });
    EXPECT_EQ(row->name, QStringLiteral("Chana Dal Premium"));
    EXPECT_EQ(row->description, QStringLiteral("Bengal gram, split"));
    EXPECT_NE(manager->tile(QStringLiteral("Chana Dal Premium")), nullptr);
}

// XYZ differs from the sibling Xyz in case alone. The dialog is built directly because Abc is not
// under the Pulses the manager has open. The message lacks the "(server check)" seen under a
// linked sub-category.
TEST_F(CustomTypeEditTest, UnderTheShopsOwnSubcategoryTheWritersRefusalShows) {
    EditProductTypeDialog dialog(context(), ShopTaxonomyRowMapper::toModel(abc), std::nullopt);
    dialog.show();
    EXPECT_FALSE(saveWith(&dialog, QStringLiteral("XYZ"), QString()));
    EXPECT_EQ(dialog.errorText(), QStringLiteral("Product type \"XYZ\" already exists"));
    EXPECT_EQ(onWorker([&] { return db().vendorTaxonomyDao().getProductTypeById(abc.id)->name; }), QStringLiteral("Abc"));
}

TEST_F(CustomTypeEditTest, ARemovalIsConfirmedAndNeverOfATypeProductsUse) {
    // Cancelled: nothing changes.
    manager->deleteCustom(*entry(QStringLiteral("Moong Dal")).shopType);
    ASSERT_NE(manager->removeDialog(), nullptr);
    manager->removeDialog()->cancelButton()->click();
    ASSERT_TRUE(settle(manager));
    EXPECT_EQ(snack(), QString());
    // Chana Dal, Moong Dal, Abc and Xyz.
    EXPECT_EQ(count(QStringLiteral("vendor_product_types"), QStringLiteral("is_deleted = 0")), 4);

    manager->deleteCustom(*entry(QStringLiteral("Moong Dal")).shopType);
    ASSERT_NE(manager->removeDialog(), nullptr);
    manager->removeDialog()->confirmButton()->click();
    ASSERT_TRUE(settle(manager));
    EXPECT_EQ(snack(), QStringLiteral("Moong Dal removed"));
    EXPECT_EQ(manager->tile(QStringLiteral("Moong Dal")), nullptr);

    productUsing(chanaDal.id);
    manager->refreshVendorSnapshot();
    ASSERT_TRUE(settle(manager));
    // A type in use is refused before any dialog is made, so there is nothing to confirm, and the
    // count stays at the 3 that Moong Dal's removal left.
    manager->deleteCustom(*entry(QStringLiteral("Chana Dal")).shopType);
    EXPECT_EQ(manager->removeDialog(), nullptr);
    EXPECT_EQ(snack(), QStringLiteral("Cannot remove — products in stock use this type."));
    EXPECT_EQ(count(QStringLiteral("vendor_product_types"), QStringLiteral("is_deleted = 0")), 3);
}

} // namespace
