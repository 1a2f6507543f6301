// The shop's users over the stand-in cloud with the demo shop, its administrator signed in through
// the session: who may see the list, the cards and their actions, blocking and removing users, and
// the user form as the list pushes it (creating, a refused save, the keys).

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "database/app_database.h"
#include "database/daos/user_dao.h"
#include "database/mappers/user_mapper.h"
#include "providers/auth_notifier.h"
#include "providers/navigation_provider.h"
#include "providers/session_services.h"
#include "screens/home/home_screen.h"
#include "screens/settings/settings_screen.h"
#include "screens/users/user_form_screen.h"
#include "screens/users/users_screen.h"
#include "widgets/paged_list_view.h"
#include "services/session/database_service.h"
#include "services/session/staff_link.h"
#include "support/home_fakes.h"
#include "support/log_capture.h"
#include "support/named_child.h"
#include "support/sign_in_fixture.h"
#include "widgets/busy_button.h"
#include "widgets/confirmation_dialog.h"
#include "app/halvane_app.h"
#include "widgets/snack_bar.h"

namespace {

// Takes the place of the session's staff link and keeps the arguments of each call as one list, in
// the order user id, name, phone, designation. Tests compare these lists directly, so a changed
// order here changes what they expect. A mutex guards the record because a call may arrive on a
// worker thread while the test reads.
class RecordingStaffLink : public StaffLink {
public:
    void createOrLinkStaffForUser(const QString& userId, const QString& name, const QString& phone,
                                  const QString& designation) override {
        QMutexLocker lock(&m_mutex);
        m_calls << QStringList{userId, name, phone, designation};
    }
    // Returns a copy made under the lock, so a caller can go on using the list while further calls
    // are recorded.
    QList<QStringList> calls() const {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

private:
    // Mutable so that the const calls() can still lock it.
    mutable QMutex m_mutex;
    QList<QStringList> m_calls;
};

// Signs the demo administrator in, puts a cashier into the local database and then leaves it to
// each test to open the window with openApp() or openUsers(). The helpers find the screens through
// the router on every call rather than keeping pointers, because screens come and go as the tests
// navigate.
class UsersScreenTest : public SignInTest {
protected:
    void SetUp() override {
        SignInTest::SetUp();
        // The recorders go in before the sign-in and before any window exists, so the home screen
        // finds them when it is opened.
        context().home().setSync(&sync);
        context().home().setChat(&chat);
        context().home().setTaxonomyCheck(&taxonomy);
        context().home().setAdminStartupJobs(&adminJobs);
        context().session().setStaffLink(&staff);
        const LoginResult result = onWorker([&] { return context().auth().login(demo.userId, demo.password); });
        ASSERT_TRUE(result.success) << result.message.toStdString();
        // The login's result and the signed-in state are checked apart: the login runs through a
        // worker, and the state is waited for here instead of being assumed once the call has
        // returned.
        ASSERT_TRUE(waitUntil([&] { return context().authState().isSignedIn(); }));
        // The demo cashier, as this terminal's copy of the shop's users holds it.
        User cashier(QDateTime::currentDateTime());
        // The email is left unset on purpose for the edit test, which later finds an empty text in
        // its place after a save.
        cashier.userId = demo.cashierId;
        cashier.vendorId = demo.vendorId;
        cashier.role = QStringLiteral("cashier");
        cashier.fullName = QStringLiteral("Demo Cashier");
        cashier.phone = QStringLiteral("9876500001");
        storeLocally(cashier);
    }

    // The order matters: running jobs finish first, then the window goes while the context it was
    // run with is still there, then the objects waiting for deletion are destroyed. The second
    // wait covers jobs started during that destruction. The session's pointer to the staff
    // recorder is cleared before the base fixture takes its own parts down.
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        app.reset();
        // Objects given to deleteLater() normally wait for an event loop to pick them up, so their
        // deletion is forced here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThreadPool::globalInstance()->waitForDone();
        if (terminal) context().session().setStaffLink(nullptr);
        SignInTest::TearDown();
    }

