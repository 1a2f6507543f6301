#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>

#include "config/app_router.h"
#include "models/enums.h"
#include "providers/home_services.h"

class AppContext;
class AppRouter;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QStackedWidget;
class UserPanel;

// The shell a signed-in user works in: nineteen pages (each built when first selected and then kept
// with its state), switched by the side navigation, the bottom bar on narrow windows, the keyboard
// and the global search; quick actions that open the billing, purchase, product and money screens
// over it; the sync banner, the online pill, the chat button and the user panel. Once its first
// frame is drawn it starts the background work of a signed-in user.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageCount = 19;
    static constexpr int kPendingWarningAt = 100;
    static inline const QString kSearchHint = QStringLiteral("Search terminal (Alt+S)...");
    static inline const QString kLivePill = QStringLiteral("● LIVE");
    static inline const QString kOfflinePill = QStringLiteral("● OFFLINE");
    static inline const QString kCloudDownPill = QStringLiteral("● CLOUD UNREACHABLE");
    static inline const QString kOfflineSessionPill = QStringLiteral("● SIGNED IN OFFLINE");
    static inline const QString kSetupNote = QStringLiteral("This only happens once on a new device.");
    static inline const QString kLogoutMessage =
        QStringLiteral("Are you sure you want to logout? Any unsynced changes will be uploaded before you leave.");

    HomeScreen(AppContext& context, AppRouter* router, QWidget* parent = nullptr);
    ~HomeScreen() override;

    // The title of page `index` ("DASHBOARD", "INVENTORY"…).
    QString titleOf(int index) const;
    // The class of the screen page `index` shows ("DashboardScreen"…), empty outside the pages.
    static QString screenNameOf(int index);
    int currentPage() const;
    // The page at `index` once built, else none.
    QWidget* page(int index) const;
    int highlightedBottomItem() const;

    UserPanel* userPanel() const;
    int refreshCounter() const { return m_refreshCounter; }
    // The start-up has set the sync engine: the page area follows its status from now on.
    bool followsSync() const { return m_followsSync; }

    void navigateTo(int index);
    void handleGlobalSearch(const QString& query);
    void showUserPanel();
    // Asks, then uploads what is pending, stops the automatic backup and signs out.
    void handleLogout();

    void openNewInvoice();
    void openNewPurchase();
    void openAddProduct();

    // The text of the chat badge for `unread` messages ("99+" from 100); empty for none.
    static QString badgeText(int unread);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildTopBar();
    QWidget* buildSideNavigation();
    QWidget* buildBottomNavigation();
    QWidget* buildSearchBox();
    QWidget* buildPageArea();
    QWidget* buildOverlay();
    QPushButton* addNavItem(QWidget* parent, int index, const QString& label, const QString& permission);
    void installShortcuts();

    QWidget* buildPage(int index);
    void showPage(int index);
    void passArguments();
    void updateTitle();
    void updateNavigation();
    void updateNavGroups();
    void updateFloatingButton();
    void updateLayoutMode();
    void updateOnlinePill();
    void updateSyncBanner();
    void updateChatBadge();
    void updateOverlay();
    void placeFloatingButton();

    void runStartup();
    void continueStartup(HomeSync* sync);
    void onSyncChanged();
    void raiseRefreshCounter();
    void afterSavedQuickOpen(bool saved, bool nudge);
    void openTransaction(const QString& permission, FinancialTransactionType type);
    // Opens a quick screen's route (defined where the three quick screens are opened).
    template <class Arg, class Result>
    void pushQuickOpen(const QString& permission, const Route<Arg, Result>& route, bool nudge);

    AppContext& m_context;
    QPointer<AppRouter> m_router;
    std::array<QWidget*, kPageCount> m_slots{};
    std::array<QWidget*, kPageCount> m_pages{};
    std::array<QPushButton*, kPageCount> m_navItems{};

    QWidget* m_sideNav = nullptr;
    QWidget* m_sideHeaderText = nullptr;
    QWidget* m_sideFooter = nullptr;
    QList<QWidget*> m_navLabels;
    // The pages listed under each of m_navLabels, by index.
    QList<QList<int>> m_navGroupPages;
    bool m_navExpanded = true;
    QWidget* m_bottomNav = nullptr;
    QList<QPushButton*> m_bottomItems;
    QLabel* m_title = nullptr;
    QLabel* m_date = nullptr;
    QWidget* m_searchFrame = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_online = nullptr;
    QLabel* m_chatBadge = nullptr;
    QFrame* m_banner = nullptr;
    QLabel* m_bannerText = nullptr;
    QWidget* m_pageArea = nullptr;
    QStackedLayout* m_areaLayout = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_overlay = nullptr;
    QLabel* m_overlayText = nullptr;
    QPushButton* m_fab = nullptr;
    QPointer<UserPanel> m_panel;

    int m_refreshCounter = 0;
    std::optional<QString> m_globalSearchQuery;
    bool m_startupRequested = false;
    bool m_followsSync = false;
    bool m_wasSyncing = false;
    bool m_loggingOut = false;
};
