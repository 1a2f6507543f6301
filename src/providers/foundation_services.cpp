/*
 * Makes the base services on demand, each through the registry from the context's stores,
 * preferences and clock. An accessor passes the registry its own pointer and a factory, so a
 * service costs nothing until it is asked for. The factories take their parts from the context
 * when they run, not when this object is constructed.
 */
#include "providers/foundation_services.h"

#include "providers/app_context.h"
#include "providers/service_registry.h"
#include "utils/certificate_pinning.h"
#include "utils/device_id_service.h"
#include "utils/secure_storage_wrapper.h"
#include "utils/security_utils.h"
#include "utils/system_time.h"
#include "utils/terminal_id.h"

// The signing key is only kept here; it is put to use when security() first makes its service, and
// an absent key is passed on as absent.
FoundationServices::FoundationServices(ServiceRegistry& registry, AppContext& context,
                                       std::optional<QString> signingKey)
    : m_registry(registry), m_context(context), m_signingKey(std::move(signingKey)) {}

SecureStorageWrapper& FoundationServices::secureStorage() {
    return m_registry.lazy(m_secureStorage, [this] {
        return std::make_unique<SecureStorageWrapper>(m_context.secureStore(), m_context.preferences(),
                                                      m_context.secretScope());
    });
}

SecurityUtils& FoundationServices::security() {
    return m_registry.lazy(m_security,
                           [this] { return std::make_unique<SecurityUtils>(m_context.secureStore(), m_signingKey); });
}

DeviceIdService& FoundationServices::deviceId() {
    return m_registry.lazy(m_deviceId, [this] {
        return std::make_unique<DeviceIdService>(m_context.secureStore(), m_context.preferences());
    });
}

CertificatePinner& FoundationServices::certificatePinner() {
    return m_registry.lazy(m_certificatePinner, [] { return std::make_unique<CertificatePinner>(); });
}

SystemTime& FoundationServices::systemTime() {
    return m_registry.lazy(m_systemTime,
                           [this] { return std::make_unique<SystemTime>(m_context.preferences(), m_context.clock()); });
}

TerminalId& FoundationServices::terminalId() {
    return m_registry.lazy(m_terminalId, [this] { return std::make_unique<TerminalId>(m_context.preferences()); });
}
