#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The records of the built-in user guide. They are read once from the guide's content files and
// never change afterwards, so every field is const and a copy shares its texts.

// How far into the product a help module goes.
enum class GuideLevel { beginner, intermediate, advanced };

// "GuideLevel." and the value's name.
QString guideLevelText(GuideLevel level);
// The badge a module card shows for its level.
QString guideLevelBadge(GuideLevel level);
// The opaque ARGB colour of that badge.
quint32 guideLevelColor(GuideLevel level);
// The level named `name` ("beginner", ...), or none.
std::optional<GuideLevel> guideLevelFromName(const QString& name);

// One keyboard chord and what it does. A chord that applies on one screen only names that screen
// after two blanks, in parentheses: "F1  (Billing)".
struct GuideShortcut {
    const QString keys;
    const QString action;
};

// One topic of a module. `detail` keeps its line breaks; blank lines separate its paragraphs.
struct GuideSubsection {
    const QString title;
    const QString body;
    const QStringList steps;
    const std::optional<QString> detail;
    const QStringList tips;
    const QStringList warnings;
    const QStringList constraints;
    const std::vector<GuideShortcut> shortcuts;
    const bool showPermissionButton = false;
    const bool showRoleMatrix = false;
    const bool showInvoiceLifecycle = false;
};

// One help module. The title is its identity: the guide finds a module by its title.
struct GuideModule {
    const QString title;
    const QString summary;
    // A name from guideIconNames(); the screen draws it.
    const QString icon;
    // Opaque ARGB.
    const quint32 color = 0xFF000000u;
    const GuideLevel level = GuideLevel::beginner;
    const std::vector<GuideSubsection> subsections;
};

// The icon names a module may carry.
const QStringList& guideIconNames();