    // Writes straight into the local database and sends nothing to the cloud, so a test can set up
    // a user that this terminal knows about without adding to the recorded requests. A row with
    // the same key is replaced.
    void storeLocally(const User& user) {
        onWorker([&] { context().database().db()->userDao().upsertUser(UserMapper::toCompanion(user)); });
    }
    // Reads the local row past the list, so it also gives a user the list no longer shows: the
    // removal test reads isDeleted from a row whose card is gone. Without a row the result is
    // empty, and dereferencing it is only valid where the row is known to exist.
    std::optional<User> stored(const QString& userId) {
        return onWorker([&]() -> std::optional<User> {
            const auto row = context().database().db()->userDao().getUserById(userId);
            if (!row) return std::nullopt;
            return UserRowMapper::toModel(*row);
        });
    }

    // The application's window on the home screen, its start-up done.
    void openApp(int width = 1280) {
        app = std::make_unique<HalvaneApp>();
        app->run(context());
        app->resize(width, 800);
        app->show();
        app->activateWindow();
        // The window has to be active, since pressOnFocus() sends its keys to the application's
        // focus widget.
        ASSERT_TRUE(QTest::qWaitForWindowActive(app.get()));
        // The home screen is ready once it follows the sync. The cast gives null while another
        // screen is on top, so the wait simply goes on until the home screen appears.
        ASSERT_TRUE(waitUntil([&] {
            auto* home = qobject_cast<HomeScreen*>(appRouter().currentScreen());
            return home && home->followsSync();
        }));
        context().home().waitForJobs();
    }
    // "/users" on top of the home screen, its list loaded.
    void openUsers(int width = 1280) {
        openApp(width);
        appRouter().push(QStringLiteral("/users"));
        ASSERT_NE(users(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return !users()->isLoading(); }));
    }
    AppRouter& appRouter() { return *app->router(); }
    // Null whenever another screen is on top, for example while the user form covers the list.
    // formClosed() and the waits build on that, so what a test needs from the list has to be read
    // before the form opens.
    UsersScreen* users() { return qobject_cast<UsersScreen*>(appRouter().currentScreen()); }
    UserFormScreen* form() { return qobject_cast<UserFormScreen*>(appRouter().currentScreen()); }

