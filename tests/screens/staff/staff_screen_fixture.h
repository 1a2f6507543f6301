#pragma once

// A terminal of shop V1 for the staff directory's screens: its keyed database open, the device and
// server clocks fixed at 05 Mar 2025 09:15, the logins A (administrator), M (manager with
// "staff_view" and "advance_manage") and U7 (cashier), and a router whose root is a blank page with
// the staff routes under it, shown in a 1280 px window.

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

#include "config/app_router.h"
#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/staff_dao.h"
#include "database/daos/user_dao.h"
#include "database/mappers/staff_mapper.h"
#include "database/mappers/user_mapper.h"
#include "models/staff.h"
#include "providers/app_context.h"
#include "providers/staff_services.h"
#include "screens/staff/staff_routes.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "support/named_child.h"
#include "utils/error_handler.h"
#include "widgets/snack_bar.h"

namespace staff_screens {

inline const QString kVendor = QStringLiteral("V1");
inline const QDateTime kNow(QDate(2025, 3, 5), QTime(9, 15));

class StaffScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        terminal = std::make_unique<TestAppContext>();
        terminal->clock->set(kNow);
        if (startsOpen()) openShop();
        signInAdmin();
        router = std::make_unique<AppRouter>(RedirectRule{});
        router->addRoute(QStringLiteral("/"), [](const RouteRequest&) -> QWidget* { return new QWidget; });
        registerStaffRoutes(*router, ctx());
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

    // Whether the shop's database is open from the start.
    virtual bool startsOpen() const { return true; }
    void openShop() {
        onWorker([&] { ctx().database().initialize(kVendor); });
        addUser(QStringLiteral("A"), QStringLiteral("admin"));
        addUser(QStringLiteral("M"), QStringLiteral("manager"));
        addUser(QStringLiteral("U7"), QStringLiteral("cashier"));
    }

    AppContext& ctx() { return **terminal; }
    AppDatabase& db() { return *ctx().database().db(); }

    void addUser(const QString& id, const QString& role) {
        User::CreateArgs a;
        a.userId = id;
        a.vendorId = kVendor;
        a.role = role;
        a.fullName = id + QStringLiteral(" Name");
        a.passwordHash = QStringLiteral("$2b$10$x");
        db().userDao().upsertUser(UserMapper::toCompanion(User::create(a, kNow)));
    }
    void signIn(const QString& id, const QString& role, const QStringList& permissions = {}) {
        User user = testUser(kVendor, role);
        user.userId = id;
        user.permissions = permissions;
        ctx().auth().setCurrentUser(user);
    }
    void signInAdmin() { signIn(QStringLiteral("A"), QStringLiteral("admin")); }
    void signInManager() {
        signIn(QStringLiteral("M"), QStringLiteral("manager"), {QStringLiteral("staff_view"), QStringLiteral("advance_manage")});
    }
    void signInCashier() { signIn(QStringLiteral("U7"), QStringLiteral("cashier"), {QStringLiteral("billing_create")}); }

    // A member as the sync would bring it.
    Staff member(const QString& id, const QString& name, const QString& employmentType = QStringLiteral("permanent"),
                 bool active = true, const QString& phone = {}) {
        Staff s(kNow);
        s.staffId = id;
        s.vendorId = kVendor;
        s.name = name;
        s.phone = phone;
        s.employeeCode = QStringLiteral("EMP-") + id;
        s.designation = QStringLiteral("Helper");
        s.employmentType = employmentType;
        s.isActive = active;
        s.state = QStringLiteral("Karnataka");
        db().staffDao().upsertStaff(StaffMapper::toCompanion(s));
        return s;
    }
    std::vector<StaffRow> staffRows() { return sql::select<StaffRow>(db().connection(), QString(), {}); }

    // Pushes `screen` over the root and gives it.
    template <class S>
    S* push(S* screen) {
        router->pushScreen(screen);
        return screen;
    }
    template <class S>
    static bool settle(S* screen) {
        return processEventsUntil([&] { return !screen->isLoading(); });
    }
    QString snack() const {
        const SnackBar* bar = SnackBar::current(window.get());
        return bar && bar->isVisible() ? bar->text() : QString();
    }

    std::unique_ptr<TestAppContext> terminal;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
};

// What the staff screens show, read by the names their widgets carry.

