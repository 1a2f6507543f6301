// The user form on its own: the role cards by the shop's administrator and manager slots, the
// permission grid and its view-key rules, the role defaults, the live preview and checklist, the
// layout by width, the pincode look-up and the check before a save.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <future>
#include <gtest/gtest.h>

#include "database/app_database.h"
#include "database/daos/user_dao.h"
#include "database/mappers/user_mapper.h"
#include "screens/users/user_form_screen.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/shell/pincode_service.h"
#include "support/app_context_fixture.h"
#include "support/named_child.h"
#include "widgets/busy_button.h"

namespace {

// The form's parts a test reads, found as a user names them.
// The "N / M ACTIVE" counter of a module.
QLabel* moduleCounter(const QWidget* form, const QString& module) {
    // The cards share one object name and so do their counters. The card is therefore picked by
    // its accessible name, and the counter is searched for inside that card. A module without a
    // card gives null.
    for (const QWidget* card : form->findChildren<QWidget*>(QStringLiteral("moduleCard")))
        if (card->accessibleName() == module) return namedChild<QLabel>(card, QStringLiteral("moduleCounter"));
    return nullptr;
}
// The checklist row labelled `label`, with the property "done"; none when not shown.
QWidget* checkItem(const QWidget* form, const QString& label) {
    // Null is a valid answer that tests use: the form for an existing user has no Password row.
    for (QWidget* row : form->findChildren<QWidget*>(QStringLiteral("checkItem")))
        if (row->accessibleName() == label) return row;
    return nullptr;
}
// The "Required" message under the field labelled `label`.
QLabel* requiredMark(const UserFormScreen* form, const QString& label) {
    // The message is found through the field's parent, which both share, because its object name
    // alone would not tell one field's message from another's. The field must be on the form.
    return namedChild<QLabel>(form->field(label)->parentWidget(), QStringLiteral("requiredMark"));
}

// Answers every pincode after `release` is set, and records what it was asked.
class HeldPincodes : public PincodeLookup {
public:
    std::optional<PincodeData> lookup(const QString& pincode) const override {
        {
            // The lock ends with this block, before the wait. Held any longer, it would block
            // asked() in the test thread, which is the very thread that has to call release().
            // Recording first lets a test see a look-up that is still being held.
            std::lock_guard lock(m_mutex);
            m_asked << pincode;
        }
        // Blocks the calling thread until release(), so the form has to call this off the test's
        // thread. Once released, the future stays ready and later look-ups return at once.
        m_release.wait();
        return PincodeData{QStringLiteral("Bengaluru Urban"), QStringLiteral("Karnataka")};
    }
    // Returns a copy made under the lock, so the caller can compare it while a look-up adds to the
    // list.
    QStringList asked() const {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }
    void release() {
        // Setting a promise twice throws, so the exchange lets just the first call through. The
        // pincode test releases by itself and TearDown does so again.
        if (!m_released.exchange(true)) m_promise.set_value();
    }

private:
    mutable std::mutex m_mutex;
    // Mutable, like the mutex, because lookup() is const and still has to record the request.
    mutable QStringList m_asked;
    std::atomic<bool> m_released{false};
    std::promise<void> m_promise;
    // Initialised from m_promise, so it must stay declared after it. It is a shared future because
    // several look-ups may wait on it.
    std::shared_future<void> m_release{m_promise.get_future().share()};
};

User shopUser(const QString& userId, const QString& role, const QString& name = QStringLiteral("Meena Iyer"),
              const QString& vendorId = QStringLiteral("V1")) {
    // A fixed time, so the records do not depend on the clock of the run.
    User u(QDateTime::fromMSecsSinceEpoch(1765800000000LL));
    u.userId = userId;
    u.vendorId = vendorId;
    u.role = role;
    u.fullName = name;
    return u;
}

// Opens the form without a router. Its pincode look-ups are held until a test releases them, and
// its callback after a save just counts in `saved`.
class UserFormTest : public ::testing::Test {
protected:
    void SetUp() override { signInAt(QStringLiteral("V1")); }
    // The administrator of shop `vendorId` is signed in, with the shop's database open.
    void signInAt(const QString& vendorId) {
        ctx->auth().setCurrentUser(testUser(vendorId));
        // The form reads the shop's users from this database, so it has to be open before store()
        // or open() is called.
        onWorker([&] { ctx->database().initialize(vendorId); });
    }
    void TearDown() override {
        // The order matters. A look-up still held would keep waitForDone() waiting for ever, so it
        // is released first. The form goes last, when no task is left that could report to it.
        pincodes.release();
        QThreadPool::globalInstance()->waitForDone();
        form.reset();
    }

