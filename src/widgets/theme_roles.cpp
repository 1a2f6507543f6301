/*
 * Turns the table of role rules into three things: style sheet text for the application, plain
 * look values for code that paints by hand, and dynamic properties on widgets that the sheet's
 * selectors match. A plain role needs only its name in the `role` property, as roleSheet already
 * holds its rule. A toned role also carries a `roleTone` property and a small sheet on the widget
 * itself, built once per role and tone and then shared. Role names come from one macro list, so
 * the enum, the property text and the selectors stay in step.
 */
#include "widgets/theme_roles.h"

#include <QDebug>
#include <QHash>
#include <QStyle>
#include <QWidget>

#include <array>

#include "widgets/app_theme.h"
#include "widgets/theme_role_rules.h"
#include "widgets/theme_tones.h"

namespace {

using namespace theme_rules;

// The index is built on the first call and holds pointers into the vector rules() returns, so that
// vector must not grow or be replaced afterwards. A role added to the enum needs a row there too,
// since callers use the result unchecked.
const RoleRule& ruleOf(Role role) {
    static const QHash<int, const RoleRule*> index = [] {
        QHash<int, const RoleRule*> h;
        for (const RoleRule& r : rules()) h.insert(int(r.role), &r);
        return h;
    }();
    const RoleRule* r = index.value(int(role));
    Q_ASSERT(r);
    return *r;
}

QString cssColour(const QColor& c) { return tone::cssName(c); }

// Only fields that are set are written, so the rest falls through to the widget's usual look. A
// size of 11 and a weight of 700 alone give "font-size: 11px; font-weight: 700; ".
QString declarations(const RoleLook& l) {
    QString out;
    if (l.pixelSize > 0) out += QStringLiteral("font-size: %1px; ").arg(l.pixelSize);
    if (l.weight > 0) out += QStringLiteral("font-weight: %1; ").arg(l.weight);
    if (l.colour.isValid()) out += QStringLiteral("color: %1; ").arg(cssColour(l.colour));
    if (l.background.isValid()) out += QStringLiteral("background: %1; ").arg(cssColour(l.background));
    if (l.borderWidth > 0)
        out += QStringLiteral("border: %1px solid %2; ").arg(l.borderWidth).arg(cssColour(l.border));
    if (l.radius > 0) out += QStringLiteral("border-radius: %1px; ").arg(l.radius);
    return out;
}

// Kind QLabel and name caption give QLabel[role="caption"].
QString selectorOf(const RoleRule& r, const QString& name) {
    return QStringLiteral("%1[role=\"%2\"]").arg(QString::fromUtf16(r.kind), name);
}

// The tone's name, for a colour that is one of the tones; empty for any other.
QString toneNameOf(const QColor& colour) {
// Expands to one comparison per tone, alpha included, so a tone at another opacity has no name.
// Where two tones share a value, the first listed wins.
#define QUARNO_TONE_NAME(name, argb)                                                                                   \
    if (colour.rgba() == tone::name.rgba()) return QStringLiteral(#name);
    QUARNO_TONES(QUARNO_TONE_NAME)
#undef QUARNO_TONE_NAME
    return {};
}

// The rules a tone adds to a toned role's own.
QString toneSheet(const QString& selector, unsigned parts, const QColor& colour, bool button) {
    // Within one block the later declaration of a property wins, so the order of these tests
    // decides when a rule combines parts, such as a tint over a fill. roleLook with a tone applies
    // the shared parts in the same order; keep the two alike.
    QString own;
    if (parts & toneText) own += QStringLiteral("color: %1; ").arg(cssColour(colour));
    if (parts & toneBorder) own += QStringLiteral("border-color: %1; ").arg(cssColour(colour));
    if (parts & toneFill) own += QStringLiteral("background: %1; ").arg(cssColour(colour));
    if (parts & toneTint) own += QStringLiteral("background: %1; ").arg(cssColour(withAlpha(colour, kTint)));
    if (parts & toneWash) own += QStringLiteral("background: %1; ").arg(cssColour(withAlpha(colour, kWash)));
    if (parts & toneRing) own += QStringLiteral("border-color: %1; ").arg(cssColour(withAlpha(colour, kRing)));
    if (parts & toneEdge) own += QStringLiteral("border-left-color: %1; ").arg(cssColour(colour));
    // Runs left to right. darker(140) divides the colour's HSV value by 1.4, so a value of 210
    // starts at 150 and ends at 210.
    if (parts & toneSweep)
        own += QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); ")
                   .arg(cssColour(colour.darker(kSweepDepth)), cssColour(colour));
    if (parts & toneSoftBorder) own += QStringLiteral("border-color: %1; ").arg(cssColour(withAlpha(colour, kSoft)));
    QString sheet = QStringLiteral("%1 { %2}").arg(selector, own);
    if (parts & toneLabels) sheet += QStringLiteral(" %1 QLabel { color: %2; }").arg(selector, cssColour(colour));
    // A button filled in its tone still greys out when it cannot be pressed.
    if (button && (parts & toneFill))
        sheet += QStringLiteral(" %1:disabled { background: %2; }").arg(selector, cssColour(tone::inkFaint));
    if (parts & toneChunk)
        sheet += QStringLiteral(" %1::chunk { background: %2; }").arg(selector, cssColour(colour));
    if (parts & toneFocus)
        sheet += QStringLiteral(" %1:focus { border: 2px solid %2; }").arg(selector, cssColour(colour));
    if (parts & toneChecked)
        sheet += QStringLiteral(" %1:checked { background: %2; color: %3; }")
                     .arg(selector, cssColour(colour), cssColour(tone::surface));
    return sheet;
}

} // namespace

