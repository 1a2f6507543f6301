#pragma once

#include <QColor>
#include <QString>
#include <vector>

class AppContext;
class QWidget;

// Who may use a card of the settings hub.
enum class CardGate {
    always,
    administrator, // the signed-in active administrator (AuthService::isActiveAdministrator)
    permission,    // AuthService::hasPermission(permission)
};

// What a card does when used.
enum class CardAction { open, recalculateStock, recalculateBalances, rebuildJournal };

// One card of the settings hub. A card that opens a screen pushes `route`, which the screen's own
// folder registers; a screen that has no route of its own is built by `build` instead and pushed
// over the hub.
struct SettingsCard {
    const char* group;
    const char* title;
    const char* subtitle;
    const char* glyph;
    QColor accent;
    CardGate gate;
    const char* permission; // for CardGate::permission
    CardAction action;
    const char* route;                        // for CardAction::open
    const char* screenName;                   // the class of the screen it opens
    QWidget* (*build)(AppContext&) = nullptr; // for a screen without a route
};

// The groups in display order, and every card in display order.
const std::vector<const char*>& settingsGroups();
const std::vector<SettingsCard>& settingsCards();