    void store(const User& user) {
        // Writes into whichever shop's database is open at the moment, so the user's vendorId
        // should match the last signInAt().
        onWorker([&] { ctx->database().db()->userDao().upsertUser(UserMapper::toCompanion(user)); });
    }
    // Opens the form for `user` (none: a new user) in a window `width` wide, once the shop's slots
    // are read.
    void open(const std::optional<User>& user = std::nullopt, int width = 1280) {
        // The old form is destroyed before the new one is built. Otherwise both would exist for a
        // moment, with the same callback and look-up.
        form.reset();
        form = std::make_unique<UserFormScreen>(*ctx, user, &pincodes, [this] { ++saved; });
        form->resize(width, 900);
        form->show();
        // The role cards depend on which slots are taken. Before that has been read, a test could
        // see cards that are about to change.
        ASSERT_TRUE(processEventsUntil([&] { return form->slotsChecked(); }));
    }
    void tap(QPushButton* button) {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // A chip's object name is "chip_" followed by its permission key, so "sales_view" is found as
    // "chip_sales_view".
    void tapChip(const char* key) {
        tap(namedChild<QPushButton>(form.get(), QStringLiteral("chip_") + QString::fromLatin1(key)));
    }
    // The ids come in the order of this list, whatever the order of the cards on the form, so
    // comparisons say which roles are offered and not where they stand.
    QStringList offeredRoles() const {
        QStringList ids;
        for (const char* id : {"admin", "manager", "cashier", "delivery_person"})
            if (form->roleCard(QString::fromLatin1(id))) ids << QString::fromLatin1(id);
        return ids;
    }
    static QStringList keysOf(const char* module) {
        // The name must match exactly. An unknown module gives an empty list, and a loop over that
        // would check nothing.
        for (const auto& [name, keys] : User::groupedPermissions())
            if (name == QLatin1String(module)) return keys;
        return {};
    }
    // For rows that are on show: checkItem gives null for a label without a row, and the result is
    // used directly.
    bool done(const char* check) const {
        return checkItem(form.get(), QString::fromLatin1(check))->property("done").toBool();
    }

    // Declared first and so destroyed last, after the form and the look-up that work with it.
    TestAppContext ctx;
    HeldPincodes pincodes;
    std::unique_ptr<UserFormScreen> form;
    int saved = 0;
};

// Follows one rule in both directions: granting a key also grants the view key of its module, and
// taking the view key away takes the module's other keys with it.
TEST_F(UserFormTest, ChipsFollowTheViewKeyOfTheirModule) {
    open();
    tapChip("sales_add_invoice");
    // One tap gives two keys. The order counts in this comparison: the tapped key comes first,
    // then the view key it brought along.
    EXPECT_EQ(form->permissions(), (QStringList{"sales_add_invoice", "sales_view"}));
    EXPECT_EQ(moduleCounter(form.get(), QStringLiteral("Terminal (Sales)"))->text(), QStringLiteral("2 / 9 ACTIVE"));
    struct Label {
        const char* key;
        const char* shown;
    };
    // The label drops the key's first word, turns underscores into spaces and uses capitals:
    // "sales_add_invoice" becomes "ADD INVOICE", and "ai_assistant" becomes "ASSISTANT".
    for (const Label& l :
         {Label{"sales_add_invoice", "ADD INVOICE"}, Label{"dashboard_export_analytics", "EXPORT ANALYTICS"},
          Label{"ai_assistant", "ASSISTANT"}, Label{"sync_view", "VIEW"}, Label{"advance_manage", "MANAGE"}})
        EXPECT_EQ(namedChild<QPushButton>(form.get(), QStringLiteral("chip_") + QString::fromLatin1(l.key))->text(),
                  QString::fromLatin1(l.shown));
    tapChip("sales_export");
    // Three keys of the module are granted at this point. Switching the view key off must clear
    // the other two along with it, and the counter falls to 0.
    tapChip("sales_view");
    for (const QString& key : keysOf("Terminal (Sales)"))
        EXPECT_FALSE(form->permissions().contains(key)) << key.toStdString();
    EXPECT_EQ(moduleCounter(form.get(), QStringLiteral("Terminal (Sales)"))->text(), QStringLiteral("0 / 9 ACTIVE"));

    // sync_view ends in "_view" but is not the Settings module's view key.
    tapChip("sync_view");
    EXPECT_EQ(form->permissions(), (QStringList{"sync_view", "settings_view"}));
    // Shows that sync_view belongs to the Settings module: it goes when settings_view is switched
    // off, and the list is empty.
    tapChip("settings_view");
    EXPECT_TRUE(form->permissions().isEmpty());

    // A key of a module whose view key is off is faded but still answers.
    EXPECT_TRUE(namedChild<QPushButton>(form.get(), QStringLiteral("chip_inventory_add"))->property("faded").toBool());
    // The view key's own chip is not faded although it is off as well, since it is the one that
    // opens the module.
    EXPECT_FALSE(
        namedChild<QPushButton>(form.get(), QStringLiteral("chip_inventory_view"))->property("faded").toBool());
    // A tap on the faded chip grants it together with the view key, and with the view key on the
    // fading ends.
    tapChip("inventory_add");
    EXPECT_EQ(form->permissions(), (QStringList{"inventory_add", "inventory_view"}));
    EXPECT_FALSE(namedChild<QPushButton>(form.get(), QStringLiteral("chip_inventory_add"))->property("faded").toBool());
}

TEST_F(UserFormTest, RoleDefaultsReplaceTheListAndClearAllEmptiesIt) {
    open();
    EXPECT_FALSE(namedChild<QPushButton>(form.get(), QStringLiteral("clearAll"))->isEnabled());
    // A key granted by hand beforehand. The exact comparison after the defaults are applied shows
    // that it was dropped and not merged with them.
    tapChip("accounting_manage");
    EXPECT_TRUE(namedChild<QPushButton>(form.get(), QStringLiteral("clearAll"))->isEnabled());
    // A new user starts as a cashier, so the button offers that role's defaults without a card
    // having been tapped.
    ASSERT_EQ(namedChild<QPushButton>(form.get(), QStringLiteral("applyDefaults"))->text(),
              QStringLiteral("Apply POS Cashier defaults (11 permissions)"));
    tap(namedChild<QPushButton>(form.get(), QStringLiteral("applyDefaults")));
    EXPECT_EQ(form->permissions(), User::roleDefaultPermissions(QStringLiteral("cashier")));
    EXPECT_EQ(form->permissions().size(), 11);
    // The defaults are taken as they are, without the rule for taps that adds a view key. The
    // cashier gets one Financials key without its view key, so the chip is granted and faded at
    // the same time.
    EXPECT_EQ(moduleCounter(form.get(), QStringLiteral("Financials"))->text(), QStringLiteral("1 / 9 ACTIVE"));
    EXPECT_TRUE(namedChild<QPushButton>(form.get(), QStringLiteral("chip_financials_payment_receipt"))
                    ->property("granted")
                    .toBool());
    EXPECT_TRUE(namedChild<QPushButton>(form.get(), QStringLiteral("chip_financials_payment_receipt"))
                    ->property("faded")
                    .toBool());
    EXPECT_EQ(namedChild<QLabel>(form.get(), QStringLiteral("permissionSummary"))->text(),
              QStringLiteral("11 permissions assigned"));

    tap(form->roleCard(QStringLiteral("delivery_person")));
    EXPECT_EQ(form->permissions().size(), 11); // choosing a role keeps the keys
    EXPECT_EQ(namedChild<QPushButton>(form.get(), QStringLiteral("applyDefaults"))->text(),
              QStringLiteral("Apply Delivery defaults (2 permissions)"));
    tap(namedChild<QPushButton>(form.get(), QStringLiteral("clearAll")));
    EXPECT_TRUE(form->permissions().isEmpty());
    // With nothing left to clear the button is disabled again, as it was on the empty form at the
    // start.
    EXPECT_FALSE(namedChild<QPushButton>(form.get(), QStringLiteral("clearAll"))->isEnabled());

    // An administrator has no defaults: the row goes, the grid stays.
    tap(form->roleCard(QStringLiteral("admin")));
    // The row of defaults is hidden rather than removed, so it can still be found by name, while
    // the grid below it remains visible.
    EXPECT_TRUE(namedChild<QWidget>(form.get(), QStringLiteral("roleDefaults"))->isHidden());
    EXPECT_TRUE(namedChild<QWidget>(form.get(), QStringLiteral("permissionGrid"))->isVisible());
}

// A shop has one administrator and one manager slot. A taken slot removes its card, unless the
// user being edited holds that role, because their own card must stay. The cases vary who is
// stored and who is edited, and check which cards are offered, enabled and selected.
TEST_F(UserFormTest, RoleCardsFollowTheShopsSlotsAndTheEditedRole) {
    struct Case {
        const char* what;
        // The users already in the shop, who may take its slots.
        std::vector<User> stored;
        std::optional<User> edited;
        QStringList offered;
        QString selected; // empty: none
        // The offered cards that are enabled. The administrator's form still shows the cashier and
        // delivery cards, but they cannot be chosen.
        QStringList tappable;
        // Whether the administrator notice takes the place of the permission grid.
        bool notice;
    };
    const User admin = shopUser(QStringLiteral("ADM-1"), QStringLiteral("admin"), QStringLiteral("Asha Rao"));
    const User manager = shopUser(QStringLiteral("MGR-1"), QStringLiteral("manager"));
    // Is edited but not stored, so the manager slot of that case is free and its card is offered
    // anyway.
    const User oddManager = shopUser(QStringLiteral("MGR-2"), QStringLiteral("Manager"));
    const QStringList all{"admin", "manager", "cashier", "delivery_person"};
    const std::vector<Case> cases{
        {"new user, empty shop", {}, std::nullopt, all, "cashier", all, false},
        {"new user, both slots taken",
         {admin, manager},
         std::nullopt,
         {"cashier", "delivery_person"},
         "cashier",
         {"cashier", "delivery_person"},
         false},
        {"the administrator",
         {admin, manager},
         admin,
         {"admin", "cashier", "delivery_person"},
         "admin",
         {"admin"},
         true},
        {"the manager",
         {admin, manager},
         manager,
         {"manager", "cashier", "delivery_person"},
         "manager",
         {"manager", "cashier", "delivery_person"},
         false},
        // A role with other capitals (rows keep roles in lower case, so only a record in memory holds
        // one) matches no card.
        {"a manager held as Manager",
         {admin},
         oddManager,
         {"manager", "cashier", "delivery_person"},
         "",
         {"manager", "cashier", "delivery_person"},
         false},
    };
    int shop = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case in a shop of its own.
        const QString vendorId = QStringLiteral("VC%1").arg(++shop);
        // Opens the databases of shops VC1 to VC5 in turn. In a shared shop, the administrator
        // stored for one case would take the slot in the next.
        signInAt(vendorId);
        // Taken by value, because the vendorId is changed to that of the case's shop while the
        // table of cases stays const.
        for (User u : c.stored) {
            u.vendorId = vendorId;
            store(u);
        }
        std::optional<User> edited = c.edited;
        if (edited) edited->vendorId = vendorId;
        open(edited);
        EXPECT_EQ(offeredRoles(), c.offered);
        QStringList tappable, selected;
        for (const QString& id : offeredRoles()) {
            if (form->roleCard(id)->isEnabled()) tappable << id;
            if (form->roleCard(id)->isChecked()) selected << id;
        }
        EXPECT_EQ(tappable, c.tappable);
        // An empty string stands for no selection and must become an empty list. A list holding
        // one empty string would not be equal to it.
        EXPECT_EQ(selected, c.selected.isEmpty() ? QStringList() : QStringList{c.selected});
        EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("administratorNotice")) != nullptr, c.notice);
        // The notice and the grid exclude each other, so the grid must be missing exactly where
        // the notice is expected.
        EXPECT_EQ(form->findChild<QWidget*>(QStringLiteral("permissionGrid")) == nullptr, c.notice);
    }
    // The odd capitals still find their defaults and show the role as stored.
    EXPECT_EQ(namedChild<QPushButton>(form.get(), QStringLiteral("applyDefaults"))->text(),
              QStringLiteral("Apply Manager defaults (53 permissions)"));
    EXPECT_TRUE(namedChild<QLabel>(form.get(), QStringLiteral("rolePill"))->text().endsWith(QStringLiteral("Manager")));
}

