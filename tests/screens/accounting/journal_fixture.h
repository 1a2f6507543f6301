#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QLabel>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "config/app_router.h"
#include "database/app_database.h"
#include "providers/app_context.h"
#include "providers/books_services.h"
#include "screens/accounting/accounting_routes.h"
#include "screens/accounting/journal_list_model.h"
#include "widgets/journal_painted_rows.h"
#include "screens/accounting/journal_screen.h"
#include "screens/accounting/statement_frame.h"
#include "services/books/accounting_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "support/recording_file_services.h"

#include "pane_probe.h"

namespace journal_screens {

using namespace pane_probe;

inline const QString kVendor = QStringLiteral("V1");

inline QDateTime at(int y, int m, int d, int h = 10, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// One line of an entry made in memory or posted: an account code (posted) or name (in memory).
struct Leg {
    const char* account;
    double debit;
    double credit;
};

// An entry made in memory, as a load would hand it over.
inline JournalEntry entry(const QString& id, const QDateTime& when, const QString& type, const QString& narration,
                          std::initializer_list<Leg> legs, std::optional<QString> referenceId = std::nullopt) {
    JournalEntry e(when);
    e.entryId = id;
    e.vendorId = kVendor;
    e.entryDate = when;
    e.referenceType = type;
    e.narration = narration;
    e.referenceId = std::move(referenceId);
    qint64 n = 0;
    for (const Leg& leg : legs) {
        JournalEntryLine l(when);
        l.accountName = QString::fromUtf8(leg.account);
        l.debitAmount = leg.debit;
        l.creditAmount = leg.credit;
        l.sortOrder = n++;
        e.lines.push_back(l);
    }
    return e;
}

// A terminal of shop V1 whose device clock stands at 14 Dec 2026 10:00, and a router holding the
// accounting routes over a plain home page, in a window 1280 wide.
class JournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        terminal = std::make_unique<TestAppContext>();
        // The books' screens show their bodies only to a reader of the books; a test that signs in
        // replaces this one.
        User reader = testUser(kVendor, QStringLiteral("manager"));
        reader.permissions = {QStringLiteral("accounting_view")};
        (**terminal).auth().setCurrentUser(reader);
        terminal->clock->set(at(2026, 12, 14));
        ctx().setFileServices(&files);
        router = std::make_unique<AppRouter>(RedirectRule{});
        router->addRoute(QStringLiteral("/"), [](const RouteRequest&) -> QWidget* { return new QWidget; });
        registerAccountingRoutes(*router, ctx());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        window->resize(1280, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        router->go(QStringLiteral("/"));
    }
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        window.reset();
        router.reset();
        QThreadPool::globalInstance()->waitForDone();
        terminal.reset();
    }

    AppContext& ctx() { return **terminal; }
    AccountingService& accounting() { return ctx().books().accounting(); }
    AppDatabase& db() { return *ctx().database().db(); }

    // Signs in (an administrator unless a role and rights are given), opens the database and seeds
    // the system accounts.
    void signIn(const QString& role = QStringLiteral("admin"), const QStringList& permissions = {}) {
        User user = testUser(kVendor, role);
        user.permissions = permissions;
        ctx().auth().setCurrentUser(user);
        onWorker([&] {
            ctx().database().initialize(kVendor);
            accounting().seedDefaultAccounts();
        });
    }

    // Posts a rule's entry of that type on the system accounts named by code.
    JournalEntry post(const QDateTime& when, const QString& type, const QString& narration,
                      std::initializer_list<Leg> legs, std::optional<QString> referenceId = std::nullopt) {
        return onWorker([&] {
            std::vector<JournalEntryLine> lines;
            for (const Leg& leg : legs) {
                const Account a = *accounting().getAccountByCode(QString::fromLatin1(leg.account));
                JournalEntryLine l(when);
                l.accountId = a.accountId;
                l.accountName = a.accountName;
                l.debitAmount = leg.debit;
                l.creditAmount = leg.credit;
                lines.push_back(l);
            }
            return accounting().createJournalEntry(when, lines, narration, type, referenceId);
        });
    }

    Account accountByCode(const char* code) {
        return onWorker([&] { return *accounting().getAccountByCode(QString::fromLatin1(code)); });
    }

    // The journal over the given entries, pushed and loaded.
    JournalScreen* showEntries(std::vector<JournalEntry> entries) {
        JournalScreen::Source source;
        source.entries = [entries](const QDateTime&, const QDateTime&) { return entries; };
        auto* screen = new JournalScreen(ctx(), nullptr, source);
        router->pushScreen(screen);
        EXPECT_TRUE(waitLoaded(screen, 1));
        return screen;
    }
    // The "/journal" route over the database, loaded.
    JournalScreen* open() {
        router->push(QStringLiteral("/journal"));
        auto* screen = qobject_cast<JournalScreen*>(router->currentScreen());
        EXPECT_TRUE(screen);
        if (screen) {
            EXPECT_TRUE(waitLoaded(screen, 1));
        }
        return screen;
    }
    static bool waitLoaded(JournalScreen* screen, int loads) {
        return processEventsUntil([&] { return screen->loadsEnded() >= loads && !screen->isLoading(); });
    }
    // Widgets replaced by a rebuild are gone before anything is looked up.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Until a search typed into the screen has been drawn, once typing paused.
    static bool searched(const StatementFrame* screen) {
        const bool drawn = processEventsUntil([&] { return !screen->bodyPending(); });
        settle();
        return drawn;
    }
    static QStringList texts(const QWidget* root, const QString& name) {
        settle();
        QStringList out;
        for (const QLabel* l : root->findChildren<QLabel*>(name)) out << l->text();
        return out;
    }
    static QString text(const QWidget* root, const QString& name) {
        settle();
        const QLabel* l = root->findChild<QLabel*>(name);
        return l ? l->text() : QString();
    }
    // The list of painted rows the body shows, by its name (any when none is given).
    static PaintedRows::ListView* listOf(const QWidget* screen, const QString& name = {}) {
        settle();
        return screen->findChild<PaintedRows::ListView*>(name);
    }
    // Every text the shown list paints under that name, row after row.
    static QStringList painted(const QWidget* screen, const QString& name) {
        const PaintedRows::ListView* list = listOf(screen);
        return list ? list->texts(name) : QStringList();
    }
    static QString paintedText(const QWidget* screen, const QString& name) {
        const QStringList all = painted(screen, name);
        return all.isEmpty() ? QString() : all.front();
    }
    // The entry ids of the rows the list of that name ("wideTable" or "dayGroups") shows, in order.
    static QStringList shownIds(const QWidget* screen, const QString& listName) {
        QStringList out;
        const PaintedRows::ListView* list = listOf(screen, listName);
        for (int r = 0; list && r < list->model()->rowCount(); ++r) {
            const QString id = list->model()->index(r, 0).data(JournalListModel::EntryIdRole).toString();
            if (!id.isEmpty()) out << id;
        }
        return out;
    }

    QTemporaryDir documents;
    RecordingFileServices files{documents.path()};
    std::unique_ptr<TestAppContext> terminal;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
};

} // namespace journal_screens
