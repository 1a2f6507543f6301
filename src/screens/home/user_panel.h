#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "models/user.h"

class AppContext;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The panel of the user action button: the signed-in user with the ways to the guide, the settings
// and sign-out, and the shop's active users with who is live on the shop's network. It loads the
// list once when opened and keeps the live marks of that moment.
class UserPanel : public QFrame {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onOpenGuide;
        std::function<void()> onLogout;
        std::function<void()> onOpenSettings;
    };

    UserPanel(AppContext& context, Callbacks callbacks, QWidget* parent);

    static QString roleLabel(const QString& role);
    static QColor roleColor(const QString& role);
    // The active users of a shop as the panel lists them: by full name, by character code.
    static void sortUsers(std::vector<User>& users);

    bool isLoading() const { return m_loading; }
    // The names of the rows shown, in order (the user id when the name is empty).
    QStringList rowNames() const { return m_rowNames; }
    // For each row, whether it is marked live.
    QList<bool> rowLive() const { return m_rowLive; }
    QLabel* headerName() const { return m_name; }
    QLabel* countChip() const { return m_count; }
    QLabel* message() const { return m_message; }
    QPushButton* retryButton() const { return m_retry; }
    QPushButton* guideButton() const { return m_guide; }
    QPushButton* settingsButton() const { return m_settings; }
    QPushButton* signOutButton() const { return m_signOut; }

    void loadUsers();
    // Places the panel over the lower part of its parent.
    void place();

Q_SIGNALS:
    void loadedUsers();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showUsers(std::vector<User> users);
    void showFailure(const QString& text);
    void clearBody();
    bool isLive(const QString& userId) const;

    AppContext& m_context;
    Callbacks m_callbacks;
    QString m_myId;
    QStringList m_peerIds;
    bool m_loading = true;
    QLabel* m_name = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_retry = nullptr;
    QPushButton* m_guide = nullptr;
    QPushButton* m_settings = nullptr;
    QPushButton* m_signOut = nullptr;
    QVBoxLayout* m_body = nullptr;
    QStringList m_rowNames;
    QList<bool> m_rowLive;
};