// The name, the permissions and the optional fields are changed one after another on a single
// form, and the preview and the checklist must follow without a save.
TEST_F(UserFormTest, ThePreviewAndChecklistFollowTheInput) {
    open();
    struct NameCase {
        const char* typed;
        const char* initials;
        const char* shown;
        bool nameDone;
    };
    // The initials come from the first two words, so "ram kumar singh" gives RK. Spaces around the
    // name are dropped, and when nothing is left the preview shows "?" and its placeholder.
    const NameCase names[] = {
        {"ram kumar singh", "RK", "ram kumar singh", true},
        {"  ravi  ", "R", "ravi", true},
        {"   ", "?", "Full Name", true}, // blanks count as typed, but show nothing
        {"", "?", "Full Name", false},
    };
    for (const NameCase& c : names) {
        SCOPED_TRACE(c.typed);
        form->field(QStringLiteral("Full Legal Name"))->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(namedChild<QLabel>(form.get(), QStringLiteral("avatarInitials"))->text(),
                  QString::fromLatin1(c.initials));
        EXPECT_EQ(namedChild<QLabel>(form.get(), QStringLiteral("previewName"))->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(done("Full Name"), c.nameDone);
    }

    EXPECT_EQ(namedChild<QLabel>(form.get(), QStringLiteral("permissionSummary"))->text(),
              QStringLiteral("0 permissions assigned"));
    EXPECT_FALSE(done("Permissions set"));
    tapChip("dashboard_view");
    EXPECT_EQ(namedChild<QLabel>(form.get(), QStringLiteral("permissionSummary"))->text(),
              QStringLiteral("1 permission assigned"));
    EXPECT_TRUE(done("Permissions set"));
    // The second tap takes the key away again, so the twelve taps that follow start from an empty
    // list.
    tapChip("dashboard_view");
    // 5 inventory, 3 customer and 4 supplier keys make 12. Each group begins with its view key, so
    // the taps after it add just themselves and the sum stays exact.
    for (const char* key :
         {"inventory_view", "inventory_search", "inventory_add", "inventory_edit", "inventory_delete", "customer_view",
          "customer_create", "customer_edit", "supplier_view", "supplier_create", "supplier_edit", "supplier_delete"})
        tapChip(key);
    EXPECT_EQ(namedChild<QLabel>(form.get(), QStringLiteral("permissionSummary"))->text(),
              QStringLiteral("12 permissions assigned"));
    // The list is emptied first, so the texts that follow come from the administrator role and not
    // from keys still granted.
    tap(namedChild<QPushButton>(form.get(), QStringLiteral("clearAll")));
    tap(form->roleCard(QStringLiteral("admin")));
    EXPECT_EQ(namedChild<QLabel>(form.get(), QStringLiteral("permissionSummary"))->text(),
              QStringLiteral("All permissions"));
    EXPECT_TRUE(done("Permissions set"));

    struct OptionalCase {
        const char* check;
        const char* field;
    };
    // Contact details appears twice because either the number or the e-mail is enough to tick it.
    // A single "x" will do, so the checklist asks for some text and not for a valid value.
    // Clearing the field afterwards keeps the cases apart.
    for (const OptionalCase& c :
         {OptionalCase{"Contact details", "Contact Number"}, OptionalCase{"Contact details", "Email Address"},
          OptionalCase{"Address", "Location / Street"}, OptionalCase{"Bank & salary info", "Account Number"},
          OptionalCase{"Password", "Account Password"}}) {
        SCOPED_TRACE(c.field);
        EXPECT_FALSE(done(c.check));
        form->field(QString::fromLatin1(c.field))->setText(QStringLiteral("x"));
        EXPECT_TRUE(done(c.check));
        form->field(QString::fromLatin1(c.field))->clear();
    }
    EXPECT_TRUE(done("Role assigned"));
}

TEST_F(UserFormTest, EditModeNamesTheStoredUserAndAsksNoPassword) {
    User cashier = shopUser(QStringLiteral("CSH-1"), QStringLiteral("cashier"), QStringLiteral("Meena Iyer"));
    cashier.pincode = QStringLiteral("560041");
    cashier.permissions = {QStringLiteral("sales_view")};
    store(cashier);
    open(cashier);
    EXPECT_EQ(namedChild<QLabel>(form.get(), QStringLiteral("formTitle"))->text(),
              QStringLiteral("MODIFY ACCESS PERMISSIONS"));
    // The badge is built from the stored name and not from the field: after "Lakshmi" is typed it
    // still shows MEENA, the first word of the stored name in capitals.
    form->field(QStringLiteral("Full Legal Name"))->setText(QStringLiteral("Lakshmi"));
    EXPECT_EQ(namedChild<QLabel>(form.get(), QStringLiteral("formBadge"))->text(), QStringLiteral("EDITING: MEENA"));
    EXPECT_EQ(form->field(QStringLiteral("Account Password")), nullptr);
    EXPECT_EQ(checkItem(form.get(), QStringLiteral("Password")), nullptr);
    EXPECT_EQ(form->field(QStringLiteral("Pincode"))->text(), QStringLiteral("560041"));
    EXPECT_EQ(form->permissions(), QStringList{QStringLiteral("sales_view")});
    // Gives events queued while the form was being filled a turn, before the list of look-ups is
    // read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(pincodes.asked().isEmpty()); // the stored pincode is not looked up
}

TEST_F(UserFormTest, TheLayoutFollowsTheWindowWidth) {
    struct Case {
        int width;
        bool sidebar;
        bool keyChips;
    };
    // The sidebar goes somewhere between 1100 and 1000, and the key chips in the header between
    // 1000 and 800. The cases fix those ranges and not the exact limits.
    for (const Case& c :
         {Case{1280, true, true}, Case{1100, true, true}, Case{1000, false, true}, Case{800, false, false}}) {
        SCOPED_TRACE(c.width);
        // Builds a new form for each width, so a case does not depend on the layout the one before
        // it left behind.
        open(std::nullopt, c.width);
        EXPECT_EQ(namedChild<QWidget>(form.get(), QStringLiteral("formSidebar"))->isVisible(), c.sidebar);
        EXPECT_EQ(namedChild<QWidget>(form.get(), QStringLiteral("headerKeyChips"))->isVisible(), c.keyChips);
    }
}

TEST_F(UserFormTest, OneSixDigitPincodeIsLookedUpAtATime) {
    open();
    QLineEdit* pincode = form->field(QStringLiteral("Pincode"));
    EXPECT_EQ(pincode->maxLength(), 6);
    // Typed beforehand to show that the answer of the look-up replaces what the user has entered
    // in the field.
    form->field(QStringLiteral("District"))->setText(QStringLiteral("Typed District"));
    // The first has five digits, and the second has six characters of which one is a letter.
    // Length alone must therefore not start a look-up.
    for (const char* typed : {"56004", "56004a"}) pincode->setText(QString::fromLatin1(typed));
    QCoreApplication::processEvents();
    EXPECT_TRUE(pincodes.asked().isEmpty());
    pincode->setText(QStringLiteral("560041"));
    // Once the request is recorded the look-up is being held, so the loading state checked next
    // cannot end before release() is called.
    ASSERT_TRUE(processEventsUntil([&] { return !pincodes.asked().isEmpty(); }));
    EXPECT_TRUE(form->isPincodeLoading());
    pincode->setText(QStringLiteral("560001")); // while the first runs: not looked up
    pincodes.release();
    ASSERT_TRUE(processEventsUntil([&] { return !form->isPincodeLoading(); }));
    // The second pincode was skipped and not queued: after loading has ended, 560041 is still the
    // one request, and its answer fills the district and the state.
    EXPECT_EQ(pincodes.asked(), QStringList{QStringLiteral("560041")});
    EXPECT_EQ(form->field(QStringLiteral("District"))->text(), QStringLiteral("Bengaluru Urban"));
    EXPECT_EQ(form->field(QStringLiteral("State"))->text(), QStringLiteral("Karnataka"));
}

TEST_F(UserFormTest, ASaveWithAnEmptyRequiredFieldShowsItAndGoesNoFurther) {
    open();
    EXPECT_FALSE(requiredMark(form.get(), QStringLiteral("Full Legal Name"))->isVisible());
    // Leaves the name as the one required field without text, so the two messages can be told
    // apart below.
    form->field(QStringLiteral("Account Password"))->setText(QStringLiteral("secret1"));
    // The save is started from another section than the one with the empty field, so the form has
    // to lead the user back to it.
    form->showSection(UserFormScreen::personalProfile);
    form->field(QStringLiteral("Email Address"))->setText(QStringLiteral("ravi@shop.test"));
    form->save();
    EXPECT_EQ(form->section(), int(UserFormScreen::accessControl));
    EXPECT_TRUE(requiredMark(form.get(), QStringLiteral("Full Legal Name"))->isVisible());
    EXPECT_FALSE(requiredMark(form.get(), QStringLiteral("Account Password"))->isVisible());
    // Neither the form nor its button has become busy, so the check ended the attempt before any
    // saving began.
    EXPECT_FALSE(form->isSaving());
    EXPECT_FALSE(namedChild<BusyButton>(form.get(), QStringLiteral("authorizeAndSave"))->isBusy());
    // The message stays until the next attempt, whatever is typed meanwhile.
    form->field(QStringLiteral("Full Legal Name"))->setText(QStringLiteral("Ravi"));
    EXPECT_TRUE(requiredMark(form.get(), QStringLiteral("Full Legal Name"))->isVisible());
    // The e-mail was typed in the section that was left, and it must survive both the refused save
    // and the change of section.
    EXPECT_EQ(form->field(QStringLiteral("Email Address"))->text(), QStringLiteral("ravi@shop.test"));
    // The callback after a save has not run.
    EXPECT_EQ(saved, 0);
}

} // namespace
