#pragma once

#include "config/app_router.h"

class AppContext;
struct RegistrationExtra;
struct ResetExtra;

// An existing account's e-mail verification, for its username.
inline const Route<QString> kVerifyExistingEmailRoute{QStringLiteral("/verify-existing-email")};
inline const Route<RegistrationExtra> kRegisterRoute{QStringLiteral("/register")};
inline const Route<ResetExtra> kResetPasswordRoute{QStringLiteral("/reset-password")};

// The session's routes: the sign-in routes (top level, the ones a signed-out terminal may open)
// and the profile, user and permission screens, nested under the home screen "/" (registered
// before them).
void registerSessionRoutes(AppRouter& router, AppContext& context);
