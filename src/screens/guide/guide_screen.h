#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "services/guide/guide_models.h"

class GuideModuleCard;
class GuideTapTarget;
class PermissionRequester;
class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class TerminologyService;

// The user guide: one scrolling page of the sixteen help modules, filtered by a search field, with
// quick-start cards that open and scroll to a module, and a way to the support tickets. It reads no
// business data and changes none.
class GuideScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNarrowBelow = 600;
    static inline const QString kSupportTicketsRoute = QStringLiteral("/support-tickets");
    static inline const QString kGrantedMessage =
        QStringLiteral("Permissions granted! LAN sync should now work correctly.");
    static inline const QString kDeniedMessage =
        QStringLiteral("Some permissions were denied. Please check your system settings manually.");

    GuideScreen(TerminologyService& terms, std::shared_ptr<PermissionRequester> permissions, QWidget* parent = nullptr);
    ~GuideScreen() override;

    // Opens the module titled `title` (when its card can be opened from code) and, after the next
    // frame, scrolls its card into view. A title that names no module does nothing.
    void jumpToModule(const QString& title);
    // Asks for the permissions the LAN mesh needs and says how the request went.
    void requestPermissions();

    // ---- view state, for tests ----
    QString searchQuery() const { return m_searchQuery; }
    // The card of the module at `index` in the guide's order, or none while it is not on the page.
    GuideModuleCard* moduleCard(int index) const;
    // The cards on the page, in order.
    QList<GuideModuleCard*> shownCards() const;
    bool isNarrow() const { return m_narrow; }
    int sideMargin() const { return m_narrow ? 16 : 32; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    int indexOf(const QString& title) const;
    void buildPage();
    QWidget* buildHeader();
    QWidget* buildSearchBar();
    QWidget* buildQuickStartBanner();
    GuideTapTarget* buildQuickStartCard(const QString& glyph, const QString& label, const QColor& color,
                                        const QString& target);
    QWidget* buildSupportBanner();
    void setSearchQuery(const QString& query);
    void applyFilter();
    void updateNarrow();
    // The page's stops for Tab, top to bottom, those shown only.
    QList<QWidget*> focusChain() const;
    void scrollToCard(int index);
    void openSupportTickets();

    TerminologyService& m_terms;
    std::shared_ptr<PermissionRequester> m_permissions;
    const std::vector<GuideModule> m_modules;
    QString m_searchQuery;
    bool m_narrow = false;
    std::vector<QPointer<GuideModuleCard>> m_cards;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QWidget* m_header = nullptr;
    QLabel* m_bookIcon = nullptr;
    QLabel* m_title = nullptr;
    QLineEdit* m_search = nullptr;
    QAction* m_clear = nullptr;
    QWidget* m_quickStart = nullptr;
    QList<GuideTapTarget*> m_quickStartCards;
    GuideTapTarget* m_troubleshooting = nullptr;
    QLabel* m_count = nullptr;
    QVBoxLayout* m_cardsLayout = nullptr;
    GuideTapTarget* m_support = nullptr;
};
