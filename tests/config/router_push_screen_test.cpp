// A screen pushed without a route of its own: it stands at the location of the screen below, so the
// redirect treats it as part of that screen, and pop() closes it with its callback.

#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include "config/app_router.h"

namespace {

TEST(RouterPushScreen, AScreenWithoutARouteStandsAtTheLocationBelowIt) {
    bool signedIn = true;
    AppRouter router([&signedIn](const QString& location) -> std::optional<QString> {
        if (!signedIn && location != QLatin1String("/login")) return QStringLiteral("/login");
        return std::nullopt;
    });
    router.addRoute(QStringLiteral("/"),
                    [](const RouteRequest&) -> QWidget* { return new QLabel(QStringLiteral("home")); });
    router.addRoute(
        QStringLiteral("/users"), [](const RouteRequest&) -> QWidget* { return new QLabel(QStringLiteral("users")); },
        QStringLiteral("/"));
    router.addRoute(QStringLiteral("/login"),
                    [](const RouteRequest&) -> QWidget* { return new QLabel(QStringLiteral("login")); });
    router.go(QStringLiteral("/users"));
    QWidget* users = router.currentScreen();

    int popped = 0;
    auto* form = new QLabel(QStringLiteral("form"));
    router.pushScreen(form, [&popped] { ++popped; });
    EXPECT_EQ(router.currentScreen(), form);
    EXPECT_EQ(router.location(), QStringLiteral("/users"));
    EXPECT_EQ(router.stackLocations(), (QStringList{"/", "/users", "/users"}));

    EXPECT_TRUE(router.maybePop());
    EXPECT_EQ(popped, 1);
    EXPECT_EQ(router.currentScreen(), users);

    // Signed out while such a screen is on top: the redirect still leads away from its location.
    router.pushScreen(new QLabel(QStringLiteral("form")));
    signedIn = false;
    router.refresh();
    EXPECT_EQ(router.stackLocations(), QStringList{"/login"});
}

// A replaced screen leaves the stack: going back skips it, and the screen below stays as it was.
TEST(RouterReplace, TheNewScreenTakesThePlaceOfTheTopOne) {
    AppRouter router([](const QString& location) -> std::optional<QString> {
        if (location == QLatin1String("/old")) return QStringLiteral("/login");
        return std::nullopt;
    });
    std::optional<QString> given;
    const Route<QString> form{QStringLiteral("/form")};
    for (const char* path : {"/login", "/verify"})
        router.addRoute(QString::fromLatin1(path),
                        [path](const RouteRequest&) -> QWidget* { return new QLabel(QString::fromLatin1(path)); });
    router.addRoute(form, [&given](const RouteRequest&, const std::optional<QString>& argument) -> QWidget* {
        given = argument;
        return new QLabel(QStringLiteral("/form"));
    });
    router.go(QStringLiteral("/login"));
    QWidget* login = router.currentScreen();
    const Route<void, bool> verify{QStringLiteral("/verify")};
    std::vector<std::optional<bool>> results;
    router.push(verify, [&results](std::optional<bool> r) { results.push_back(r); });
    router.replace(RouteTarget(form, QStringLiteral("argument")));
    EXPECT_EQ(router.stackLocations(), (QStringList{"/login", "/form"}));
    EXPECT_EQ(given, std::optional<QString>(QStringLiteral("argument")));
    // The replaced screen's caller hears that it closed, without a result.
    EXPECT_EQ(results, std::vector<std::optional<bool>>{std::nullopt});
    EXPECT_TRUE(router.maybePop());
    EXPECT_EQ(router.currentScreen(), login);

    // A redirected replacement is a move to where the redirect leads.
    router.push(QStringLiteral("/verify"));
    router.replace(QStringLiteral("/old"));
    EXPECT_EQ(router.stackLocations(), QStringList{"/login"});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