    // The action of that name on `userId`'s card (empty: the card has none).
    QVariantMap action(const QString& userId, const char* name) {
        return users()->cardAction(userId, QString::fromLatin1(name));
    }
    QString tagOf(const QString& userId, const char* name) { return users()->tagText(userId, QString::fromLatin1(name)); }
    // Clicks where the card's action of that name is drawn.
    void click(const QString& userId, const char* name) {
        // The cards take their width once the list has its own.
        QCoreApplication::processEvents();
        // The layout is normally done later, so it is forced here; otherwise the rectangle asked
        // for next could belong to the old card width.
        namedChild<PagedListView>(users(), QStringLiteral("userGrid"))->doItemsLayout();
        // The rectangle is in the coordinates of the grid's viewport, which is why the click goes
        // to the viewport and not to the screen. The actions are drawn and are no widgets of their
        // own, so there is no button to click.
        const QRect where = users()->actionRect(userId, QString::fromLatin1(name));
        ASSERT_TRUE(where.isValid()) << name;
        QTest::mouseClick(namedChild<PagedListView>(users(), QStringLiteral("userGrid"))->viewport(), Qt::LeftButton,
                          {}, where.center());
    }
    // Clicks the action and waits for the reload the change ends with.
    void clickAndReload(const QString& userId, const char* name) {
        click(userId, name);
        // The list is checked for null first because the current screen is looked up anew on each
        // poll. The wait ends as soon as the screen is not busy, so it covers the work that the
        // click has marked as busy.
        ASSERT_TRUE(waitUntil([&] { return users() && !users()->isBusy(); }));
    }
    // Waits for a visible snack bar and gives its text. If none turns up before the wait ends, the
    // result is an empty string, so the caller's comparison fails with a readable difference
    // instead of a crash.
    QString snackText() {
        SnackBar* bar = nullptr;
        waitUntil([&] { return (bar = SnackBar::current(app.get())) != nullptr && bar->isVisible(); });
        return bar ? bar->text() : QString();
    }
    // Has to be called before the click that opens the dialog: if the dialog runs its own event
    // loop, the click does not return until it is answered, and the timer keeps firing inside that
    // loop. Any other modal window is passed over and the polling goes on.
    void answerNextDialog(bool confirm) {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, confirm] {
            auto* dialog = qobject_cast<ConfirmationDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // Stopped before the click, so that a tick during the click cannot press a button a
            // second time. The timer has no parent and deletes itself once it has answered.
            poll->stop();
            poll->deleteLater();
            QTest::mouseClick(confirm ? dialog->confirmButton() : dialog->cancelButton(), Qt::LeftButton);
        });
        poll->start(10);
    }

    // Compares the whole path, not its beginning: "users" finds the requests that create a user
    // but not those to "users/" followed by an id. The result keeps the order in which the server
    // recorded them.
    QList<CloudStandinServer::RecordedRequest> requestsTo(const QByteArray& method, const QString& authPath) const {
        QList<CloudStandinServer::RecordedRequest> found;
        for (const auto& r : server.requests())
            if (r.method == method && r.path == QStringLiteral("/api/v1/auth/") + authPath) found << r;
        return found;
    }

    // Opens the form for a new user and waits for its check of the shop's slots.
    void openNewUserForm() {
        QTest::mouseClick(namedChild<QPushButton>(users(), QStringLiteral("addUser")), Qt::LeftButton);
        ASSERT_NE(form(), nullptr);
        // The check has to be over before a test goes on, because tests clear the recorded
        // requests or change the stored users right afterwards and would otherwise race with it.
        ASSERT_TRUE(waitUntil([&] { return form()->slotsChecked(); }));
    }
    // Finds the field by its label and types into it, turning to the form's other section when the
    // field is not visible. From section 0 it goes to 1, and from anything else to 0, which is
    // enough for two sections; a third would need a real lookup.
    void typeInto(const QString& label, const QString& text) {
        QLineEdit* field = form()->field(label);
        ASSERT_NE(field, nullptr) << label.toStdString();
        if (!field->isVisible()) form()->showSection(form()->section() == 0 ? 1 : 0);
        // Qualified because this method hides the base fixture's method of the same name.
        SignInTest::typeInto(field, text);
    }
    // Sends the key to the widget that has the focus, as a keyboard would, so shortcuts are tried
    // from inside the field being typed in. Without a focus widget the window itself gets the key.
    void pressOnFocus(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : app.get();
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    // Says only that the list is on top again, not why: a successful save and Escape both end this
    // way, so tests check the outcome separately.
    bool formClosed() { return users() != nullptr; }

    // Declared before the recorders because members are built in the order of declaration and each
    // recorder is given a reference to this log.
    CallLog log;
    RecordingHomeSync sync{log};
    RecordingChat chat{log};
    RecordingTaxonomy taxonomy{log};
    RecordingAdminJobs adminJobs{log};
    RecordingStaffLink staff;
    std::unique_ptr<HalvaneApp> app;
};

