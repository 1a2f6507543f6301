#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

#include "screens/settings/settings_cards.h"
#include "widgets/activatable_card.h"

class AppContext;
class AppRouter;
class QDialog;
class QGridLayout;
class QLabel;

// One card of the settings hub: icon, title and subtitle, a chevron while it can be used. A click,
// Enter or Space uses it; a disabled card is grey and ignores all three.
class SettingsCardWidget : public ActivatableCard {
    Q_OBJECT
public:
    SettingsCardWidget(const SettingsCard& card, QWidget* parent = nullptr);
    const SettingsCard& card() const { return m_card; }
    QString title() const { return QString::fromUtf8(m_card.title); }
    void setUsable(bool usable);

private:
    void paintState();

    SettingsCard m_card;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_chevron;
};

// The back-office hub (home page 6 and "/settings"): a header with the operator and the installed
// version, then six groups of cards that open the shop's other screens or run the three repair
// jobs. Which cards react is decided from the user signed in each time the screen is shown.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    SettingsScreen(AppContext& context, AppRouter* router, QWidget* parent = nullptr);

    // The card titled `title`, or none.
    SettingsCardWidget* card(const QString& title) const;
    // Cards per row at the current width.
    int columns() const { return m_columns; }

    // Cards per row for a screen `width` wide.
    static int columnsFor(int width);

    // Reads the signed-in user again: the operator badge and which cards react.
    void refreshGates();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildHeader();
    void layoutCards();
    void use(const SettingsCard& card);
    void open(const SettingsCard& card);
    void runJob(const SettingsCard& card);
    bool allowed(const SettingsCard& card) const;

    AppContext& m_context;
    QPointer<AppRouter> m_router;
    QLabel* m_operator = nullptr;
    QLabel* m_version = nullptr;
    std::vector<QGridLayout*> m_grids;
    std::vector<SettingsCardWidget*> m_cards;
    int m_columns = 0;
    QPointer<QDialog> m_progress;
};
