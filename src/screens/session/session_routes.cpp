/*
 * Fills the app's router with the session's screens, giving each route a callback that builds its
 * screen on request. registerSessionRoutes is the entry point and runs two helpers: the first adds
 * the sign-in routes, which have no parent, the second the account routes, nested under "/". A
 * route that carries data receives it as an optional, and when it is missing the callback returns
 * the screen of an earlier step instead of failing. Callbacks that need the AppContext keep a
 * reference or pointer to it, so it must outlive them.
 */
#include "screens/session/session_routes.h"

#include "config/app_router.h"
#include "screens/session/permissions_screen.h"
#include "screens/session/profile_screen.h"
#include "screens/session/edit_vendor_screen.h"
#include "widgets/screen_rights.h"
#include "providers/app_context.h"
#include "providers/shell_services.h"
#include "services/shell/pincode_service.h"
#include "widgets/device_parts.h"
#include "widgets/system_url_opener.h"
#include "screens/session/login_screen.h"
#include "screens/session/code_screen.h"
#include "screens/session/register_screen.h"
#include "screens/session/reset_password_screen.h"
#include "services/session/auth_service.h"

namespace {

void registerSignInRoutes(AppRouter& router, AppContext& context) {
    router.addRoute(QStringLiteral("/login"),
                    [&context](const RouteRequest& r) -> QWidget* { return new LoginScreen(context, r.view); });
    router.addRoute(QStringLiteral("/verify-email"),
                    [&context](const RouteRequest&) -> QWidget* { return new EmailVerificationScreen(context); });
    // An existing account's e-mail is verified for a username; without one it is a plain sign-in.
    router.addRoute(kVerifyExistingEmailRoute,
                    [&context](const RouteRequest& r, const std::optional<QString>& username) -> QWidget* {
                        // An empty name counts as a missing one, so the verification screen is not
                        // built without a username.
                        if (!username || username->isEmpty()) return new LoginScreen(context, r.view);
                        return new VerifyExistingEmailScreen(context, *username);
                    });
    // Registration needs the verified e-mail; without it the verification comes first.
    router.addRoute(kRegisterRoute,
                    [&context](const RouteRequest&, const std::optional<RegistrationExtra>& extra) -> QWidget* {
                        if (extra) return new RegisterScreen(context, *extra);
                        return new EmailVerificationScreen(context);
                    });
    router.addRoute(QStringLiteral("/forgot-password"),
                    [&context](const RouteRequest&) -> QWidget* { return new ForgotPasswordScreen(context); });
    // A reset needs the code's token; without it the request for a code comes first.
    router.addRoute(kResetPasswordRoute,
                    [&context](const RouteRequest&, const std::optional<ResetExtra>& extra) -> QWidget* {
                        // ResetPasswordScreen takes the ResetExtra by value, so its token does not
                        // depend on the request that carried it.
                        if (extra) return new ResetPasswordScreen(context, *extra);
                        return new ForgotPasswordScreen(context);
                    });
}

void registerAccountRoutes(AppRouter& router, AppContext& context) {
    const QString home = QStringLiteral("/");
    // The callbacks below run after this function has returned; they copy this pointer, also into
    // the nested builder.
    AppContext* ctx = &context;
    router.addRoute(
        QStringLiteral("/profile"),
        [ctx](const RouteRequest&) -> QWidget* {
            // Fetched when the screen is built, not at registration. The lookup callback keeps the
            // bare pointer, so the pincode service must live as long as the screen may call it.
            PincodeLookup* pincodes = &ctx->shell().pincode();
            return new ProfileScreen(*ctx,
                                     [pincodes](const QString& pincode) -> std::optional<std::pair<QString, QString>> {
                                         const auto found = pincodes->lookup(pincode);
                                         // An unknown pincode gives nullopt; a found one gives the
                                         // district first and the state second. Both are strings,
                                         // so swapping them would still compile.
                                         if (!found) return std::nullopt;
                                         return std::make_pair(found->district, found->state);
                                     });
        },
        home);
    // The settings' "Business Profile".
    router.addRoute(
        QStringLiteral("/edit-vendor"),
        [ctx](const RouteRequest&) -> QWidget* {
            // The editor goes in as a builder, not as a finished widget, so nothing of it is made
            // unless gated calls the builder.
            return screen_rights::gated(ctx->auth(), screen_rights::businessProfile, [ctx]() -> QWidget* {
                PincodeLookup* pincodes = &ctx->shell().pincode();
                return new EditVendorScreen(
                    *ctx,
                    [pincodes](const QString& pincode) -> std::optional<std::pair<QString, QString>> {
                        const auto found = pincodes->lookup(pincode);
                        if (!found) return std::nullopt;
                        return std::make_pair(found->district, found->state);
                    },
                    DeviceParts::get().locationSource());
            });
        },
        home);
    // This screen needs nothing from the AppContext; each one built gets an opener of its own.
    router.addRoute(
        QStringLiteral("/permissions"),
        [](const RouteRequest&) -> QWidget* { return new PermissionsScreen(std::make_shared<SystemUrlOpener>()); },
        home);
}

} // namespace

void registerSessionRoutes(AppRouter& router, AppContext& context) {
    registerSignInRoutes(router, context);
    registerAccountRoutes(router, context);
}
