/*
 * Keeps a stack of screens inside one QStackedWidget and opens them by path. A location goes
 * through the redirect rule first; then go() rebuilds the whole stack, while pushTarget() adds a
 * single screen on top. Pages enter through pushPage(), and showTop() afterwards brings the view,
 * the focus and locationChanged in line with the end of m_pages. takeTop() removes a page and
 * hands its pop handler back, so that the caller runs it once the stack is consistent again.
 * Routes have to be registered before a location that uses them is opened.
 */
#include "config/app_router.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Dynamic property on the view that links it to its router: the constructor sets it, of() searches
// for it and the destructor removes it.
const char* const kRouterProperty = "quarnoRouter";

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// The path of a location: everything before "?" or "#".
QString pathOf(const QString& location) {
    qsizetype end = location.size();
    // The earlier of the two marks wins: for "/a#b?c" the "?" gives 4, then the "#" lowers it to
    // 2, leaving "/a".
    for (const QChar c : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = location.indexOf(c);
        if (at >= 0 && at < end) end = at;
    }
    return location.left(end);
}

// "/a?x=1#top" gives "x=1"; a location without "?" gives an empty query.
QUrlQuery queryOf(const QString& location) {
    const qsizetype at = location.indexOf(QLatin1Char('?'));
    if (at < 0) return {};
    QString query = location.mid(at + 1);
    const qsizetype hash = query.indexOf(QLatin1Char('#'));
    if (hash >= 0) query.truncate(hash);
    return QUrlQuery(query);
}

} // namespace

// Matches the whole string, so the caller has to strip the query first, as resolve() and refresh()
// do.
bool isSignInRoute(const QString& path) {
    static const QStringList routes{QStringLiteral("/login"),           QStringLiteral("/register"),
                                    QStringLiteral("/verify-email"),    QStringLiteral("/verify-existing-email"),
                                    QStringLiteral("/forgot-password"), QStringLiteral("/reset-password")};
    return routes.contains(path);
}

// The update check comes first, so it holds for signed-in and signed-out users alike. Each branch
// returns none at its own destination, which lets the loop in resolve() settle: signed out, "/"
// leads to "/login", and "/login" stays.
std::optional<QString> appRedirect(const QString& location, bool signedIn, bool updateRequired) {
    qDebug().noquote() << "AppRouter: [ROUTER] Redirect evaluation at " + location + ". Auth: " + boolText(signedIn) +
                              ", UpdateRequired: " + boolText(updateRequired);
    if (updateRequired) {
        if (location == QStringLiteral("/force-update")) return std::nullopt;
        qDebug() << "AppRouter: [REDIRECT] -> /force-update (Critical: Update Required)";
        return QStringLiteral("/force-update");
    }
    if (!signedIn) {
        if (isSignInRoute(location)) return std::nullopt;
        qDebug() << "AppRouter: [REDIRECT] -> /login (Critical: Logged Out)";
        return QStringLiteral("/login");
    }
    if (isSignInRoute(location)) {
        qDebug().noquote() << "AppRouter: [REDIRECT] -> / (Normalizing from " + location + ")";
        return QStringLiteral("/");
    }
    return std::nullopt;
}

AppRouter::AppRouter(RedirectRule redirect, QObject* parent)
    : QObject(parent), m_redirect(std::move(redirect)), m_view(new QStackedWidget) {
    m_view->setObjectName(QStringLiteral("routerView"));
    // Stored as QObject* because of() reads that very type back out of the variant.
    m_view->setProperty(kRouterProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

// m_view is a QPointer, so it is null here if a parent widget has already destroyed the view. A
// view that was never given a parent still belongs to the router and is deleted with it.
AppRouter::~AppRouter() {
    if (m_view) {
        // An invalid variant removes the property, so of() no longer finds this router from
        // screens in a view that outlives it.
        m_view->setProperty(kRouterProperty, QVariant());
        if (!m_view->parent()) delete m_view.data();
    }
}

// Climbs from the widget itself through its parents, so the nearest enclosing router view decides.
// Null comes back for a null widget or one outside such a view.
AppRouter* AppRouter::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kRouterProperty);
        if (v.isValid()) return qobject_cast<AppRouter*>(v.value<QObject*>());
    }
    return nullptr;
}

// The assertion is compiled out of release builds. Registering parents first means each step up
// the parent chain in go() reaches an earlier entry, so that walk ends.
void AppRouter::addRoute(const QString& path, ScreenBuilder build, const QString& parent) {
    Q_ASSERT(parent.isEmpty() || find(parent));
    m_routes.push_back(Entry{path, parent, std::move(build)});
}

