#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "providers/dashboard_notifier.h"
#include "screens/dashboard/ai_console_card.h"

class AppContext;
class AppRouter;
class RouteTarget;
class QLabel;
class QPushButton;
class LoadingPane;
class QVBoxLayout;

// Lays out cards in rows whose length follows the width it is given: `perRow(width)` cards to a
// row, with the last row's cards sharing the whole width.
class CardGrid : public QWidget {
    Q_OBJECT
public:
    using PerRow = int (*)(int width, bool mobile);
    CardGrid(PerRow perRow, bool mobile, QWidget* parent = nullptr);
    void addCard(QWidget* card);
    int gap() const { return m_mobile ? 12 : 24; }
    QList<QWidget*> cards() const { return m_cards; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int arrange(int width, bool apply) const;

    PerRow m_perRow;
    bool m_mobile;
    QList<QWidget*> m_cards;
};

// The dashboard: a greeting with the start-new-bill action, the AI scanner and system consoles,
// today's money and the critical-inventory panel. Every figure comes from the dashboard's notifier;
// a user without "dashboard_view" sees only the refusal, and the figures are never read for them.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    enum class View { accessDenied, loading, error, data };

    static inline const QString kDeniedMessage = QStringLiteral("You do not have permission to view the dashboard.");
    // In place of an amount the bills are still being counted for (a file whose kept sales are
    // being filled): never a ₹0.00 that is not so.
    static inline const QString kCounting = QStringLiteral("Counting…");

    DashboardScreen(AppContext& context, AppRouter* router = nullptr, QWidget* parent = nullptr);

    // The greeting for an hour of the device clock.
    static QString greetingFor(int hour);
    // Console cards per row at a width: 1 below 650, 2 (the third below) below 950, else 3.
    static int consoleCardsPerRow(int width, bool mobile);
    // Money cards per row: 2 on mobile; otherwise 4 from 1200, else 2.
    static int moneyCardsPerRow(int width, bool mobile);

    View view() const { return m_view; }
    // The refresh button of the page shown (pages replaced wait for their deletion a while).
    QPushButton* refreshButton() const { return m_refresh; }
    QList<AiConsoleCard*> consoleCards() const { return m_consoleCards; }
    QList<QLabel*> moneyAmounts() const { return m_moneyAmounts; }
    QList<QWidget*> moneyCards() const { return m_moneyCards; }
    // The values of the ring's sections in order; the one grey section when the ring is empty.
    std::vector<double> ringValues() const { return m_ringValues; }
    bool ringIsEmpty() const { return m_ringEmpty; }
    QStringList healthRows() const { return m_healthRows; }
    // "N products carry a GST rate no longer in force", shown to a user with product rights once
    // counted and when there are any; opens the list of those products.
    QPushButton* staleRatesLine() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool isMobile() const;
    void render();
    void showDenied();
    void showLoading();
    void showError(const QString& message);
    void showData(const DashboardState& state);
    void setContent(QWidget* content);
    QWidget* buildHeader(bool mobile);
    // A console card's look and what pressing it does.
    using Console = std::pair<AiConsoleCard::Look, std::function<void()>>;
    // A titled row of console cards.
    QWidget* consoleSection(const QString& title, bool mobile, const std::vector<Console>& cards);
    QWidget* buildAiConsole(bool mobile);
    QWidget* buildSystemConsole(bool mobile);
    QWidget* buildMoneyCards(const DashboardState& state, bool mobile);
    QWidget* buildInventoryPanel(const DashboardState& state, bool desktop);
    QWidget* buildStockHealth(const DashboardState& state);
    QWidget* buildExpiryWatch(const DashboardState& state);
    QWidget* buildStaleRatesLine();
    AppRouter* router() const;
    void push(const RouteTarget& target);

    AppContext& m_context;
    QPointer<AppRouter> m_router;
    LoadingPane* m_pane = nullptr;
    QVBoxLayout* m_holder = nullptr;
    QWidget* m_content = nullptr;
    View m_view = View::loading;
    bool m_reading = false;

    QList<AiConsoleCard*> m_consoleCards;
    QList<QLabel*> m_moneyAmounts;
    QList<QWidget*> m_moneyCards;
    std::vector<double> m_ringValues;
    bool m_ringEmpty = true;
    QStringList m_healthRows;
    QPointer<QPushButton> m_staleRates;
    QPushButton* m_refresh = nullptr;
};
