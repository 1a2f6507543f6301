/*
 * Fills the application's route table and wires the router to the session and version state. Each
 * route pairs a path with a builder that makes a new widget per request; a nested route also names
 * its parent path, while a top-level one names none. Builders that need an argument test the
 * request's extra and choose another screen when it doesn't fit, so a path opened without its
 * argument still yields a widget. Before a router is handed out, its redirect reads the live
 * sign-in and update state, its table is filled, and the router notifier's signal is tied to its
 * refresh.
 */
#include "config/app_routes.h"

#include "config/app_router.h"
#include "models/invoice.h"
#include "models/party.h"
#include "providers/app_context.h"
#include "providers/auth_notifier.h"
#include "providers/router_notifier.h"
#include "providers/version_notifier.h"
#include "screens/session/login_screen.h"
#include "screens/shell/placeholder_screen.h"
#include "services/session/auth_service.h"

namespace {

// A screen whose own issue has not landed yet.
AppRouter::ScreenBuilder placeholder(const QString& screenName, const QString& title) {
    // Both strings are captured by value because the builder runs long after this call has
    // returned; captured references would dangle by then.
    return [screenName, title](const RouteRequest& request) -> QWidget* {
        return new PlaceholderScreen(screenName, title, request.location);
    };
}

} // namespace

