/*
 * Tells the router how to build each customer page, the transaction recording page and the dues
 * page. Every route gets a function that makes a fresh screen when it is opened, drawing its
 * services from the shared context at that moment. Routes that expect an argument receive it as an
 * optional and choose another screen, or an empty form, when it is missing.
 */
#include "screens/customers/customers_routes.h"

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/books_services.h"
#include "providers/customer_services.h"
#include "providers/purchasing_services.h"
#include "providers/shell_services.h"
#include "screens/customers/add_customer_screen.h"
#include "screens/customers/customer_detail_screen.h"
#include "screens/customers/customers_screen.h"
#include "screens/customers/dues_screen.h"
#include "screens/customers/transaction_recording_screen.h"
#include "screens/home/home_screen.h"

void registerCustomersRoutes(AppRouter& router, AppContext& context) {
    // The functions below are kept by the router and run after this call has returned, so the
    // context must live as long as routes can be opened.
    AppContext* ctx = &context;
    const QString customers = QStringLiteral("/customers");
    // Adding and editing share this maker: an empty optional opens a blank form, and a customer
    // opens it for editing.
    const auto form = [ctx](std::optional<Customer> editing) -> QWidget* {
        AddCustomerScreen::Services services{ctx->customers().customers(), ctx->vendors(), ctx->shell().pincode(),
                                             ctx->auth(), ctx->systemTime()};
        return new AddCustomerScreen(services, std::move(editing));
    };
    router.addRoute(
        customers, [ctx](const RouteRequest&) -> QWidget* { return new CustomersScreen(*ctx); }, QStringLiteral("/"));
    router.addRoute(
        kAddCustomerRoute, [form](const RouteRequest&) { return form(std::nullopt); }, customers);
    router.addRoute(
        kEditCustomerRoute,
        [form](const RouteRequest&, const std::optional<Customer>& editing) { return form(editing); }, customers);
    router.addRoute(
        kCustomerDetailRoute,
        [ctx](const RouteRequest&, const std::optional<Customer>& customer) -> QWidget* {
            // The detail screen needs a customer for its id; without one the list is shown to pick
            // from.
            if (customer) return new CustomerDetailScreen(*ctx, *customer);
            return new CustomersScreen(*ctx);
        },
        customers);

    // Without its argument the recording screen has nothing to record: the home screen stands in.
    router.addRoute(
        kTransactionRecordingRoute,
        [ctx](const RouteRequest& r, const std::optional<TransactionRecordingExtra>& extra) -> QWidget* {
            if (!extra) return new HomeScreen(*ctx, r.router);
            TransactionRecordingScreen::Services services{ctx->customers().transactionRecording(),
                                                          ctx->customers().customers(), ctx->purchasing().suppliers(),
                                                          ctx->vendors()};
            return new TransactionRecordingScreen(services, *extra);
        },
        QStringLiteral("/"));
    router.addRoute(
        QStringLiteral("/dues"),
        [ctx](const RouteRequest&) -> QWidget* {
            // The dues page takes services from both sides, customers and suppliers, and needs no
            // argument.
            DuesScreen::Services services{ctx->customers().customers(), ctx->purchasing().suppliers(),
                                          ctx->books().financial(), ctx->auth()};
            return new DuesScreen(services);
        },
        QStringLiteral("/"));
}
