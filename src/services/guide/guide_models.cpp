/*
 * Maps each GuideLevel to its identifying text, its badge and its badge colour, and turns the
 * level names of the content files back into levels. It also holds the icon names against which
 * readGuideContent checks a module, so an icon missing here makes the whole guide fail to read.
 */
#include "services/guide/guide_models.h"

QString guideLevelText(GuideLevel level) {
    switch (level) {
    case GuideLevel::beginner: return QStringLiteral("GuideLevel.beginner");
    case GuideLevel::intermediate: return QStringLiteral("GuideLevel.intermediate");
    case GuideLevel::advanced: return QStringLiteral("GuideLevel.advanced");
    }
    // Reached only by a value outside the enumeration, such as a cast number, since the three
    // cases return.
    return {};
}

QString guideLevelBadge(GuideLevel level) {
    switch (level) {
    case GuideLevel::beginner: return QStringLiteral("Beginner");
    case GuideLevel::intermediate: return QStringLiteral("Intermediate");
    case GuideLevel::advanced: return QStringLiteral("Advanced");
    }
    return {};
}

quint32 guideLevelColor(GuideLevel level) {
    switch (level) {
    case GuideLevel::beginner: return 0xFF1B5E20u;     // dark green
    case GuideLevel::intermediate: return 0xFF0D47A1u; // dark blue
    case GuideLevel::advanced: return 0xFF6A1B9Au;     // purple
    }
    return 0xFF000000u;
}

std::optional<GuideLevel> guideLevelFromName(const QString& name) {
    // The match is exact and case-sensitive: "Beginner", the badge text, gives no level.
    if (name == QLatin1String("beginner")) return GuideLevel::beginner;
    if (name == QLatin1String("intermediate")) return GuideLevel::intermediate;
    if (name == QLatin1String("advanced")) return GuideLevel::advanced;
    return std::nullopt;
}

const QStringList& guideIconNames() {
    // Built on first use and shared by reference afterwards; the names must stay in step with what
    // the screen can draw.
    static const QStringList names{
        QStringLiteral("rocket"),
        QStringLiteral("inventory"),
        QStringLiteral("point_of_sale"),
        QStringLiteral("shopping_cart"),
        QStringLiteral("groups"),
        QStringLiteral("assignment_return"),
        QStringLiteral("account_balance"),
        QStringLiteral("badge"),
        QStringLiteral("auto_awesome"),
        QStringLiteral("analytics"),
        QStringLiteral("inventory_outlined"),
        QStringLiteral("autorenew"),
        QStringLiteral("hub"),
        QStringLiteral("settings"),
        QStringLiteral("security"),
        QStringLiteral("trending_up"),
    };
    return names;
}