// The text of the label named `name` under `parent`; "" when there is none (or no parent).
inline QString textOf(const QObject* parent, const QString& name) {
    const auto* l = parent ? parent->findChild<QLabel*>(name) : nullptr;
    return l ? l->text() : QString();
}
// The value of a member detail's info row by its label, or none when the row is not shown.
inline std::optional<QString> rowValue(const QWidget* detail, const QString& label) {
    if (const auto* l = detail->findChild<QLabel*>(QStringLiteral("row:") + label)) return l->text();
    return std::nullopt;
}
// Whether the member detail shows an info card of that title.
inline bool hasCard(const QWidget* detail, const QString& title) {
    for (const QFrame* f : detail->findChildren<QFrame*>(QStringLiteral("infoCard")))
        if (f->property("title").toString() == title) return true;
    return false;
}
// A button of the screen by its text, or none.
inline QPushButton* buttonText(const QWidget* screen, const QString& text) {
    for (QPushButton* b : screen->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}
// The card at `index` among the screen's cards named `cardName`, none past the end.
inline const QFrame* cardAt(const QWidget* screen, const QString& cardName, int index) {
    const QList<QFrame*> cards = screen->findChildren<QFrame*>(cardName);
    return index >= 0 && index < cards.size() ? cards[index] : nullptr;
}
// A label of a slip card, the member detail's ("month", "days", "net", "status") or the payroll's
// ("position", "name", "meta", "status", "Present", "LOP", "Gross", "Deductions", "Net Pay").
inline QString slipText(const QWidget* screen, int index, const QString& name) {
    return textOf(cardAt(screen, QStringLiteral("slipCard"), index), name);
}
// A salary advance card's label ("amount", "status", "purpose", "date", "mode", "emis"), or
// "progress" (its bar's value); "" when absent.
inline QString advanceText(const QWidget* screen, int index, const QString& part) {
    const QFrame* card = cardAt(screen, QStringLiteral("advanceCard"), index);
    if (part != QStringLiteral("progress")) return textOf(card, part);
    const auto* bar = card ? card->findChild<QProgressBar*>(QStringLiteral("progress")) : nullptr;
    return bar ? QString::number(bar->value()) : QString();
}
// A leave allowance card's texts by code: "ratio" ("13.0 / 15.0"), "remaining", "share" (bar, 0..1000).
inline QString allowanceText(const QWidget* leave, const QString& code, const QString& part) {
    const auto* card = leave->findChild<QFrame*>(QStringLiteral("allowance:") + code);
    if (!card || part != QStringLiteral("share")) return textOf(card, part);
    const auto* bar = card->findChild<QProgressBar*>(QStringLiteral("share"));
    return bar ? QString::number(bar->value()) : QString();
}
// A leave card's label ("type", "days", "status", "dates", "reason") or buttons ("decide": "yes"/"").
inline QString leaveText(const QWidget* leave, int index, const QString& part) {
    const QFrame* card = cardAt(leave, QStringLiteral("leaveCard"), index);
    if (!card || part != QStringLiteral("decide")) return textOf(card, part);
    return card->findChild<QPushButton*>(QStringLiteral("approve")) ? QStringLiteral("yes") : QString();
}
// The payroll summary: whether it shows, and a cell by its caption ("Gross Pay", "Deductions",
// "Net Pay", "Staff") or "status".
inline bool hasSummary(const QWidget* payroll) {
    return !namedChild<QFrame>(payroll, QStringLiteral("payrollSummary"))->isHidden();
}
// The payroll's step buttons on show in its action row, in order, and one of them by its text.
inline QList<QPushButton*> actionButtons(const QWidget* payroll) {
    QList<QPushButton*> shown;
    for (QPushButton* b : namedChild<QWidget>(payroll, QStringLiteral("actionRow"))->findChildren<QPushButton*>())
        if (!b->isHidden()) shown << b;
    return shown;
}
inline QStringList actionTexts(const QWidget* payroll) {
    QStringList out;
    for (const QPushButton* b : actionButtons(payroll)) out << b->text();
    return out;
}
inline QPushButton* actionButton(const QWidget* payroll, const QString& text) {
    for (QPushButton* b : actionButtons(payroll))
        if (b->text() == text) return b;
    return nullptr;
}
// A cell of the payroll's slip table, a badge's text where the cell holds one.
inline QString tableText(const QWidget* payroll, int row, int column) {
    const auto* table = namedChild<QTableWidget>(payroll, QStringLiteral("slipTable"));
    if (const auto* badge = qobject_cast<const QLabel*>(table->cellWidget(row, column))) return badge->text();
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}
inline QString summaryText(const QWidget* payroll, const QString& cell) {
    return textOf(namedChild<QFrame>(payroll, QStringLiteral("payrollSummary")), QStringLiteral("summary:") + cell);
}

} // namespace staff_screens
