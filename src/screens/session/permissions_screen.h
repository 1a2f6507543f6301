#pragma once

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "utils/url_opener.h"

class QLabel;
class QPushButton;
class QToolButton;
class BusySpinner;

// "App Permissions" ("/permissions"): what the terminal relies on — the cloud, the shop's network,
// the camera and file storage — with each one's status on this desktop, and the way to the system's
// privacy settings. Nothing here needs a grant inside the application: the cloud is granted by the
// system and the rest is not required.
class PermissionsScreen : public QWidget {
    Q_OBJECT
public:
    enum class Status {
        loading,
        systemGranted,
        granted,
        limited,
        restricted,
        denied,
        permanentlyDenied,
        notApplicable
    };

    struct Entry {
        QString glyph;
        QColor accent;
        QString title;
        QString subtitle;
        QString description;
        bool hasSystemPermission = false; // only the camera's
        Status status = Status::loading;
    };

    explicit PermissionsScreen(std::shared_ptr<UrlOpener> opener, QWidget* parent = nullptr);

    // Resolves every entry's status, one after another; nothing while a check runs.
    void checkAll();
    bool isChecking() const { return m_checking; }
    const std::vector<Entry>& entries() const { return m_entries; }
    // The card of the entry titled `title`.
    QFrame* card(const QString& title) const;
    // Opens the privacy settings, or says where to find them for 5 s when they cannot be opened.
    void openSettings();

    static QString chipText(Status status);
    static const QString kSettingsUrl;
    static const QString kNoSettingsMessage;

private:
    QFrame* buildCard(std::size_t index);
    void showStatus(std::size_t index);
    void toggle(std::size_t index);
    void checkFrom(std::size_t index);

    std::shared_ptr<UrlOpener> m_opener;
    std::vector<Entry> m_entries;
    struct CardParts {
        QFrame* frame = nullptr;
        QLabel* chip = nullptr;
        BusySpinner* spinner = nullptr;
        QLabel* arrow = nullptr;
        QWidget* details = nullptr;
        QLabel* note = nullptr;
        QPushButton* action = nullptr;
        bool expanded = false;
    };
    std::vector<CardParts> m_cards;
    bool m_checking = false;
    QToolButton* m_refresh = nullptr;
    BusySpinner* m_barSpinner = nullptr;
};
