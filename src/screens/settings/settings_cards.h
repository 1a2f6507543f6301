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

// One card of the settings hub. A card that opens a screen pushes `route`; while no part of the
// system has registered that route, a stand-in named `screenName` is pushed in its place, so a
// card is one line here and its screen arrives by registering its route. A screen that has no
// route of its own is built by `build` instead and pushed over the hub.
struct SettingsCard {
    const char* group;
    const char* title;
    const char* subtitle;
    const char* glyph;
    QRgb accent;
    CardGate gate;
    const char* permission; // for CardGate::permission
    CardAction action;
    const char* route;                        // for CardAction::open
    const char* screenName;                   // the stand-in's name while the route is missing
    QWidget* (*build)(AppContext&) = nullptr; // for a screen without a route
};

// The groups in display order, and every card in display order.
const std::vector<const char*>& settingsGroups();
const std::vector<SettingsCard>& settingsCards();
