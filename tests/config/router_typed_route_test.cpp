// A route's key names its argument and its result: the builder gets the argument as that type, a
// location opened without it builds the route's fallback, and the caller gets the result typed.

#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include "config/app_router.h"

namespace {

struct Ticket {
    QString id;
};

const Route<Ticket, int> kTicket{QStringLiteral("/ticket")};
const Route<void, QString> kPicker{QStringLiteral("/picker")};
// An old location of the ticket, led there by the redirect.
const Route<Ticket> kOldTicket{QStringLiteral("/old")};

// An argument of another type than the key's does not make a target, nor a push.
static_assert(std::is_constructible_v<RouteTarget, const Route<Ticket, int>&, Ticket>);
static_assert(std::is_constructible_v<RouteTarget, const Route<Ticket, int>&, std::optional<Ticket>>);
static_assert(!std::is_constructible_v<RouteTarget, const Route<Ticket, int>&, QString>);
static_assert(!std::is_constructible_v<RouteTarget, const Route<void, QString>&, Ticket>);
template <class Key, class Value>
concept Pushable = requires(AppRouter& router, const Key& key, Value value) {
    router.push(key, value);
};
static_assert(Pushable<Route<Ticket, int>, Ticket>);
static_assert(!Pushable<Route<Ticket, int>, QString>);
static_assert(!Pushable<Route<void, QString>, QString>);
// A handler of another result type than the key's is no typed handler.
static_assert(!PopHandlerOf<void (*)(std::optional<Ticket>), int>);

class TypedRoute : public ::testing::Test {
protected:
    void SetUp() override {
        // Everything but "/old" stays where it is opened; "/old" leads to the ticket.
        router = std::make_unique<AppRouter>([](const QString& location) -> std::optional<QString> {
            if (location == QLatin1String("/old")) return kTicket.path;
            return std::nullopt;
        });
        router->addRoute(QStringLiteral("/"), [](const RouteRequest&) -> QWidget* { return new QLabel; });
        router->addRoute(QStringLiteral("/old"), [](const RouteRequest&) -> QWidget* { return new QLabel; });
        router->addRoute(
            kTicket,
            [this](const RouteRequest&, const std::optional<Ticket>& ticket) -> QWidget* {
                built.push_back(ticket ? ticket->id : QStringLiteral("(none)"));
                return new QLabel(ticket ? ticket->id : QStringLiteral("all tickets"));
            },
            QStringLiteral("/"));
        router->addRoute(kPicker, [](const RouteRequest&) -> QWidget* { return new QLabel; });
        router->go(QStringLiteral("/"));
    }
    void TearDown() override {
        router.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString shown() const { return qobject_cast<QLabel*>(router->currentScreen())->text(); }

    std::unique_ptr<AppRouter> router;
    std::vector<QString> built;
};

TEST_F(TypedRoute, TheBuilderGetsTheArgumentAndALocationWithoutOneBuildsTheFallback) {
    struct Case {
        const char* name;
        RouteTarget target;
        QString built;
        QString shown;
    };
    const Case cases[] = {
        {"with its argument", {kTicket, Ticket{QStringLiteral("T1")}}, QStringLiteral("T1"), QStringLiteral("T1")},
        {"with an empty optional",
         {kTicket, std::optional<Ticket>()},
         QStringLiteral("(none)"),
         QStringLiteral("all tickets")},
        {"as its key alone", kTicket, QStringLiteral("(none)"), QStringLiteral("all tickets")},
        {"as a plain location with a query", QStringLiteral("/ticket?from=menu"), QStringLiteral("(none)"),
         QStringLiteral("all tickets")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        built.clear();
        router->push(c.target);
        EXPECT_EQ(built, std::vector<QString>{c.built});
        EXPECT_EQ(shown(), c.shown);
        EXPECT_TRUE(router->maybePop());
    }
    // Opened with go(), the route and the one it is nested under are built; the ticket gets its own.
    built.clear();
    router->go(RouteTarget(kTicket, Ticket{QStringLiteral("T2")}));
    EXPECT_EQ(router->stackLocations(), (QStringList{"/", "/ticket"}));
    EXPECT_EQ(built, std::vector<QString>{QStringLiteral("T2")});
    // A redirected push carries its argument to where the redirect leads.
    built.clear();
    router->push(RouteTarget(kOldTicket, Ticket{QStringLiteral("T3")}));
    EXPECT_EQ(router->location(), kTicket.path);
    EXPECT_EQ(built, std::vector<QString>{QStringLiteral("T3")});
}

TEST_F(TypedRoute, TheCallerGetsTheResultAsTheKeyNamesItAndNoneOtherwise) {
    struct Case {
        const char* name;
        std::function<bool(AppRouter&)> close;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"closed with its result", [](AppRouter& r) { return r.maybePop(std::any(7)); }, 7},
        {"closed without one", [](AppRouter& r) { return r.maybePop(); }, std::nullopt},
        {"closed with another type", [](AppRouter& r) { return r.maybePop(std::any(QStringLiteral("7"))); },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::optional<int>> results;
        router->push(kTicket, Ticket{QStringLiteral("T1")}, [&results](std::optional<int> r) { results.push_back(r); });
        ASSERT_TRUE(c.close(*router));
        EXPECT_EQ(results, std::vector<std::optional<int>>{c.expected});
    }
    // A route without argument: the picker's choice reaches its caller as a QString.
    std::optional<QString> chosen;
    router->push(kPicker, [&chosen](std::optional<QString> r) { chosen = r; });
    ASSERT_TRUE(router->maybePop(std::any(QStringLiteral("Asha"))));
    EXPECT_EQ(chosen, std::optional<QString>(QStringLiteral("Asha")));
}

} // namespace
