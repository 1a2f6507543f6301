#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "models/user.h"

class AppContext;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

// "Access Control" ("/users"): the shop administrator's list of the shop's login users, one card
// each, where users are blocked, unblocked, removed, and opened in the user form. Anyone but the
// active administrator sees only the access-denied page. Every change is followed by a reload, so a
// card always shows what is stored, and a refused change shows its reason.
class UsersScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kDeniedTitle = QStringLiteral("Access Denied");

    explicit UsersScreen(AppContext& context, QWidget* parent = nullptr);

    bool isDenied() const;
    bool isLoading() const;
    // Loading, or a block, unblock or removal is still running.
    bool isBusy() const { return isLoading() || m_changesRunning > 0; }
    // The users the cards show, in list order.
    const QList<User>& users() const { return m_users; }
    // The card of `userId`, or none.
    QWidget* card(const QString& userId) const;
    int columnCount() const { return m_columns; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* howItWorksButton() const { return m_howItWorks; }

    void loadUsers();
    void setBlocked(const QString& userId, bool blocked);
    void removeUser(const QString& userId);
    // Opens the user form for `userId`, or for a new user when empty.
    void openUserForm(const QString& userId = QString());

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildDenied();
    QWidget* buildMain();
    QWidget* buildHeader();
    QWidget* buildSyncCard();
    QWidget* buildCard(const User& user);
    void showUsers();
    void placeCards();
    void applyWidth();
    void placeAddButton();
    const User* find(const QString& userId) const;
    // Shows a failed change, then reloads.
    void afterChange(const QString& failure);

    AppContext& m_context;
    QStackedWidget* m_gate = nullptr;
    QStackedWidget* m_body = nullptr;
    QLabel* m_loadError = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_scroll = nullptr;
    QWidget* m_gridHost = nullptr;
    QGridLayout* m_grid = nullptr;
    QPushButton* m_howItWorks = nullptr;
    QPushButton* m_add = nullptr;
    QList<User> m_users;
    QList<QWidget*> m_cards;
    int m_columns = 0;
    int m_changesRunning = 0;
};