// A zero size or weight keeps what `base` has.
QFont RoleLook::font(const QFont& base) const {
    QFont f = base;
    if (pixelSize > 0) f.setPixelSize(pixelSize);
    if (weight > 0) f.setWeight(QFont::Weight(weight));
    return f;
}

namespace theme {


// The enumerator's spelling is the property's value, so renaming a role changes what selectors and
// stored names must say.
QString roleName(Role role) {
    switch (role) {
#define QUARNO_ROLE_NAME(name)                                                                                         \
    case Role::name:                                                                                                   \
        return QStringLiteral(#name);
        QUARNO_ROLES(QUARNO_ROLE_NAME)
#undef QUARNO_ROLE_NAME
    }
    return {};
}

// A linear, case-sensitive search.
std::optional<Role> roleNamed(QStringView name) {
    for (Role r : allRoles())
        if (roleName(r) == name) return r;
    qCritical().noquote() << QStringLiteral("AppTheme: a widget names an unknown role \"%1\"").arg(name);
    return std::nullopt;
}

const QList<Role>& allRoles() {
    static const QList<Role> all{
#define QUARNO_ROLE_ITEM(name) Role::name,
        QUARNO_ROLES(QUARNO_ROLE_ITEM)
#undef QUARNO_ROLE_ITEM
    };
    return all;
}

const RoleLook& roleLook(Role role) { return ruleOf(role).look; }

QString roleKind(Role role) { return QString::fromUtf16(ruleOf(role).kind); }

bool isToned(Role role) { return ruleOf(role).toneParts != 0; }

// Covers the resting look only: labels, chunk, focus and checked parts exist in the sheet alone.
// An invalid tone gives the role's own look, and unlike setRole this accepts a colour that has no
// tone name.
RoleLook roleLook(Role role, const QColor& tone) {
    const RoleRule& r = ruleOf(role);
    RoleLook l = r.look;
    if (!tone.isValid()) return l;
    if (r.toneParts & toneText) l.colour = tone;
    if (r.toneParts & toneBorder) l.border = tone;
    if (r.toneParts & toneFill) l.background = tone;
    if (r.toneParts & toneTint) l.background = withAlpha(tone, kTint);
    if (r.toneParts & toneWash) l.background = withAlpha(tone, kWash);
    if (r.toneParts & toneRing) l.border = withAlpha(tone, kRing);
    if (r.toneParts & toneSweep) l.background = tone.darker(kSweepDepth); // the sweep's start
    // A look has one border colour, so a painter must itself limit this one to the left side.
    if (r.toneParts & toneEdge) l.border = tone;
    if (r.toneParts & toneSoftBorder) l.border = withAlpha(tone, kSoft);
    return l;
}

void setRole(QWidget* widget, Role role) {
    const QString name = roleName(role);
    // The same role with a tone still set must go on, to shed that tone.
    if (widget->property("role").toString() == name && !widget->property("roleTone").isValid()) return;
    widget->setProperty("role", name);
    // An invalid QVariant removes a dynamic property. Emptying the sheet drops whatever the
    // widget's own sheet held, so a role-bearing widget should not keep other rules there.
    if (widget->property("roleTone").isValid()) {
        widget->setProperty("roleTone", QVariant());
        widget->setStyleSheet(QString());
    }
    // A property selector is matched when the widget is polished: one already polished is polished
    // again, so a role changed on a shown widget shows at once.
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        widget->update();
    }
}

// Without a role property nothing is touched, including a sheet set by other code.
void clearRole(QWidget* widget) {
    if (!widget->property("role").isValid()) return;
    widget->setProperty("role", QVariant());
    if (widget->property("roleTone").isValid()) {
        widget->setProperty("roleTone", QVariant());
        widget->setStyleSheet(QString());
    }
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        widget->update();
    }
}