bool AppRouter::hasRoute(const QString& path) const { return find(path) != nullptr; }

QStringList AppRouter::routePaths() const {
    QStringList paths;
    for (const Entry& route : m_routes) paths << route.path;
    return paths;
}

// The first match wins, so a second registration of the same path is not reached. The pointer goes
// into m_routes and may dangle after the next addRoute().
const AppRouter::Entry* AppRouter::find(const QString& path) const {
    for (const Entry& route : m_routes)
        if (route.path == path) return &route;
    return nullptr;
}

// The rule sees the path alone, but its answer replaces the whole location, so a redirect drops
// the query. Without one, the query is kept.
std::optional<QString> AppRouter::resolve(const QString& location) const {
    QString current = location;
    for (int redirects = 0;; ++redirects) {
        const auto next = m_redirect ? m_redirect(pathOf(current)) : std::nullopt;
        if (!next || *next == current) return current;
        // Five redirects are followed; a sixth one asked for gives none, which callers turn into
        // an error page.
        if (redirects == kRedirectLimit) return std::nullopt;
        current = *next;
    }
}

QWidget* AppRouter::errorPage(const QString& location, const QString& reason) {
    qDebug().noquote() << "AppRouter: [ROUTER] ✗ " + reason + ": " + location;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("routerErrorPage"));
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(QStringLiteral("Page not found"), page);
    title->setProperty("role", QStringLiteral("appBarTitle"));
    auto* detail = new QLabel(reason + QStringLiteral(": ") + location, page);
    detail->setObjectName(QStringLiteral("routerErrorDetail"));
    // The location may hold any text; plain format keeps Qt from rendering markup in it.
    detail->setTextFormat(Qt::PlainText);
    layout->addStretch();
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(detail, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

// The path must be registered, since the entry is used unchecked; go() and pushTarget() look it up
// beforehand.
QWidget* AppRouter::build(const QString& location, const QString& path, const RouteArgument& argument) {
    const Entry* route = find(path);
    RouteRequest request{location, path, queryOf(location), argument, this, m_view};
    return route->build(request);
}

// Empties the stack without asking a PopGuard and without calling the pages' pop handlers.
// Deletion is deferred because the navigation may have been started from code of one of these
// screens.
void AppRouter::clear() {
    for (Page& page : m_pages) {
        m_view->removeWidget(page.screen);
        page.screen->deleteLater();
    }
    m_pages.clear();
}

void AppRouter::pushPage(Page page) {
    // Parenting a widget clears the focus it holds, so a field a screen focused while being built (a
    // search page's query) would lose it; it is set again once the screen is in the view.
    const QPointer<QWidget> wanted = page.screen->focusWidget();
    // The view becomes the screen's parent here and so owns it.
    m_view->addWidget(page.screen);
    if (wanted && wanted != page.screen && page.screen->isAncestorOf(wanted)) wanted->setFocus(Qt::OtherFocusReason);
    m_pages.push_back(std::move(page));
}

// Must follow every change to the top of m_pages. The signal goes out last, when the view and the
// stack already agree, and also when the new top has the same location as before.
void AppRouter::showTop() {
    if (m_pages.empty()) return;
    QWidget* top = m_pages.back().screen;
    m_view->setCurrentWidget(top);
    // A screen that put the typing focus in one of its fields (a search page's query) keeps it
    // there; coming back to a screen gives the focus back to the field it was in.
    QWidget* wanted = top->focusWidget();
    (wanted && top->isAncestorOf(wanted) ? wanted : top)->setFocus(Qt::OtherFocusReason);
    qDebug().noquote() << "AppRouter: [ROUTER] Showing " + m_pages.back().location;
    Q_EMIT locationChanged(m_pages.back().location);
}

void AppRouter::go(const RouteTarget& target) {
    const QString& location = target.location();
    const auto resolved = resolve(location);
    // Cleared before any builder runs, so a builder sees a stack holding at most the parents of
    // its own route.
    clear();
    if (!resolved) {
        pushPage(Page{location, errorPage(location, QStringLiteral("Too many redirects")), {}});
        showTop();
        return;
    }
    const QString path = pathOf(*resolved);
    const Entry* route = find(path);
    if (!route) {
        pushPage(Page{*resolved, errorPage(*resolved, QStringLiteral("No route for this path")), {}});
        showTop();
        return;
    }
    // The route and every route it is nested under, outermost first.
    QStringList chain;
    // With "/a/b" nested under "/a", prepending while walking upwards yields "/a", "/a/b", the
    // order in which the pages are pushed.
    for (const Entry* r = route; r; r = r->parent.isEmpty() ? nullptr : find(r->parent)) chain.prepend(r->path);
    for (const QString& p : chain) {
        // The query stays with the target: "/a/b?x=1" gives pages at "/a" and "/a/b?x=1". The
        // argument goes to every builder in the chain, and a keyed builder sees it only if its
        // type matches.
        const QString pageLocation = p == path ? *resolved : p;
        pushPage(Page{pageLocation, build(pageLocation, p, target.argument()), {}});
    }
    showTop();
}

// Unlike go(), builds just the route's own screen, not its parents. When a redirect applies, the
// stack is replaced and onPopped is dropped uncalled.
void AppRouter::pushTarget(const RouteTarget& target, Slot onPopped) {
    const QString& location = target.location();
    const auto resolved = resolve(location);
    if (resolved && *resolved != location) {
        // A redirected push is a move to where the redirect leads, not a screen on top.
        go(RouteTarget(*resolved, target.argument()));
        return;
    }
    QWidget* screen = nullptr;
    if (!resolved)
        screen = errorPage(location, QStringLiteral("Too many redirects"));
    else if (!find(pathOf(location)))
        screen = errorPage(location, QStringLiteral("No route for this path"));
    else
        screen = build(location, pathOf(location), target.argument());
    // An error page carries the handler too, so closing it tells the caller like any other screen.
    pushPage(Page{location, screen, std::move(onPopped)});
    showTop();
}

// The redirect is checked before the top is touched, because a redirected replace turns into go().
// The old screen is not asked through PopGuard.
void AppRouter::replace(const RouteTarget& target) {
    const auto resolved = resolve(target.location());
    if (resolved && *resolved != target.location()) {
        go(RouteTarget(*resolved, target.argument()));
        return;
    }
    Slot replacedSlot;
    if (!m_pages.empty()) {
        Page replaced = std::move(m_pages.back());
        m_pages.pop_back();
        m_view->removeWidget(replaced.screen);
        replaced.screen->deleteLater();
        replacedSlot = std::move(replaced.onPopped);
    }
    push(target);
    // Told last, so a handler that navigates itself finds the new screen already in place.
    if (replacedSlot) replacedSlot->closed();
}

void AppRouter::pushScreenWith(QWidget* screen, Slot onPopped) {
    pushPage(Page{location(), screen, std::move(onPopped)});
    showTop();
}

// On false, both the stack and `slot` are left as they were.
bool AppRouter::takeTop(Slot& slot) {
    if (!canPop()) return false;
    // The guard is an optional second base of the screen, hence the cast across; a screen without
    // it can be closed freely.
    if (const auto* guard = dynamic_cast<const PopGuard*>(m_pages.back().screen); guard && !guard->allowPop())
        return false;
    Page page = std::move(m_pages.back());
    m_pages.pop_back();
    m_view->removeWidget(page.screen);
    // ClosesWith::finish() gets here while running as a member of this screen, and popWith() still
    // reads the result afterwards, so the screen must outlive the call.
    page.screen->deleteLater();
    showTop();
    slot = std::move(page.onPopped);
    return true;
}

// The slot is null when the screen was opened without a handler.
bool AppRouter::maybePop() {
    Slot slot;
    if (!takeTop(slot)) return false;
    if (slot) slot->closed();
    return true;
}

// popWith() comes here when the waiting slot is for another type: a handler expecting a QString
// result gets none if the screen closes with an int.
void AppRouter::closedWithout(route_detail::PopSlot& slot) {
    // A screen registered under a key whose result is not the one it closes with.
    qWarning() << "AppRouter: a screen closed with a result its route does not name";
    slot.closed();
}

// When the rule lets the location stand, the stack and its screens remain untouched; otherwise
// go() rebuilds it, without the old argument.
void AppRouter::refresh() {
    if (m_pages.empty()) return;
    const QString current = m_pages.back().location;
    const auto next = m_redirect ? m_redirect(pathOf(current)) : std::nullopt;
    if (next && *next != current) go(*next);
}

QString AppRouter::location() const { return m_pages.empty() ? QString() : m_pages.back().location; }

QWidget* AppRouter::currentScreen() const { return m_pages.empty() ? nullptr : m_pages.back().screen; }

// A screen added with pushScreen() repeats the location beneath it, so neighbours can be equal.
QStringList AppRouter::stackLocations() const {
    QStringList locations;
    for (const Page& page : m_pages) locations << page.location;
    return locations;
}
