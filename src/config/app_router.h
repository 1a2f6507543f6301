#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrlQuery>
#include <any>
#include <concepts>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

#include <QStackedWidget>
class QWidget;
class AppRouter;

// The argument a route's screen is opened with, kept as the router got it. Only the router reads it
// back, and only as the type the route's key names, so a screen never guesses at its argument.
class RouteArgument {
public:
    RouteArgument() = default;
    bool empty() const { return !m_value.has_value(); }

private:
    friend class AppRouter;
    friend class RouteTarget;
    template <class T>
    static RouteArgument of(T value) {
        RouteArgument argument;
        argument.m_value = std::move(value);
        return argument;
    }
    template <class T>
    const T* get() const {
        return std::any_cast<T>(&m_value);
    }
    std::any m_value;
};

// A route's key: its path, the type of the argument its screen is opened with and the type of the
// result it closes with (void: none). Declared once beside the route's registration, it is what a
// caller opens the route with, so an argument of the wrong type does not compile.
template <class Arg = void, class Result = void>
struct Route {
    using Argument = Arg;
    using PopResult = Result;
    QString path;
};

// What a caller is told when the screen it opened closes: the result as the route's key names it,
// none when the screen closed without one (or with one of another type).
template <class Result>
using PopHandler = std::type_identity_t<
    std::conditional_t<std::is_void_v<Result>, std::function<void()>, std::function<void(std::optional<Result>)>>>;

// A handler of a key's typed result (a handler of any result is not one: it reads the raw result).
template <class Handler, class Result>
concept PopHandlerOf =
    (std::is_void_v<Result> && std::invocable<Handler&>) ||
    (!std::is_void_v<Result> && std::invocable<Handler&, std::optional<Result>> &&
     !std::invocable<Handler&, const std::any&>);

// A location to open and its route's argument, checked against the route's key where it is made: the
// argument converts to the key's type implicitly (a record is not made from one of its fields).
// A plain location (a path, with a query when the route reads one) opens its route without argument.
class RouteTarget {
public:
    RouteTarget(const QString& location) : m_location(location) {} // NOLINT: a location is a target
    template <class Arg, class Result>
    RouteTarget(const Route<Arg, Result>& route) : m_location(route.path) {} // NOLINT
    template <class Arg, class Result, class Value>
        requires(!std::is_void_v<Arg> && !std::is_same_v<std::remove_cvref_t<Value>, std::optional<Arg>> &&
                 std::convertible_to<Value &&, Arg>)
    RouteTarget(const Route<Arg, Result>& route, Value&& argument)
        : m_location(route.path), m_argument(RouteArgument::of<Arg>(Arg(std::forward<Value>(argument)))) {}
    // An argument that may be missing: without one the route opens as a plain location would.
    template <class Arg, class Result>
    RouteTarget(const Route<Arg, Result>& route, const std::optional<Arg>& argument) : m_location(route.path) {
        if (argument) m_argument = RouteArgument::of<Arg>(*argument);
    }

    const QString& location() const { return m_location; }
    const RouteArgument& argument() const { return m_argument; }

private:
    friend class AppRouter;
    // The same argument at the location a redirect led to.
    RouteTarget(const QString& location, RouteArgument argument)
        : m_location(location), m_argument(std::move(argument)) {}
    QString m_location;
    RouteArgument m_argument;
};

// What a screen is built from: the location opened (path and query), the route's argument (held
// for the route's builder, which gets it typed) and the router, for the screen's own navigation.
struct RouteRequest {
    QString location;
    QString path;
    QUrlQuery query;
    RouteArgument argument;
    AppRouter* router = nullptr;
    // The view the screen is put into. A screen built inside it is styled once; one built apart is
    // styled again, child by child, when it is put there.
    QWidget* view = nullptr;
};

// A screen that may refuse to be closed (for example while it holds unsaved work) implements this;
// Escape and pop() then ask it first.
class PopGuard {
public:
    virtual ~PopGuard() = default;
    virtual bool allowPop() const = 0;
};

// Which location to open instead of `location` (the path without its query), or none to stay.
using RedirectRule = std::function<std::optional<QString>(const QString& location)>;

// The sign-in routes: open to a signed-out user, and left for "/" once someone is signed in.
bool isSignInRoute(const QString& path);
// The application's redirect: an update that is required leads to "/force-update"; nobody signed in
// leads every route but the sign-in ones to "/login"; a signed-in user on a sign-in route goes to "/".
std::optional<QString> appRedirect(const QString& location, bool signedIn, bool updateRequired);

// Navigation by URL-style paths over a stack of screens. A route is a path, the route it is nested
// under (none for a top-level route) and the builder of its screen. Opening a location with go()
// replaces the stack with the route and every route it is nested under, outermost at the bottom,
// so that going back returns to the parent; push() puts the route's screen on top of the stack.
// The redirect is applied to every location about to be opened and again on refresh().
class AppRouter : public QObject {
    Q_OBJECT
public:
    using ScreenBuilder = std::function<QWidget*(const RouteRequest&)>;
    // Gets the argument pop() was given (empty when none).
    using PopCallback = std::function<void(const std::any& result)>;

