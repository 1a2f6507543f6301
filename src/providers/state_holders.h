#pragma once

class AppContext;
class AppLifecycleListener;
class AuthNotifier;
class ConnectivityNotifier;
class NavigationIndex;
class RouterNotifier;
class ServiceRegistry;
class VersionNotifier;

// The state the screens watch, on the context's (the GUI) thread.
class StateHolders {
public:
    StateHolders(ServiceRegistry& registry, AppContext& context) : m_registry(registry), m_context(context) {}

    AuthNotifier& authState();
    // The network state; made on first use, when it starts passing changes to the session.
    ConnectivityNotifier& connectivity();
    VersionNotifier& versionState();
    RouterNotifier& routerNotifier();
    NavigationIndex& navigationIndex();
    AppLifecycleListener& lifecycle();

private:
    ServiceRegistry& m_registry;
    AppContext& m_context;

    AuthNotifier* m_authState = nullptr;
    ConnectivityNotifier* m_connectivity = nullptr;
    VersionNotifier* m_versionState = nullptr;
    RouterNotifier* m_routerNotifier = nullptr;
    NavigationIndex* m_navigationIndex = nullptr;
    AppLifecycleListener* m_lifecycle = nullptr;
};
