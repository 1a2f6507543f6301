#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrlQuery>
#include <any>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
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

// What a caller is told when the screen it opened closes: the result of the type its route's key
// (or the screen) names, none when the screen closed without one; a route without result tells
// only that it closed.
template <class Result>
using PopHandler = std::type_identity_t<
    std::conditional_t<std::is_void_v<Result>, std::function<void()>, std::function<void(std::optional<Result>)>>>;

namespace route_detail {

// The parameters of a callable's one call operator, when it has exactly one (a generic lambda has none
// to read, and is judged by what it can be called with).
template <class Call>
struct CallParameters {
    static constexpr bool known = false;
};
template <class Class, class Return, class... Params>
struct CallParameters<Return (Class::*)(Params...) const> {
    static constexpr bool known = true;
    using type = std::tuple<Params...>;
};
template <class Class, class Return, class... Params>
struct CallParameters<Return (Class::*)(Params...)> : CallParameters<Return (Class::*)(Params...) const> {};
template <class Class, class Return, class... Params>
struct CallParameters<Return (Class::*)(Params...) const noexcept>
    : CallParameters<Return (Class::*)(Params...) const> {};
template <class Class, class Return, class... Params>
struct CallParameters<Return (Class::*)(Params...) noexcept> : CallParameters<Return (Class::*)(Params...) const> {};

template <class Handler, class Expected>
constexpr bool takesExactly() {
    if constexpr (std::is_pointer_v<Handler> && std::is_function_v<std::remove_pointer_t<Handler>>) {
        return takesExactly<std::function<std::remove_pointer_t<Handler>>, Expected>();
    } else if constexpr (requires { &Handler::operator(); }) {
        using Call = CallParameters<decltype(&Handler::operator())>;
        if constexpr (Call::known)
            return std::is_same_v<typename Call::type, std::tuple<Expected>> ||
                   std::is_same_v<typename Call::type, std::tuple<const Expected&>> ||
                   std::is_same_v<typename Call::type, std::tuple<Expected&&>>;
        else
            return true;
    } else {
        return true;
    }
}

} // namespace route_detail

// A handler of a key's result: called with the result as a std::optional of the key's type and
// taking that very type (a handler of a result that merely converts is another route's handler);
// for a route without result, called with nothing.
template <class Handler, class Result>
concept PopHandlerOf =
    (std::is_void_v<Result> && std::invocable<Handler&>) ||
    (!std::is_void_v<Result> && std::invocable<Handler&, std::optional<Result>> &&
     route_detail::takesExactly<std::remove_cvref_t<Handler>, std::optional<Result>>());

namespace route_detail {

// What the router keeps of a caller's handler until the screen it opened closes.
class PopSlot {
public:
    virtual ~PopSlot() = default;
    // The screen closed without a result the handler takes.
    virtual void closed() = 0;
};

template <class Result>
class TypedPopSlot final : public PopSlot {
public:
    explicit TypedPopSlot(PopHandler<Result> handler) : m_handler(std::move(handler)) {}
    void closed() override {
        if constexpr (std::is_void_v<Result>)
            m_handler();
        else
            m_handler(std::nullopt);
    }
    template <class Value>
    void closedWith(Value&& result) {
        m_handler(std::optional<Result>(std::forward<Value>(result)));
    }

private:
    PopHandler<Result> m_handler;
};

template <class Result, class Handler>
std::unique_ptr<PopSlot> slotFor(Handler&& handler) {
    PopHandler<Result> typed(std::forward<Handler>(handler));
    if (!typed) return nullptr;
    return std::make_unique<TypedPopSlot<Result>>(std::move(typed));
}

} // namespace route_detail

// A screen that closes with a result of its own type, handed to the caller that opened it: finish()
// is the only way it hands one back, and a caller's handler must take that type (through the route's
// key, or pushScreen()'s check of the screen's type). Going back or Escape closes it without one.
template <class Result>
class ClosesWith {
    static_assert(!std::is_void_v<Result>, "a screen without result closes with AppRouter::maybePop()");

public:
    using PopResult = Result;
    virtual ~ClosesWith() = default;

protected:
    // Closes this screen (the top one) and hands `result` to its caller; false when it stays (it is
    // the only screen, it refused, or it is in no router). A value of another type does not compile,
    // even one that converts.
    template <class Value>
        requires std::same_as<std::remove_cvref_t<Value>, Result>
    bool finish(Value&& result);
};

// The result a screen type closes with: its ClosesWith type, or void for one that names none.
template <class Screen>
struct ScreenResultOf {
    using type = void;
};
template <class Screen>
    requires requires { typename Screen::PopResult; } && std::derived_from<Screen, ClosesWith<typename Screen::PopResult>>