TEST(UsersScreenAlone, OnlyTheActiveAdministratorSeesTheUsers) {
    TestAppContext ctx;
    User blockedAdmin = testUser(QStringLiteral("V1"), QStringLiteral("admin"));
    blockedAdmin.isBlocked = true;
    User inactiveAdmin = testUser(QStringLiteral("V1"), QStringLiteral("admin"));
    inactiveAdmin.isActive = false;
    struct Case {
        const char* who;
        std::optional<User> user;
        bool denied;
    };
    // The blocked and the deactivated user both have the admin role, so these two cases show that
    // the role alone does not open the page.
    const Case cases[] = {
        {"a manager", testUser(QStringLiteral("V1"), QStringLiteral("manager")), true},
        {"a cashier", testUser(QStringLiteral("V1"), QStringLiteral("cashier")), true},
        {"a delivery person", testUser(QStringLiteral("V1"), QStringLiteral("delivery_person")), true},
        {"a blocked administrator", blockedAdmin, true},
        {"a deactivated administrator", inactiveAdmin, true},
        {"nobody", std::nullopt, true},
        {"the administrator", testUser(QStringLiteral("V1"), QStringLiteral("admin")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        // Set before the screen is built, and each case builds a new screen, so no case depends on
        // a screen noticing a change of user.
        ctx->auth().setCurrentUser(c.user);
        UsersScreen screen(*ctx);
        screen.show();
        EXPECT_EQ(screen.isDenied(), c.denied);
        auto* title = screen.findChild<QLabel*>(QStringLiteral("deniedTitle"));
        auto* text = screen.findChild<QLabel*>(QStringLiteral("deniedText"));
        // Both labels have to exist even for the administrator; there they are merely hidden. That
        // is why the texts are compared in all cases and only the visibility follows the expected
        // answer.
        ASSERT_TRUE(title && text);
        EXPECT_EQ(title->isVisible(), c.denied);
        EXPECT_EQ(title->text(), QStringLiteral("Access Denied"));
        EXPECT_EQ(text->text(), QStringLiteral("Only the Shop Administrator can manage users and permissions."));
        // The denied page has no other control.
        if (c.denied) {
            EXPECT_EQ(screen.findChild<QPushButton*>(QStringLiteral("addUser")), nullptr);
        }
    }
}

TEST(UsersScreenAlone, AFailedLoadSaysWhyAndRetries) {
    TestAppContext ctx;
    ctx->auth().setCurrentUser(testUser());
    UsersScreen screen(*ctx); // no database is open yet
    screen.show();
    ASSERT_TRUE(processEventsUntil([&] { return !screen.isLoading(); }));
    auto* error = screen.findChild<QLabel*>(QStringLiteral("loadError"));
    auto* retry = screen.findChild<QPushButton*>(QStringLiteral("retryButton"));
    ASSERT_TRUE(error && retry);
    EXPECT_TRUE(retry->isVisible());
    EXPECT_EQ(error->text(),
              QStringLiteral("DatabaseService: Database not initialized. Call initialize(vendorId) first."));

    // The database is opened only after the first load has failed, so the same screen gets a
    // different result from the same load when retry is clicked.
    onWorker([&] { ctx->database().initialize(QStringLiteral("V1")); });
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !screen.isLoading(); }));
    EXPECT_FALSE(retry->isVisible());
    // The new database has no users for this shop, so a successful load ends on the notice for an
    // empty list and not on cards.
    EXPECT_TRUE(screen.findChild<QWidget*>(QStringLiteral("noUsers"))->isVisible());
    // Lets the pool finish before the screen and the context go out of scope at the end of the
    // test.
    QThreadPool::globalInstance()->waitForDone();
}

TEST_F(UsersScreenTest, SettingsAccessControlOpensTheList) {
    openApp();
    appRouter().push(QStringLiteral("/settings"));
    auto* settings = qobject_cast<SettingsScreen*>(appRouter().currentScreen());
    ASSERT_NE(settings, nullptr);
    QTest::mouseClick(settings->card(QStringLiteral("Access Control")), Qt::LeftButton);
    ASSERT_NE(users(), nullptr);
    EXPECT_FALSE(users()->isDenied());
    ASSERT_TRUE(waitUntil([&] { return !users()->isLoading(); }));
    QStringList ids;
    for (const User& u : users()->users()) ids << u.userId;
    // Sorted so that the order of the cards plays no part; the expected list relies on the
    // administrator's id sorting before the cashier's.
    ids.sort();
    EXPECT_EQ(ids, (QStringList{demo.userId, demo.cashierId}));
}

