#pragma once

#include <QFrame>
#include <QString>
#include <QUrl>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "screens/session/status_pill.h"
#include "services/session/auth_service.h"
#include "utils/http_transport.h"

class QToolButton;

// Whether the cloud answers and whether local storage can be written, shown as two pills under the
// sign-in form. Nothing it finds blocks the sign-in.
class SystemHealthBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kInternetTimeoutMs = 8000;
    static inline const QString kProbeFileName = QStringLiteral(".quarno_chk");

    // `cloudBase` is the cloud API's address (only its scheme, host and port are asked);
    // `storageFolder` is where the storage probe is written: the folder that holds the shop's
    // databases.
    SystemHealthBar(QUrl cloudBase, QString storageFolder, QWidget* parent = nullptr);
    ~SystemHealthBar() override;

    // Both checks again, from "checking".
    void runChecks();
    // The platform's network changed: none is an error at once; anything else asks the cloud again.
    void connectivityChanged(ConnectivityKind kind);

    CheckStatus internetStatus() const { return m_internet; }
    CheckStatus storageStatus() const { return m_storage; }
    QString internetMessage() const { return m_internetMessage; }
    QString storageMessage() const { return m_storageMessage; }

    // The internet status and message for the outcome of the HEAD request: the status when an
    // answer arrived, else why none did.
    static std::pair<CheckStatus, QString> internetOutcome(const HttpExchangeOutcome& outcome);
    // Writes "1" to the probe file in `folder` and removes it; false when either step fails. The
    // folder is never created.
    static bool probeStorage(const QString& folder);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void checkInternet();
    void checkStorage();
    void setInternet(CheckStatus status, const QString& message);
    void setStorage(CheckStatus status, const QString& message);
    void refresh();

    QUrl m_cloudBase;
    QString m_storageFolder;
    // Set when the bar goes, so a check in flight stops instead of running out its time.
    std::shared_ptr<std::atomic<bool>> m_gone = std::make_shared<std::atomic<bool>>(false);
    bool m_started = false;

    CheckStatus m_internet = CheckStatus::checking;
    CheckStatus m_storage = CheckStatus::checking;
    QString m_internetMessage;
    QString m_storageMessage;

    StatusPill* m_internetPill = nullptr;
    StatusPill* m_storagePill = nullptr;
    QToolButton* m_recheck = nullptr;
};