void setRole(QWidget* widget, Role role, const QColor& colour) {
    const RoleRule& r = ruleOf(role);
    const QString toneName = toneNameOf(colour);
    // Falls back to the untoned role, which also clears a tone left from before.
    if (r.toneParts == 0 || toneName.isEmpty()) {
        qCritical().noquote() << QStringLiteral("AppTheme: the role %1 cannot take the tone %2")
                                     .arg(roleName(role), colour.name(QColor::HexArgb));
        setRole(widget, role);
        return;
    }
    if (widget->property("role").toString() == roleName(role) && widget->property("roleTone").toString() == toneName)
        return;
    // Both properties go in before the sheet: its selector matches on them, and setting it
    // re-polishes a polished widget, which picks up the application's rule for the new role as
    // well.
    widget->setProperty("role", roleName(role));
    widget->setProperty("roleTone", toneName);
    // A tone is data (a stock level, a kind), so its part of the look is written on the widget
    // itself, built here from the role; the application's sheet would otherwise need every role in
    // every tone, matched against every widget the application polishes.
    static QHash<QString, QString> sheets;
    // Role badge with a tone named ink is kept under "badge/ink". The cache has no lock, so call
    // this from the GUI thread, as widgets require anyway.
    const QString key = roleName(role) + QLatin1Char('/') + toneName;
    auto it = sheets.find(key);
    if (it == sheets.end()) {
        const QString selector = selectorOf(r, roleName(role)) + QStringLiteral("[roleTone=\"%1\"]").arg(toneName);
        it = sheets.insert(key, toneSheet(selector, r.toneParts, colour, roleKind(role) == u"QPushButton"));
    }
    widget->setStyleSheet(*it);
}

// Rules are written in table order, and between equally specific selectors the later one wins, so
// moving a row can change the result.
QString roleSheet() {
    QString sheet;
    for (const RoleRule& r : rules()) {
        const QString selector = selectorOf(r, roleName(r.role));
        // The three texts are filled in by one call, so a percent sign inside `extra` is not taken
        // for a placeholder.
        sheet += QStringLiteral("%1 { %2%3 }\n").arg(selector, declarations(r.look), QString::fromUtf16(r.extra));
        const QString inner = QString::fromUtf16(r.inner);
        // For a QPushButton role navItem, "%s:hover" becomes QPushButton[role="navItem"]:hover.
        if (!inner.isEmpty()) sheet += QString(inner).replace(QStringLiteral("%s"), selector) + u'\n';
    }
    return AppTheme::css(sheet);
}

} // namespace theme