TEST_F(UsersScreenTest, CardsCarryTheActionsOfTheirRoleInColumnsByWidth) {
    openUsers();
    // The administrator's own card offers editing but neither blocking nor removal, while the
    // cashier's card has all three.
    EXPECT_TRUE(action(demo.userId, "blockButton").isEmpty());
    EXPECT_FALSE(action(demo.userId, "editButton").isEmpty());
    EXPECT_TRUE(action(demo.userId, "deleteButton").isEmpty());
    for (const char* name : {"blockButton", "editButton", "deleteButton"})
        EXPECT_FALSE(action(demo.cashierId, name).isEmpty()) << name;
    EXPECT_EQ(action(demo.cashierId, "blockButton").value(QStringLiteral("tip")), QStringLiteral("Block User"));
    EXPECT_EQ(tagOf(demo.cashierId, "roleTag"), QStringLiteral("CASHIER"));
    EXPECT_EQ(tagOf(demo.cashierId, "permissionTag"), QStringLiteral("0 PERMISSIONS"));
    EXPECT_EQ(tagOf(demo.cashierId, "statusTag"), QStringLiteral("ACTIVE"));
    QCoreApplication::processEvents();
    // This click does not go through click(), so it needs the same forced layout before the
    // rectangle of the login id is read.
    namedChild<PagedListView>(users(), QStringLiteral("userGrid"))->doItemsLayout();
    QTest::mouseClick(namedChild<PagedListView>(users(), QStringLiteral("userGrid"))->viewport(), Qt::LeftButton, {},
                      users()->loginRect(demo.cashierId).center());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), demo.cashierId);
    EXPECT_EQ(snackText(), QStringLiteral("Login ID ") + demo.cashierId + QStringLiteral(" copied"));

    struct Case {
        int width;
        int columns;
        bool howItWorks;
    };
    // The widths sit around the steps: 1099 still gives two columns and 1100 gives three, while
    // 800 gives one column and hides the button that 900 shows.
    for (const Case& c : {Case{800, 1, false}, Case{900, 2, true}, Case{1099, 2, true}, Case{1100, 3, true}}) {
        SCOPED_TRACE(c.width);
        app->resize(c.width, 800);
        ASSERT_TRUE(waitUntil([&] { return app->width() == c.width; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(users()->columnCount(), c.columns);
        EXPECT_EQ(namedChild<QPushButton>(users(), QStringLiteral("howItWorks"))->isVisible(), c.howItWorks);
    }
}

TEST_F(UsersScreenTest, TheArrowsMoveThroughTheCardsAndEnterOpensTheHighlightedOnesForm) {
    openUsers();
    PagedListView* view = namedChild<PagedListView>(users(), QStringLiteral("userGrid"));
    // Two cards are needed, or the Down key would have no second row to move to.
    ASSERT_EQ(users()->users().size(), 2);
    view->setFocus();
    // Nothing but the focus was given so far, so the highlight is expected to start on the first
    // card without a key press.
    EXPECT_EQ(view->currentRow(), 0);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->currentRow(), 1);
    // Read before Return is pressed, because users() is null as soon as the form is on top.
    const QString second = users()->users()[1].fullName;
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_NE(form(), nullptr);
    EXPECT_TRUE(form()->isEditing());
    ASSERT_NE(form()->field(QStringLiteral("Full Legal Name")), nullptr);
    EXPECT_EQ(form()->field(QStringLiteral("Full Legal Name"))->text(), second);
}

TEST_F(UsersScreenTest, HowItWorksClosesTheListOnTheGuide) {
    openUsers();
    // Makes sure the index is not already the expected one, so that the check after the click
    // proves a change.
    ASSERT_NE(context().navigationIndex().value(), 7);
    QTest::mouseClick(namedChild<QPushButton>(users(), QStringLiteral("howItWorks")), Qt::LeftButton);
    EXPECT_EQ(context().navigationIndex().value(), 7);
    EXPECT_NE(qobject_cast<HomeScreen*>(appRouter().currentScreen()), nullptr);
}

TEST_F(UsersScreenTest, ABlockIsStoredAndARefusalShowsItsReason) {
    openUsers();
    CloudStandinServer::Override refuse;
    refuse.status = 403;
    refuse.body = R"({"message":"Forbidden"})";
    // The refusal answers one request only, so the second click on the same button reaches the
    // server's normal handling.
    refuse.times = 1;
    server.setOverride("PUT", QStringLiteral("/api/v1/auth/users/") + demo.cashierId, refuse);
    clickAndReload(demo.cashierId, "blockButton");
    // The text shown is the application's own wording for the refusal, not the "Forbidden" from
    // the response body.
    EXPECT_EQ(snackText(), QStringLiteral("You do not have permission to perform this action."));
    EXPECT_EQ(tagOf(demo.cashierId, "statusTag"), QStringLiteral("ACTIVE"));
    EXPECT_FALSE(stored(demo.cashierId)->isBlocked);

    // Drops the refused request, so the count below covers the second attempt alone.
    server.clearRequests();
    clickAndReload(demo.cashierId, "blockButton");
    const auto puts = requestsTo("PUT", QStringLiteral("users/") + demo.cashierId);
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(puts[0].body).object().value(QStringLiteral("isBlocked")), QJsonValue(true));
    EXPECT_EQ(tagOf(demo.cashierId, "statusTag"), QStringLiteral("BLOCKED"));
    EXPECT_EQ(action(demo.cashierId, "blockButton").value(QStringLiteral("tip")), QStringLiteral("Unblock User"));
    // The block has to arrive in three places: on the card, in the local database and in the
    // cloud's copy.
    EXPECT_TRUE(stored(demo.cashierId)->isBlocked);
    EXPECT_TRUE(server.user(demo.cashierId)->isBlocked);

    // The same action now lifts the block, since the button works as a toggle.
    clickAndReload(demo.cashierId, "blockButton");
    EXPECT_EQ(tagOf(demo.cashierId, "statusTag"), QStringLiteral("ACTIVE"));
    EXPECT_FALSE(stored(demo.cashierId)->isBlocked);
}

