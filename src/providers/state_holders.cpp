/*
 * Makes the objects the screens watch, each on first use, and connects them to the session and the
 * context. The router's holder is built on the auth and version holders, so asking for it makes
 * those two as well. The network holder is the one with a signal wired here, which passes its
 * changes to the auth service.
 */
#include "providers/state_holders.h"

#include "providers/app_context.h"
#include "providers/app_lifecycle.h"
#include "providers/auth_notifier.h"
#include "providers/connectivity_notifier.h"
#include "providers/navigation_provider.h"
#include "providers/router_notifier.h"
#include "providers/service_registry.h"
#include "providers/session_services.h"
#include "providers/version_notifier.h"
#include "services/session/app_version_service.h"
#include "services/session/auth_service.h"

AuthNotifier& StateHolders::authState() {
    return m_registry.lazy(m_authState, [this] { return std::make_unique<AuthNotifier>(m_context.session().auth()); });
}

ConnectivityNotifier& StateHolders::connectivity() {
    return m_registry.lazy(m_connectivity, [this] {
        auto notifier = std::make_unique<ConnectivityNotifier>();
        // The auth service is held as a plain pointer and must outlive the notifier. The notifier
        // is both sender and context of the connection, so the connection ends when it is
        // destroyed.
        AuthService* session = &m_context.session().auth();
        // A ping on every change to a state other than none, while someone is signed in.
        QObject::connect(notifier.get(), &ConnectivityNotifier::changed, notifier.get(),
                         [session](ConnectivityKind kind) { session->connectivityChanged(kind); });
        return notifier;
    });
}

VersionNotifier& StateHolders::versionState() {
    return m_registry.lazy(m_versionState, [this] {
        // The notifier gets a question to ask, not an answer, so the policy is read when the check
        // runs.
        AppVersionService* version = &m_context.session().appVersion();
        return std::make_unique<VersionNotifier>([version] { return version->isUpdateRequired(); });
    });
}

RouterNotifier& StateHolders::routerNotifier() {
    // The accessors are used instead of the member pointers, which are null until their holders
    // have been made.
    return m_registry.lazy(m_routerNotifier,
                           [this] { return std::make_unique<RouterNotifier>(authState(), versionState()); });
}

NavigationIndex& StateHolders::navigationIndex() {
    return m_registry.lazy(m_navigationIndex, [] { return std::make_unique<NavigationIndex>(); });
}

AppLifecycleListener& StateHolders::lifecycle() {
    return m_registry.lazy(m_lifecycle, [this] {
        // Both lifecycles are looked up in the context when the listener asks for them, so they
        // need not be there when it is made.
        AppContext* context = &m_context;
        return std::make_unique<AppLifecycleListener>([context] { return context->syncLifecycle(); },
                                                      [context] { return context->chatLifecycle(); });
    });
}
