#pragma once

#include <QString>
#include <optional>

class AppContext;
class CertificatePinner;
class DeviceIdService;
class SecureStorageWrapper;
class SecurityUtils;
class ServiceRegistry;
class SystemTime;
class TerminalId;

// What every domain stands on: the secure store's wrapper, the keys and signatures, the device's
// identity, the server-corrected clock and the terminal key.
class FoundationServices {
public:
    FoundationServices(ServiceRegistry& registry, AppContext& context, std::optional<QString> signingKey);

    SecureStorageWrapper& secureStorage();
    SecurityUtils& security();
    DeviceIdService& deviceId();
    CertificatePinner& certificatePinner();
    // The one "now" of the system: the context's clock corrected by the server's offset.
    SystemTime& systemTime();
    TerminalId& terminalId();

private:
    ServiceRegistry& m_registry;
    AppContext& m_context;
    std::optional<QString> m_signingKey;

    SecureStorageWrapper* m_secureStorage = nullptr;
    SecurityUtils* m_security = nullptr;
    DeviceIdService* m_deviceId = nullptr;
    CertificatePinner* m_certificatePinner = nullptr;
    SystemTime* m_systemTime = nullptr;
    TerminalId* m_terminalId = nullptr;
};