TEST_F(UsersScreenTest, ARemovalIsAskedFirstAndSoftDeletes) {
    openUsers();
    server.clearRequests();
    answerNextDialog(false);
    // A plain click, because a cancelled removal starts no change and so there is no reload to
    // wait for.
    click(demo.cashierId, "deleteButton");
    QCoreApplication::processEvents();
    EXPECT_TRUE(requestsTo("DELETE", QStringLiteral("users/") + demo.cashierId).isEmpty());
    EXPECT_GE(users()->cardIndex(demo.cashierId), 0);

    answerNextDialog(true);
    clickAndReload(demo.cashierId, "deleteButton");
    EXPECT_EQ(requestsTo("DELETE", QStringLiteral("users/") + demo.cashierId).size(), 1);
    // The local row stays and is only marked as deleted, while the list drops the card and goes
    // from two users to one.
    EXPECT_TRUE(stored(demo.cashierId)->isDeleted);
    EXPECT_EQ(users()->cardIndex(demo.cashierId), -1);
    EXPECT_EQ(users()->users().size(), 1);
}

TEST_F(UsersScreenTest, ANewCashierIsCreatedOnceWithItsTextsAsTyped) {
    LogCapture logs;
    openUsers();
    openNewUserForm();
    server.clearRequests();
    typeInto(QStringLiteral("Full Legal Name"), QStringLiteral("Ravi"));
    typeInto(QStringLiteral("Account Password"), QStringLiteral("secret1"));
    pressOnFocus(Qt::Key_S, Qt::ControlModifier);
    // The second save comes straight after the first, while the form may still be busy with it.
    // The single POST expected below shows that it created no second user.
    pressOnFocus(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return formClosed(); }));
    EXPECT_EQ(snackText(), QStringLiteral("User \"Ravi\" provisioned successfully"));

    const auto posts = requestsTo("POST", QStringLiteral("users"));
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(posts[0].body).object();
    // The role is sent in capitals, yet the local row checked further down holds it in lower case.
    EXPECT_EQ(body.value(QStringLiteral("role")), QJsonValue(QStringLiteral("CASHIER")));
    EXPECT_EQ(body.value(QStringLiteral("permissions")), QJsonValue(QJsonArray()));
    EXPECT_EQ(body.value(QStringLiteral("passwordHash")), QJsonValue(QStringLiteral("secret1")));
    EXPECT_EQ(body.value(QStringLiteral("fullName")), QJsonValue(QStringLiteral("Ravi")));
    // Fields left untouched are sent as empty texts. A key missing from the body would give an
    // undefined value here, which is not equal to an empty string.
    for (const char* key : {"phone", "email", "pincode", "accountNo"})
        EXPECT_EQ(body.value(QString::fromLatin1(key)), QJsonValue(QString())) << key;

    // Three users are the administrator, the stored cashier and the new one. Waiting for the count
    // as well as the loading flag avoids reading the list before its reload has begun.
    ASSERT_TRUE(waitUntil([&] { return !users()->isLoading() && users()->users().size() == 3; }));
    QString newId;
    // The test does not choose the new user's id, so it is looked up by the name that was typed.
    for (const User& u : users()->users())
        if (u.fullName == QLatin1String("Ravi")) newId = u.userId;
    ASSERT_FALSE(newId.isEmpty());
    EXPECT_GE(users()->cardIndex(newId), 0);
    const auto created = stored(newId);
    EXPECT_EQ(created->role, QStringLiteral("cashier"));
    EXPECT_NE(created->passwordHash, QStringLiteral("secret1"));
    // The staff link may be called from a pool thread after the form has closed, so the pool is
    // drained before the record is read.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(staff.calls(),
              (QList<QStringList>{{newId, QStringLiteral("Ravi"), QString(), QStringLiteral("POS Cashier")}}));
}