// The builders for "/login" and "/verify-existing-email" hold the context by reference, so it must
// outlive the router they are registered with.
void registerAppRoutes(AppRouter& router, AppContext& context) {
    const QString home = QStringLiteral("/");
    router.addRoute(home, placeholder(QStringLiteral("HomeScreen"), QStringLiteral("Home")));

    // Nested under "/": going back from any of them returns to the home screen.
    router.addRoute(QStringLiteral("/dashboard"),
                    placeholder(QStringLiteral("DashboardScreen"), QStringLiteral("Dashboard")), home);
    router.addRoute(QStringLiteral("/customers"),
                    placeholder(QStringLiteral("CustomersScreen"), QStringLiteral("Customers")), home);
    // The third argument is the parent path, here the list rather than home. Going back from
    // "/customers/add" therefore leads to "/customers", and from there to "/".
    router.addRoute(QStringLiteral("/customers/add"),
                    placeholder(QStringLiteral("AddCustomerScreen"), QStringLiteral("Add Customer")),
                    QStringLiteral("/customers"));
    router.addRoute(
        QStringLiteral("/customers/edit"),
        [](const RouteRequest& r) -> QWidget* {
            // Editing and adding share one screen name, and only the title tells them apart: with
            // a Customer in the request it reads "Edit Customer", without one "Add Customer".
            if (r.extraAs<Customer>())
                return new PlaceholderScreen(QStringLiteral("AddCustomerScreen"), QStringLiteral("Edit Customer"),
                                             r.location);
            return new PlaceholderScreen(QStringLiteral("AddCustomerScreen"), QStringLiteral("Add Customer"),
                                         r.location);
        },
        QStringLiteral("/customers"));
    router.addRoute(
        QStringLiteral("/customers/detail"),
        [](const RouteRequest& r) -> QWidget* {
            if (r.extraAs<Customer>())
                return new PlaceholderScreen(QStringLiteral("CustomerDetailScreen"), QStringLiteral("Customer Details"),
                                             r.location);
            // With no Customer to show, the list takes the place of the details. This is no
            // redirect: the screen still receives the requested location, "/customers/detail", and
            // the route keeps "/customers" as its parent.
            return new PlaceholderScreen(QStringLiteral("CustomersScreen"), QStringLiteral("Customers"), r.location);
        },
        QStringLiteral("/customers"));
    router.addRoute(QStringLiteral("/suppliers"),
                    placeholder(QStringLiteral("SuppliersScreen"), QStringLiteral("Suppliers")), home);
    router.addRoute(QStringLiteral("/products"),
                    placeholder(QStringLiteral("ProductsScreen"), QStringLiteral("Products")), home);
    router.addRoute(QStringLiteral("/invoices"),
                    placeholder(QStringLiteral("InvoicesScreen"), QStringLiteral("Invoices")), home);
    router.addRoute(
        QStringLiteral("/invoices/detail"),
        [](const RouteRequest& r) -> QWidget* {
            // Same rule as for a customer's details: the request must carry an Invoice, or the
            // invoice list is built under the detail path.
            if (r.extraAs<Invoice>())
                return new PlaceholderScreen(QStringLiteral("InvoiceDetailScreen"), QStringLiteral("Invoice Details"),
                                             r.location);
            return new PlaceholderScreen(QStringLiteral("InvoicesScreen"), QStringLiteral("Invoices"), r.location);
        },
        QStringLiteral("/invoices"));
    router.addRoute(QStringLiteral("/purchases"),
                    placeholder(QStringLiteral("PurchasesScreen"), QStringLiteral("Purchases")), home);
    router.addRoute(QStringLiteral("/create-invoice"),
                    placeholder(QStringLiteral("CreateInvoiceScreen"), QStringLiteral("New Bill")), home);
    router.addRoute(QStringLiteral("/purchase-entry"),
                    placeholder(QStringLiteral("PurchaseEntryScreen"), QStringLiteral("Purchase Entry")), home);
    router.addRoute(QStringLiteral("/sync"), placeholder(QStringLiteral("SyncScreen"), QStringLiteral("Sync")), home);
    router.addRoute(QStringLiteral("/settings"),
                    placeholder(QStringLiteral("SettingsScreen"), QStringLiteral("Settings")), home);
    router.addRoute(QStringLiteral("/profile"), placeholder(QStringLiteral("ProfileScreen"), QStringLiteral("Profile")),
                    home);
    router.addRoute(QStringLiteral("/users"), placeholder(QStringLiteral("UsersScreen"), QStringLiteral("Users")),
                    home);
    router.addRoute(QStringLiteral("/permissions"),
                    placeholder(QStringLiteral("PermissionsScreen"), QStringLiteral("Permissions")), home);
    router.addRoute(QStringLiteral("/chat"), placeholder(QStringLiteral("ChatScreen"), QStringLiteral("Team Chat")),
                    home);
    router.addRoute(QStringLiteral("/product-suggestions"),
                    placeholder(QStringLiteral("ProductSuggestionsScreen"), QStringLiteral("Product Suggestions")),
                    home);
    // Its argument type (the transaction type and party) comes with the money-transaction screens;
    // without an argument it is a second home screen on top of the first.
    router.addRoute(
        QStringLiteral("/transaction-recording"),
        [](const RouteRequest& r) -> QWidget* {
            // Only the presence of an argument is tested, not its type, unlike the routes that use
            // extraAs. A value of any type selects the recording screen.
            if (r.extra.has_value())
                return new PlaceholderScreen(QStringLiteral("TransactionRecordingScreen"),
                                             QStringLiteral("Record Transaction"), r.location);
            return new PlaceholderScreen(QStringLiteral("HomeScreen"), QStringLiteral("Home"), r.location);
        },
        home);
    router.addRoute(QStringLiteral("/dues"), placeholder(QStringLiteral("DuesScreen"), QStringLiteral("Dues")), home);

    // Top level.
    router.addRoute(QStringLiteral("/login"),
                    [&context](const RouteRequest&) -> QWidget* { return new LoginScreen(context); });
    router.addRoute(QStringLiteral("/verify-email"),
                    placeholder(QStringLiteral("EmailVerificationScreen"), QStringLiteral("Verify Email")));
    // Reached with a username as the argument. The path has no parent, like the other routes
    // around it.
    router.addRoute(QStringLiteral("/verify-existing-email"), [&context](const RouteRequest& r) -> QWidget* {
        const auto username = r.extraAs<QString>();
        // The missing case is tested first, so the dereference is reached only with a value. An
        // empty username counts as none, and both cases show the login screen.
        if (!username || username->isEmpty()) return new LoginScreen(context);
        return new PlaceholderScreen(QStringLiteral("VerifyExistingEmailScreen"), QStringLiteral("Verify Email"),
                                     r.location);
    });
    router.addRoute(QStringLiteral("/register"), [](const RouteRequest& r) -> QWidget* {
        // Registration needs the data carried in RegistrationExtra; without it the user gets the
        // email verification screen, the same one "/verify-email" builds.
        if (r.extraAs<RegistrationExtra>())
            return new PlaceholderScreen(QStringLiteral("RegisterScreen"), QStringLiteral("Register"), r.location);
        return new PlaceholderScreen(QStringLiteral("EmailVerificationScreen"), QStringLiteral("Verify Email"),
                                     r.location);
    });
    router.addRoute(QStringLiteral("/forgot-password"),
                    placeholder(QStringLiteral("ForgotPasswordScreen"), QStringLiteral("Forgot Password")));
    router.addRoute(QStringLiteral("/reset-password"), [](const RouteRequest& r) -> QWidget* {
        // Without a ResetExtra there is nothing to reset with, so the request for the password
        // reset is shown instead, as under "/forgot-password".
        if (r.extraAs<ResetExtra>())
            return new PlaceholderScreen(QStringLiteral("ResetPasswordScreen"), QStringLiteral("Reset Password"),
                                         r.location);
        return new PlaceholderScreen(QStringLiteral("ForgotPasswordScreen"), QStringLiteral("Forgot Password"),
                                     r.location);
    });
    router.addRoute(QStringLiteral("/force-update"),
                    placeholder(QStringLiteral("ForceUpdateScreen"), QStringLiteral("Update Required")));
}

// The caller owns the returned router, and the context must outlive it: the redirect keeps raw
// pointers to two of its notifiers.
std::unique_ptr<AppRouter> createAppRouter(AppContext& context) {
    // Plain pointers are taken so that the redirect can copy them; a reference to these locals
    // would dangle once this function returns.
    AuthNotifier* auth = &context.authState();
    VersionNotifier* version = &context.versionState();
    // Both flags are read inside the callback, at each call, so a sign-in or a newly required
    // update counts from the next redirect on. Reading them here once would freeze their values.
    auto router = std::make_unique<AppRouter>([auth, version](const QString& location) {
        return appRedirect(location, auth->isSignedIn(), version->updateRequired());
    });
    // The table is filled before the signal is connected, so a refresh set off by the notifier
    // never meets a router without routes.
    registerAppRoutes(*router, context);
    // The router is the receiver, so Qt drops the connection when it is destroyed. Returning the
    // unique_ptr moves only the ownership; the object keeps its address and the connection stays
    // good.
    QObject::connect(&context.routerNotifier(), &RouterNotifier::changed, router.get(), &AppRouter::refresh);
    return router;
}