    // More redirects in a row than this end on the error page.
    static constexpr int kRedirectLimit = 5;

    explicit AppRouter(RedirectRule redirect, QObject* parent = nullptr);
    ~AppRouter() override;

    // Registers a route; `parent` must be registered first. Paths are matched exactly.
    void addRoute(const QString& path, ScreenBuilder build, const QString& parent = QString());
    // Registers the route of a key. The builder gets the request and, when the route takes one, its
    // argument as a std::optional of the key's type: empty when the location was opened without it.
    template <class Arg, class Result, class Build>
    void addRoute(const Route<Arg, Result>& route, Build build, const QString& parent = QString()) {
        if constexpr (std::is_void_v<Arg>) {
            addRoute(route.path, ScreenBuilder(std::move(build)), parent);
        } else {
            addRoute(
                route.path,
                [build = std::move(build)](const RouteRequest& request) -> QWidget* {
                    const Arg* given = request.argument.template get<Arg>();
                    return build(request, given ? std::optional<Arg>(*given) : std::nullopt);
                },
                parent);
        }
    }
    bool hasRoute(const QString& path) const;
    // The registered paths, in registration order.
    QStringList routePaths() const;

    // The widget that shows the top screen; owned by the caller once placed in a layout.
    QStackedWidget* view() const { return m_view; }

    void go(const RouteTarget& target);
    void push(const RouteTarget& target, PopCallback onPopped = {});
    // Opens a route's key with its argument; `onPopped` gets the result the key names. (A handler of
    // the untyped result is given to push(RouteTarget, PopCallback) instead.)
    template <class Arg, class Result, class Value>
        requires(!std::is_void_v<Arg> && std::constructible_from<RouteTarget, const Route<Arg, Result>&, Value &&>)
    void push(const Route<Arg, Result>& route, Value&& argument) {
        push(RouteTarget(route, std::forward<Value>(argument)));
    }
    template <class Arg, class Result, class Value, class Handler>
        requires(!std::is_void_v<Arg> && std::constructible_from<RouteTarget, const Route<Arg, Result>&, Value &&> &&
                 PopHandlerOf<Handler, Result>)
    void push(const Route<Arg, Result>& route, Value&& argument, Handler onPopped) {
        push(RouteTarget(route, std::forward<Value>(argument)), popCallback<Result>(std::move(onPopped)));
    }
    // Opens a route's key without argument (a route that takes one opens as a plain location would).
    template <class Arg, class Result, class Handler>
        requires PopHandlerOf<Handler, Result>
    void push(const Route<Arg, Result>& route, Handler onPopped) {
        push(RouteTarget(route), popCallback<Result>(std::move(onPopped)));
    }
    // Puts the route's screen in place of the top one, so that going back skips the screen it
    // replaced; the replaced screen's pop callback gets no result. With an empty stack it is push().
    void replace(const RouteTarget& target);
    // A handler of a key's result as the pop callback the router keeps.
    template <class Result>
    static PopCallback popCallback(PopHandler<Result> handler) {
        if (!handler) return {};
        if constexpr (std::is_void_v<Result>) {
            return [handler = std::move(handler)](const std::any&) { handler(); };
        } else {
            return [handler = std::move(handler)](const std::any& result) {
                const Result* value = std::any_cast<Result>(&result);
                handler(value ? std::optional<Result>(*value) : std::nullopt);
            };
        }
    }
    // Puts a screen that has no route of its own on top (a form its caller builds). It stands at the
    // location of the screen below it, so the redirect treats it as part of that screen; pop()
    // closes it like any other. Takes ownership of `screen`.
    void pushScreen(QWidget* screen, PopCallback onPopped = {});
    // Whether a screen lies under the top one.
    bool canPop() const { return m_pages.size() > 1; }
    // Closes the top screen unless it is the only one or refuses; true when it was closed.
    bool maybePop(std::any result = {});
    // Re-runs the redirect for the current location.
    void refresh();

    // The location of the top screen ("" before the first go()).
    QString location() const;
    QWidget* currentScreen() const;
    int depth() const { return int(m_pages.size()); }
    // The locations of the stack, bottom first.
    QStringList stackLocations() const;

    // The router whose stack holds `widget`, or none.
    static AppRouter* of(const QWidget* widget);

Q_SIGNALS:
    void locationChanged(const QString& location);

private:
    struct Route {
        QString path;
        QString parent;
        ScreenBuilder build;
    };
    struct Page {
        QString location;
        QWidget* screen = nullptr;
        PopCallback onPopped;
    };

    const Route* find(const QString& path) const;
    // The location after the redirect, or none when the redirects do not settle.
    std::optional<QString> resolve(const QString& location) const;
    QWidget* build(const QString& location, const QString& path, const RouteArgument& argument);
    QWidget* errorPage(const QString& location, const QString& reason);
    void pushPage(Page page);
    void clear();
    void showTop();

    RedirectRule m_redirect;
    std::vector<Route> m_routes;
    std::vector<Page> m_pages;
    QPointer<QStackedWidget> m_view;
};