TEST_F(UsersScreenTest, EachNewStaffRoleIsLinkedWithItsDesignation) {
    openUsers();
    // With the administrator's row gone from this terminal's copy of the users, the slot is free
    // here; the cloud is told to accept one more administrator.
    onWorker([&] { context().database().db()->userDao().softDeleteUser(demo.userId, demo.vendorId); });
    CloudStandinServer::Override accept;
    accept.status = 201;
    accept.body = R"({"userId":"ADM-0099"})";
    // Used up by the first case, the administrator; the manager and the delivery person after it
    // get the server's normal answer. The order of the cases therefore matters.
    accept.times = 1;
    server.setOverride("POST", QStringLiteral("/api/v1/auth/users"), accept);

    struct Case {
        const char* role;
        const char* name;
        // Empty means that no staff link is expected for the role.
        std::optional<QString> designation;
    };
    const Case cases[] = {
        {"admin", "Second Owner", std::nullopt},
        {"manager", "Mohan Das", QStringLiteral("Shop Manager")},
        {"delivery_person", "Sanjay Rider", QStringLiteral("Delivery")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        // The recorder is shared by all the cases, so each one compares against the count it
        // started with.
        const int before = int(staff.calls().size());
        openNewUserForm();
        QPushButton* card = form()->roleCard(QString::fromLatin1(c.role));
        ASSERT_NE(card, nullptr);
        QTest::mouseClick(card, Qt::LeftButton);
        typeInto(QStringLiteral("Full Legal Name"), QString::fromLatin1(c.name));
        typeInto(QStringLiteral("Account Password"), QStringLiteral("pass1234"));
        typeInto(QStringLiteral("Contact Number"), QStringLiteral("9000000001"));
        form()->save();
        ASSERT_TRUE(waitUntil([&] { return formClosed(); }));
        ASSERT_TRUE(waitUntil([&] { return !users()->isLoading(); }));
        QThreadPool::globalInstance()->waitForDone();
        const auto calls = staff.calls();
        if (!c.designation) {
            EXPECT_EQ(calls.size(), before);
            continue;
        }
        ASSERT_EQ(calls.size(), before + 1);
        // The first entry, the user id, is left out because the test does not know it in advance;
        // name, phone and designation remain.
        EXPECT_EQ(calls.last().mid(1),
                  (QStringList{QString::fromLatin1(c.name), QStringLiteral("9000000001"), *c.designation}));
    }
}

TEST_F(UsersScreenTest, ASecondManagerIsRefusedAndEverythingTypedStays) {
    openUsers();
    openNewUserForm();
    ASSERT_NE(form()->roleCard(QStringLiteral("manager")), nullptr);
    // Stored after the form has finished its check, so the form still offers the manager role and
    // the refusal has to come from the save itself.
    User manager(QDateTime::currentDateTime());
    manager.userId = QStringLiteral("MGR-0001");
    manager.vendorId = demo.vendorId;
    manager.role = QStringLiteral("manager");
    manager.fullName = QStringLiteral("Existing Manager");
    storeLocally(manager);
    server.clearRequests();

    QTest::mouseClick(form()->roleCard(QStringLiteral("manager")), Qt::LeftButton);
    typeInto(QStringLiteral("Full Legal Name"), QStringLiteral("Mohan Das"));
    typeInto(QStringLiteral("Account Password"), QStringLiteral("pass1234"));
    typeInto(QStringLiteral("IFSC Code"), QStringLiteral("SBIN0001234"));
    form()->save();
    EXPECT_EQ(snackText(), QStringLiteral("Failed to save user: Only one manager is allowed per shop."));
    ASSERT_NE(form(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !form()->isSaving(); }));
    EXPECT_TRUE(namedChild<BusyButton>(form(), QStringLiteral("authorizeAndSave"))->isEnabled());
    EXPECT_EQ(namedChild<BusyButton>(form(), QStringLiteral("authorizeAndSave"))->shownText(),
              QStringLiteral("AUTHORIZE & SAVE"));
    EXPECT_EQ(form()->field(QStringLiteral("Full Legal Name"))->text(), QStringLiteral("Mohan Das"));
    EXPECT_EQ(form()->field(QStringLiteral("Account Password"))->text(), QStringLiteral("pass1234"));
    EXPECT_EQ(form()->field(QStringLiteral("IFSC Code"))->text(), QStringLiteral("SBIN0001234"));
    EXPECT_EQ(form()->role(), QStringLiteral("manager"));
    // The refusal comes before anything is sent, so the cloud sees no attempt to create the user.
    EXPECT_TRUE(requestsTo("POST", QStringLiteral("users")).isEmpty());
}

