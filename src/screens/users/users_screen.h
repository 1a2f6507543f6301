#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "models/user.h"
#include "widgets/paged_list_model.h"

class AppContext;
class LoadingPane;
class PagedListView;
class UserCardDelegate;
class QPushButton;
class QStackedWidget;

// "Access Control" ("/users"): the shop administrator's list of the shop's login users, one painted
// card each in a list view of one to three columns, where users are blocked, unblocked, removed,
// and opened in the user form (a click on a card's pen, or Enter on the highlighted card). Anyone but the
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
    // The row of `userId`'s card, −1 when none shows.
    int cardIndex(const QString& userId) const;
    // A tag of `userId`'s card by name ("roleTag", "permissionTag", "statusTag"), empty for none.
    QString tagText(const QString& userId, const QString& name) const;
    // An action of `userId`'s card by name ("blockButton", "editButton", "deleteButton"): its glyph,
    // tip and colour; empty when the card has none.
    QVariantMap cardAction(const QString& userId, const QString& name) const;
    // Where that action and the card's login id are, in the list's viewport (empty for none).
    QRect actionRect(const QString& userId, const QString& name) const;
    QRect loginRect(const QString& userId) const;
    int columnCount() const { return m_columns; }

    void loadUsers();
    void setBlocked(const QString& userId, bool blocked);
    void removeUser(const QString& userId);
    // Opens the user form for `userId`, or for a new user when empty.
    void openUserForm(const QString& userId = QString());

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildDenied();
    QWidget* buildMain();
    QWidget* buildHeader();
    QWidget* buildSyncCard();
    void buildList(QWidget* parent);
    QVariant rowData(const User& user, int role) const;
    QVariantList actionsOf(const User& user) const;
    // What control of a card is at `pos` of the list's viewport (its row and its part; −1 for
    // none), and, on `take`, takes it (copies the login id, takes the action).
    int clickAt(const QPoint& pos, bool take);
    void copyLogin(const QString& userId);
    void showUsers();
    void placeCards();
    void applyWidth();
    void placeAddButton();
    const User* find(const QString& userId) const;
    // Shows a failed change, then reloads.
    void afterChange(const QString& failure);

    AppContext& m_context;
    QStackedWidget* m_gate = nullptr;
    LoadingPane* m_body = nullptr;
    QWidget* m_empty = nullptr;
    PagedRowsModel<User>* m_rows = nullptr;
    PagedListView* m_list = nullptr;
    UserCardDelegate* m_delegate = nullptr;
    QPushButton* m_howItWorks = nullptr;
    QPushButton* m_add = nullptr;
    QList<User> m_users;
    int m_columns = 0;
    int m_changesRunning = 0;
    // The card's control a press went down on (−1: none): only a release on the same one takes it.
    int m_pressed = -1;
};
