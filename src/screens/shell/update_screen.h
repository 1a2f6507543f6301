#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

#include "config/app_router.h"
#include "services/session/app_version_service.h"
#include "utils/file_opener.h"

class AppContext;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QBoxLayout;
class QFrame;

// "Software Update": the installed version against the maker's latest, its release notes, the
// download of the installer with its progress, and its start. Forced ("/force-update", while the
// policy's minimum is above the installed version) it says "MANDATORY UPDATE", has no back arrow
// and refuses to be closed. The installer is opened only when, just before, the file at the kept
// path still has the size and SHA-256 the policy gave when it was downloaded.
class UpdateScreen : public QWidget, public PopGuard {
    Q_OBJECT
public:
    enum class Phase { checking, idle, downloading, ready, error };

    UpdateScreen(AppContext& context, bool forced, std::shared_ptr<FileOpener> opener, QWidget* parent = nullptr);

    bool allowPop() const override { return !m_forced; }

    Phase phase() const { return m_phase; }
    bool updateAvailable() const { return m_updateAvailable; }
    std::optional<QString> downloadedPath() const { return m_downloadedPath; }
    QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    // The buttons shown now, by their texts.
    QPushButton* button(const QString& text) const;
    QStringList changelogShown() const;
    QString statusShown() const;

    void loadVersionInfo();
    void startDownload();
    // Asks first; `confirmed` answers the question instead (tests).
    void install(std::optional<bool> confirmed = std::nullopt);

    // A byte count as the progress card shows it.
    static QString fmt(qint64 bytes);
    // The lines of a changelog as shown: trimmed, empty ones dropped, a leading "•" taken off.
    static QStringList changelogLines(const std::optional<QString>& changelog);
    static const QString kVerificationFailed;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void redraw();
    void onProgress(qint64 received, qint64 total);

    AppVersionService& m_versions;
    bool m_forced;
    std::shared_ptr<FileOpener> m_opener;

    Phase m_phase = Phase::checking;
    QString m_currentVersion;
    bool m_updateAvailable = false;
    double m_progress = 0;
    qint64 m_received = 0;
    qint64 m_total = 0;
    std::optional<QString> m_downloadedPath;
    std::optional<AppVersionService::InstallerExpectation> m_downloadedAs;
    std::optional<QString> m_errorMessage;

    QLabel* m_badge = nullptr;
    QToolButton* m_back = nullptr;
    QLabel* m_installed = nullptr;
    QLabel* m_available = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_changelogTitle = nullptr;
    QWidget* m_changelog = nullptr;
    QFrame* m_progressCard = nullptr;
    QLabel* m_progressText = nullptr;
    QLabel* m_percent = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_receivedLabel = nullptr;
    QLabel* m_totalLabel = nullptr;
    QFrame* m_errorCard = nullptr;
    QLabel* m_errorText = nullptr;
    QBoxLayout* m_actions = nullptr;
    QPushButton* m_checkNow = nullptr;
    QPushButton* m_download = nullptr;
    QPushButton* m_installNow = nullptr;
    QPushButton* m_downloading = nullptr;
};