TEST_F(UsersScreenTest, AnEditSavesACopyAndARefusedOneChangesNothing) {
    openUsers();
    click(demo.cashierId, "editButton");
    ASSERT_NE(form(), nullptr);
    typeInto(QStringLiteral("Full Legal Name"), QStringLiteral("Demo Cashier Two"));
    QTest::mouseClick(namedChild<QPushButton>(form(), QStringLiteral("chip_sales_add_invoice")), Qt::LeftButton);

    CloudStandinServer::Override refuse;
    refuse.status = 403;
    refuse.body = R"({"message":"Forbidden"})";
    refuse.times = 1;
    server.setOverride("PUT", QStringLiteral("/api/v1/auth/users/") + demo.cashierId, refuse);
    form()->save();
    EXPECT_EQ(snackText(), QStringLiteral("Failed to save user: You do not have permission to perform this action."));
    ASSERT_TRUE(waitUntil([&] { return !form()->isSaving(); }));
    // Leaves the form without saving, to look at the list's own records after the refusal.
    appRouter().maybePop();
    ASSERT_NE(users(), nullptr);
    // The list's record was never touched by the failed save.
    for (const User& u : users()->users())
        if (u.userId == demo.cashierId) {
            EXPECT_EQ(u.fullName, QStringLiteral("Demo Cashier"));
            EXPECT_TRUE(u.permissions.isEmpty());
        }
    EXPECT_EQ(stored(demo.cashierId)->fullName, QStringLiteral("Demo Cashier"));

    click(demo.cashierId, "editButton");
    // Typed again because the reopened form starts from the unchanged record, not from the refused
    // input.
    typeInto(QStringLiteral("Full Legal Name"), QStringLiteral("Demo Cashier Two"));
    QTest::mouseClick(namedChild<QPushButton>(form(), QStringLiteral("chip_sales_add_invoice")), Qt::LeftButton);
    form()->save();
    ASSERT_TRUE(waitUntil([&] { return formClosed() && !users()->isLoading(); }));
    const auto saved = stored(demo.cashierId);
    EXPECT_EQ(saved->fullName, QStringLiteral("Demo Cashier Two"));
    // A single chip was clicked, yet two permissions are stored: adding invoices brings viewing
    // sales along, which is also why the card's tag counts two.
    EXPECT_EQ(saved->permissions, (QStringList{"sales_add_invoice", "sales_view"}));
    EXPECT_EQ(saved->phone, std::optional<QString>(QStringLiteral("9876500001")));
    EXPECT_EQ(saved->email, std::optional<QString>(QString())); // left empty: an empty text, not "not set"
    EXPECT_EQ(tagOf(demo.cashierId, "permissionTag"), QStringLiteral("2 PERMISSIONS"));
}

TEST_F(UsersScreenTest, TheFormsKeysStayWithTheFormAndEscapeClosesIt) {
    openUsers();
    const int homePage = context().navigationIndex().value();
    openNewUserForm();
    // Cleared after the form's own check, so the empty list expected at the end speaks only for
    // the keys and for closing the form.
    server.clearRequests();
    typeInto(QStringLiteral("Full Legal Name"), QStringLiteral("Ravi"));
    // The shortcuts have to work while a text field holds the focus, so this is made certain
    // before the first one is pressed.
    ASSERT_EQ(QApplication::focusWidget(), form()->field(QStringLiteral("Full Legal Name")));
    pressOnFocus(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(form()->section(), int(UserFormScreen::personalProfile));
    // The home screen's page index must not move, which shows that the form took the key and the
    // screen beneath did not react to it as well.
    EXPECT_EQ(context().navigationIndex().value(), homePage);
    pressOnFocus(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(form()->section(), int(UserFormScreen::accessControl));
    EXPECT_EQ(context().navigationIndex().value(), homePage);

    pressOnFocus(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return formClosed(); }));
    // Escape closes the form although a name was typed, and nothing is sent; the list keeps its
    // two users.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(users()->users().size(), 2);
}

} // namespace
