#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "models/user.h"

class AppContext;
class LoadingPane;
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

    bool isLoading() const;
    // The names of the rows shown, in order (the user id when the name is empty).
    QStringList rowNames() const { return m_rowNames; }
    // For each row, whether it is marked live.
    QList<bool> rowLive() const { return m_rowLive; }
    QLabel* countChip() const { return m_count; }
    // The failure's text and its "Retry" while the load has failed; none otherwise.
    QLabel* message() const;
    QPushButton* retryButton() const;
    QPushButton* signOutButton() const { return m_signOut; }

    void loadUsers();
    // Places the panel over the lower part of its parent.
    void place();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showUsers(const std::vector<User>& users);
    bool isLive(const QString& userId) const;

    AppContext& m_context;
    Callbacks m_callbacks;
    QString m_myId;
    QStringList m_peerIds;
    LoadingPane* m_pane = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_signOut = nullptr;
    QVBoxLayout* m_body = nullptr;
    QStringList m_rowNames;
    QList<bool> m_rowLive;
};
