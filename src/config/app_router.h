#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrlQuery>
#include <any>
#include <functional>
#include <optional>
#include <vector>

#include <QStackedWidget>
class QWidget;
class AppRouter;

// What a screen is built from: the location opened (path and query), the route's argument (empty
// when none was given) and the router, for the screen's own navigation.
struct RouteRequest {
    QString location;
    QString path;
    QUrlQuery query;
    std::any extra;
    AppRouter* router = nullptr;
    // The view the screen is put into. A screen built inside it is styled once; one built apart is
    // styled again, child by child, when it is put there.
    QWidget* view = nullptr;

    // The argument when it is a T, else none.
    template <class T>
    std::optional<T> extraAs() const {
        if (const T* value = std::any_cast<T>(&extra)) return *value;
        return std::nullopt;
    }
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
    bool hasRoute(const QString& path) const;
    // The registered paths, in registration order.
    QStringList routePaths() const;

    // The widget that shows the top screen; owned by the caller once placed in a layout.
    QStackedWidget* view() const { return m_view; }

    void go(const QString& location, std::any extra = {});
    void push(const QString& location, std::any extra = {}, PopCallback onPopped = {});
    // Puts the route's screen in place of the top one, so that going back skips the screen it
    // replaced; the replaced screen's pop callback gets no result. With an empty stack it is push().
    void replace(const QString& location, std::any extra = {});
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
    QWidget* build(const QString& location, const QString& path, const std::any& extra);
    QWidget* errorPage(const QString& location, const QString& reason);
    void pushPage(Page page);
    void clear();
    void showTop();

    RedirectRule m_redirect;
    std::vector<Route> m_routes;
    std::vector<Page> m_pages;
    QPointer<QStackedWidget> m_view;
};
