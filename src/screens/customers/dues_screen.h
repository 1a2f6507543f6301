#pragma once

#include <QColor>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

#include "database/core/page_key.h"
#include "models/party.h"
#include "screens/customers/dues_party_card.h"

class AuthService;
class CustomerService;
class DuesSummary;
class FinancialService;
class LoadingPane;
class PagedListView;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTabBar;
class SupplierService;

// "DUES TERMINAL": the shop's four party totals with the net position, the customers who owe the
// shop and the suppliers the shop owes, 50 to a page, searched in memory by name or phone, and
// settled through the recording screen, which reloads everything when it saved. Keyboard: Ctrl+1 /
// Ctrl+2 tabs, Ctrl+F search, F5 / Ctrl+R reload, Up / Down move the focus mark, Enter settles,
// Escape closes. Needs "financials_view". Each tab's parties are a model under a list view of painted
// cards (DuesPartyCard); the focus mark is the view's current row.
class DuesScreen : public QWidget {
    Q_OBJECT
public:
    struct Services {
        CustomerService& customers;
        SupplierService& suppliers;
        FinancialService& financial;
        AuthService& auth;
    };
    static constexpr int kPageSize = 50;
    static constexpr int kRowHeight = 106;
    enum Tab { customersTab = 0, suppliersTab = 1 };

    explicit DuesScreen(Services services, QWidget* parent = nullptr);
    ~DuesScreen() override;

    // "AB" for "Asha Bhat", "A" for "Asha", "?" for a blank name.
    static QString initials(const QString& name) { return DuesPartyCard::initials(name); }
    using CreditBar = DuesPartyCard::CreditBar;
    // None without a limit.
    static std::optional<CreditBar> creditBar(double balance, double creditLimit) {
        return DuesPartyCard::creditBar(balance, creditLimit);
    }
    // "₹" and Indian digit grouping with two decimals.
    static QString money(double value);

    bool isDenied() const { return m_denied; }
    bool isLoading() const;
    int currentTab() const;
    void setCurrentTab(int tab);
    int focusedRow(int tab) const { return m_tabs[size_t(tab)].focused; }
    bool hasMore(int tab) const { return m_tabs[size_t(tab)].hasMore; }
    int loadedCount(int tab) const;
    // The names of the rows the search lets through, in load order.
    QStringList visibleNames(int tab) const;
    QString emptyText(int tab) const;
    QString tabText(int tab) const;
    // The texts the card of visible row `row` shows.
    QStringList cardTexts(int tab, int row) const;
    QString netTitle() const;
    QString netAmount() const;
    QColor netColour() const;
    quint64 fullLoads() const;

    void fullLoad();
    void showShortcutHelp();

Q_SIGNALS:
    void loaded();
    void pageLoaded(int tab);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct TabState {
        std::vector<Customer> customers;
        std::vector<Supplier> suppliers;
        std::optional<PageKey> after; // where the next page begins: after the last party listed
        bool hasMore = true;
        bool loadingMore = false;
        int focused = -1;
        PagedListView* view = nullptr;
        DuesRowsModel* model = nullptr;
        QProgressBar* more = nullptr;
        QLabel* empty = nullptr;
        LoadingPane* body = nullptr;
    };

    void buildDenied();
    void build();
    QWidget* buildHeader();
    QWidget* buildTab(int tab);
    void loadMore(int tab);
    void appendPage(int tab, std::vector<Customer> customers, std::vector<Supplier> suppliers);
    std::vector<int> visible(int tab) const;
    void rebuildList(int tab);
    void restyleCards(int tab);
    DuesPartyCard::Party partyOf(int tab, int index) const;
    void moveFocus(int delta);
    void settle(int tab, int row);
    void refreshTabs();
    bool handleKey(QKeyEvent* key);

    Services m_services;
    bool m_denied = false;
    std::array<double, 4> m_totals{0, 0, 0, 0}; // customer receivables, payables; supplier receivables, payables
    std::array<TabState, 2> m_tabs;
    QString m_searchText;

    DuesSummary* m_summary = nullptr;
    QLineEdit* m_search = nullptr;
    QTabBar* m_tabBar = nullptr;
    // The skeleton while the whole screen loads, then its content: the two tabs' pages on a stack.
    LoadingPane* m_pages = nullptr;
};
