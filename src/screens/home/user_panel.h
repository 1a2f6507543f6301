#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "models/user.h"
#include "widgets/card_list_pages.h"

class AppContext;
class QLabel;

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
    CardListPages m_pages;
    QLabel* m_count = nullptr;
};