struct ScreenResultOf<Screen> {
    using type = typename Screen::PopResult;
};
template <class Screen>
using ScreenResult = typename ScreenResultOf<Screen>::type;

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
    // Opens a location (or a key, with or without its argument) whose close nobody waits for.
    void push(const RouteTarget& target) { pushTarget(target, nullptr); }
    // Opens a route's key with its argument; `onPopped` gets the result the key names.
    template <class Arg, class Result, class Value>
        requires(!std::is_void_v<Arg> && std::constructible_from<RouteTarget, const Route<Arg, Result>&, Value &&>)
    void push(const Route<Arg, Result>& route, Value&& argument) {
        pushTarget(RouteTarget(route, std::forward<Value>(argument)), nullptr);
    }
    template <class Arg, class Result, class Value, class Handler>
        requires(!std::is_void_v<Arg> && std::constructible_from<RouteTarget, const Route<Arg, Result>&, Value &&> &&
                 PopHandlerOf<Handler, Result>)
    void push(const Route<Arg, Result>& route, Value&& argument, Handler onPopped) {
        pushTarget(RouteTarget(route, std::forward<Value>(argument)),
                   route_detail::slotFor<Result>(std::move(onPopped)));
    }
    // Opens a route's key without argument (a route that takes one opens as a plain location would).
    template <class Arg, class Result, class Handler>
        requires PopHandlerOf<Handler, Result>
    void push(const Route<Arg, Result>& route, Handler onPopped) {
        pushTarget(RouteTarget(route), route_detail::slotFor<Result>(std::move(onPopped)));
    }
    // Puts the route's screen in place of the top one, so that going back skips the screen it
    // replaced; the replaced screen's caller is told it closed without a result. With an empty stack
    // it is push().
    void replace(const RouteTarget& target);
    // Puts a screen that has no route of its own on top (a form its caller builds). It stands at the
    // location of the screen below it, so the redirect treats it as part of that screen; pop()
    // closes it like any other. Takes ownership of `screen`. `onPopped` gets the result the screen's
    // type closes with (ClosesWith), or nothing for a screen that names none.
    void pushScreen(QWidget* screen) { pushScreenWith(screen, nullptr); }
    template <class Screen, class Handler>
        requires std::derived_from<Screen, QWidget> && PopHandlerOf<Handler, ScreenResult<Screen>>
    void pushScreen(Screen* screen, Handler onPopped) {
        pushScreenWith(screen, route_detail::slotFor<ScreenResult<Screen>>(std::move(onPopped)));
    }
    // Whether a screen lies under the top one.
    bool canPop() const { return m_pages.size() > 1; }
    // Closes the top screen without a result (going back) unless it is the only one or refuses;
    // true when it was closed.
    bool maybePop();
    // Closes the top screen as the screen of `route` with its result, which must be of the key's
    // type; true when it was closed. (A screen of its own closes through ClosesWith::finish().)
    template <class Arg, class Result, class Value>
        requires(!std::is_void_v<Result> && std::same_as<std::remove_cvref_t<Value>, Result>)
    bool pop(const Route<Arg, Result>&, Value&& result) {
        return popWith<Result>(std::forward<Value>(result));
    }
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
    template <class Result>
    friend class ClosesWith;
    using Slot = std::unique_ptr<route_detail::PopSlot>;

    struct Entry {
        QString path;
        QString parent;
        ScreenBuilder build;
    };
    struct Page {
        QString location;
        QWidget* screen = nullptr;
        Slot onPopped;
    };

    void pushTarget(const RouteTarget& target, Slot onPopped);
    void pushScreenWith(QWidget* screen, Slot onPopped);
    // Takes the top screen off unless it is the only one or refuses: true, with what its caller is
    // to be told in `slot`, when it was taken.
    bool takeTop(Slot& slot);
    // The top screen's result reaches a caller waiting for one of its type; any other caller is told
    // the screen closed.
    template <class Result, class Value>
    bool popWith(Value&& result) {
        Slot slot;
        if (!takeTop(slot)) return false;
        if (auto* typed = dynamic_cast<route_detail::TypedPopSlot<Result>*>(slot.get()))
            typed->closedWith(std::forward<Value>(result));
        else if (slot)
            closedWithout(*slot);
        return true;
    }
    // A screen's result its route does not name: its caller is told of a close without one.
    static void closedWithout(route_detail::PopSlot& slot);

    const Entry* find(const QString& path) const;
    // The location after the redirect, or none when the redirects do not settle.
    std::optional<QString> resolve(const QString& location) const;
    QWidget* build(const QString& location, const QString& path, const RouteArgument& argument);
    QWidget* errorPage(const QString& location, const QString& reason);
    void pushPage(Page page);
    void clear();
    void showTop();

    RedirectRule m_redirect;
    std::vector<Entry> m_routes;
    std::vector<Page> m_pages;
    QPointer<QStackedWidget> m_view;
};

template <class Result>
template <class Value>
    requires std::same_as<std::remove_cvref_t<Value>, Result>
bool ClosesWith<Result>::finish(Value&& result) {
    AppRouter* router = AppRouter::of(dynamic_cast<const QWidget*>(this));
    return router && router->template popWith<Result>(std::forward<Value>(result));
}
