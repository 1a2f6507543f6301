#include "screens/session/session_routes.h"

#include "config/app_router.h"
#include "screens/session/permissions_screen.h"
#include "screens/session/profile_screen.h"
#include "screens/session/edit_vendor_screen.h"
#include "providers/app_context.h"
#include "providers/shell_services.h"
#include "services/shell/pincode_service.h"
#include "widgets/positioning_location_source.h"
#include "widgets/system_url_opener.h"
#include "screens/session/login_screen.h"
#include "screens/shell/placeholder_screen.h"
#include "services/session/auth_service.h"

namespace {

AppRouter::ScreenBuilder placeholder(const char* screenName, const char* title) {
    return PlaceholderScreen::builder(QString::fromLatin1(screenName), QString::fromLatin1(title));
}

void registerSignInRoutes(AppRouter& router, AppContext& context) {
    router.addRoute(QStringLiteral("/login"),
                    [&context](const RouteRequest&) -> QWidget* { return new LoginScreen(context); });
    router.addRoute(QStringLiteral("/verify-email"), placeholder("EmailVerificationScreen", "Verify Email"));
    // An existing account's e-mail is verified for a username; without one it is a plain sign-in.
    router.addRoute(QStringLiteral("/verify-existing-email"), [&context](const RouteRequest& r) -> QWidget* {
        const auto username = r.extraAs<QString>();
        if (!username || username->isEmpty()) return new LoginScreen(context);
        return new PlaceholderScreen(QStringLiteral("VerifyExistingEmailScreen"), QStringLiteral("Verify Email"),
                                     r.location);
    });
    // Registration needs the verified e-mail; without it the verification comes first.
    router.addRoute(QStringLiteral("/register"), [](const RouteRequest& r) -> QWidget* {
        if (r.extraAs<RegistrationExtra>())
            return new PlaceholderScreen(QStringLiteral("RegisterScreen"), QStringLiteral("Register"), r.location);
        return new PlaceholderScreen(QStringLiteral("EmailVerificationScreen"), QStringLiteral("Verify Email"),
                                     r.location);
    });
    router.addRoute(QStringLiteral("/forgot-password"), placeholder("ForgotPasswordScreen", "Forgot Password"));
    // A reset needs the code's token; without it the request for a code comes first.
    router.addRoute(QStringLiteral("/reset-password"), [](const RouteRequest& r) -> QWidget* {
        if (r.extraAs<ResetExtra>())
            return new PlaceholderScreen(QStringLiteral("ResetPasswordScreen"), QStringLiteral("Reset Password"),
                                         r.location);
        return new PlaceholderScreen(QStringLiteral("ForgotPasswordScreen"), QStringLiteral("Forgot Password"),
                                     r.location);
    });
}

void registerAccountRoutes(AppRouter& router, AppContext& context) {
    const QString home = QStringLiteral("/");
    AppContext* ctx = &context;
    router.addRoute(
        QStringLiteral("/profile"),
        [ctx](const RouteRequest&) -> QWidget* {
            PincodeLookup* pincodes = &ctx->shell().pincode();
            return new ProfileScreen(*ctx,
                                     [pincodes](const QString& pincode) -> std::optional<std::pair<QString, QString>> {
                                         const auto found = pincodes->lookup(pincode);
                                         if (!found) return std::nullopt;
                                         return std::make_pair(found->district, found->state);
                                     });
        },
        home);
    // The settings' "Business Profile".
    router.addRoute(
        QStringLiteral("/edit-vendor"),
        [ctx](const RouteRequest&) -> QWidget* {
            PincodeLookup* pincodes = &ctx->shell().pincode();
            return new EditVendorScreen(
                *ctx,
                [pincodes](const QString& pincode) -> std::optional<std::pair<QString, QString>> {
                    const auto found = pincodes->lookup(pincode);
                    if (!found) return std::nullopt;
                    return std::make_pair(found->district, found->state);
                },
                std::make_shared<PositioningLocationSource>());
        },
        home);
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
