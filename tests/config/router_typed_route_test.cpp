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
// A handler of another result type than the key's is refused, even one whose type the result
// converts to; a route without result takes a handler of nothing.
template <class Key, class Handler>
concept HandledBy = requires(AppRouter& router, const Key& key, Handler handler) {
    router.push(key, handler);
};
template <class Key, class Handler>
concept HandledWithArgumentBy = requires(AppRouter& router, const Key& key, Handler handler) {
    router.push(key, Ticket{}, handler);
};
static_assert(HandledWithArgumentBy<Route<Ticket, int>, void (*)(std::optional<int>)>);
static_assert(HandledWithArgumentBy<Route<Ticket, int>, std::function<void(const std::optional<int>&)>>);
static_assert(!HandledWithArgumentBy<Route<Ticket, int>, void (*)(std::optional<Ticket>)>);
static_assert(!HandledWithArgumentBy<Route<Ticket, int>, void (*)(std::optional<long>)>);
static_assert(!HandledWithArgumentBy<Route<Ticket, int>, void (*)()>);
static_assert(HandledBy<Route<void, QString>, std::function<void(std::optional<QString>)>>);
static_assert(!HandledBy<Route<void, QString>, std::function<void(std::optional<int>)>>);
static_assert(!HandledBy<Route<void, QString>, std::function<void(QString)>>);
static_assert(HandledBy<Route<>, void (*)()>);
static_assert(!HandledBy<Route<>, void (*)(std::optional<int>)>);

// A screen that closes with a QString: its finish() takes a QString and nothing else, and
// pushScreen() takes a handler of that type only.
class PickerScreen : public QLabel, public ClosesWith<QString> {
public:
    using ClosesWith<QString>::finish;
};
template <class Screen, class Value>
concept FinishesWith = requires(Screen& screen, Value value) { screen.finish(value); };
static_assert(FinishesWith<PickerScreen, QString>);
static_assert(!FinishesWith<PickerScreen, int>);
static_assert(!FinishesWith<PickerScreen, const char*>);
static_assert(std::is_same_v<ScreenResult<PickerScreen>, QString>);
static_assert(std::is_void_v<ScreenResult<QLabel>>);
template <class Screen, class Handler>
concept PushedWith = requires(AppRouter& router, Screen* screen, Handler handler) {
    router.pushScreen(screen, handler);
};
static_assert(PushedWith<PickerScreen, void (*)(std::optional<QString>)>);
static_assert(!PushedWith<PickerScreen, void (*)(std::optional<int>)>);
static_assert(PushedWith<QLabel, void (*)()>);
static_assert(!PushedWith<QLabel, void (*)(std::optional<QString>)>);
// The router closes a key's screen with the key's result type only.
template <class Key, class Value>
concept PoppedWith = requires(AppRouter& router, const Key& key, Value value) { router.pop(key, value); };
static_assert(PoppedWith<Route<Ticket, int>, int>);
static_assert(!PoppedWith<Route<Ticket, int>, long>);
static_assert(!PoppedWith<Route<Ticket, int>, QString>);
static_assert(!PoppedWith<Route<Ticket>, int>);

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
        {"closed with its result", [](AppRouter& r) { return r.pop(kTicket, 7); }, 7},
        {"closed without one", [](AppRouter& r) { return r.maybePop(); }, std::nullopt},
        // A screen registered under the key that closes with another route's result.
        {"closed as another route's screen", [](AppRouter& r) { return r.pop(kPicker, QStringLiteral("7")); },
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
    ASSERT_TRUE(router->pop(kPicker, QStringLiteral("Asha")));
    EXPECT_EQ(chosen, std::optional<QString>(QStringLiteral("Asha")));
}

// The screen ends its route itself: its finish() reaches the handler of the route's key, or of the
// pushScreen() that put it on top; going back reaches it as none, once; a caller of a route without
// result hears only that it closed.
TEST_F(TypedRoute, AScreenFinishesWithItsResultAndGoingBackReachesTheHandlerAsNone) {
    const Route<void, QString> pick{QStringLiteral("/pick")};
    const Route<> browse{QStringLiteral("/browse")};
    router->addRoute(pick, [](const RouteRequest&) -> QWidget* { return new PickerScreen; });
    router->addRoute(browse, [](const RouteRequest&) -> QWidget* { return new PickerScreen; });
    auto top = [this] { return dynamic_cast<PickerScreen*>(router->currentScreen()); };
    struct Case {
        const char* name;
        std::function<void(AppRouter&, std::vector<std::optional<QString>>&)> open;
        std::function<bool(PickerScreen&, AppRouter&)> close;
        std::vector<std::optional<QString>> expected;
    };
    const auto byRoute = [pick](AppRouter& r, std::vector<std::optional<QString>>& got) {
        r.push(pick, [&got](std::optional<QString> v) { got.push_back(v); });
    };
    const auto byScreen = [](AppRouter& r, std::vector<std::optional<QString>>& got) {
        r.pushScreen(new PickerScreen, [&got](std::optional<QString> v) { got.push_back(v); });
    };
    const auto finished = [](PickerScreen& s, AppRouter&) { return s.finish(QStringLiteral("Asha")); };
    const auto back = [](PickerScreen&, AppRouter& r) { return r.maybePop(); };
    const Case cases[] = {
        {"a route's screen finishing", byRoute, finished, {QStringLiteral("Asha")}},
        {"a route's screen left", byRoute, back, {std::nullopt}},
        {"a pushed screen finishing", byScreen, finished, {QStringLiteral("Asha")}},
        {"a pushed screen left", byScreen, back, {std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::optional<QString>> got;
        c.open(*router, got);
        ASSERT_NE(top(), nullptr);
        ASSERT_TRUE(c.close(*top(), *router));
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(router->location(), QStringLiteral("/"));
    }
    // The screen of a route without result finishing: its caller is told it closed.
    int closed = 0;
    router->push(browse, [&closed] { ++closed; });
    ASSERT_NE(top(), nullptr);
    EXPECT_TRUE(top()->finish(QStringLiteral("ignored")));
    EXPECT_EQ(closed, 1);
    // The only screen stays, and a screen in no router closes nothing.
    router->go(pick);
    ASSERT_NE(top(), nullptr);
    EXPECT_FALSE(top()->finish(QStringLiteral("Asha")));
    PickerScreen loose;
    EXPECT_FALSE(loose.finish(QStringLiteral("Asha")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
