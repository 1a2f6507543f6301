#pragma once

#include "providers/home_services.h"

class AppContext;

// The home screen's sync engine over the session's: the LAN mesh (where the context lets the LAN
// side run), the scheduler's automatic backup and the cloud upload. The sign-in restore is not part
// of this engine yet: the sign-in sequence uploads what is pending and says in the log that nothing
// was restored.
class EngineHomeSync : public HomeSync {
    Q_OBJECT
public:
    explicit EngineHomeSync(AppContext& context);

    void start() override;
    void startAutoSync() override;
    void stopAutoSync() override;
    void triggerLoginSync() override;
    void triggerLogoutSync() override;
    Status status() const override;
    QStringList activePeerIds() const override;

private:
    AppContext& m_context;
};
