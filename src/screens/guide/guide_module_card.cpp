/*
 * Shows one module of the guide as a card whose head opens and closes it. The constructor makes
 * the head and a hidden, empty body; setOpen() fills the body when it is first opened and
 * afterwards just shows or hides it. Each subsection becomes a block put together from the small
 * builders above the class's methods. Permission buttons are collected while the blocks are built,
 * and focusChain() hands them out after the head as long as the card is open.
 */
#include "screens/guide/guide_module_card.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "screens/guide/guide_parts.h"
#include "widgets/flush_layout.h"
#include "widgets/rule_line.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

// A boxed passage: on the subsection's faint blue, or on a tint of `tone` ringed softly in it.
QFrame* tintedBox(const QString& name, std::optional<QColor> tone = {}) {
    // Made without a parent, as are the other boxes and lists here: the layout a box is added to
    // gives it one.
    auto* box = new QFrame;
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground, true);
    if (tone)
        theme::setRole(box, Role::tintBox, *tone);
    else
        theme::setRole(box, Role::tintBox);
    return box;
}

// The text's colour also tints the box, while the glyph has a colour of its own. The text label is
// named after the box, so "guideTip" holds "guideTipText".
QWidget* iconBox(const QString& objectName, const QString& glyph, const QColor& glyphColor, const QString& text,
                 const QColor& textColor) {
    QFrame* box = tintedBox(objectName, textColor);
    auto* row = new QHBoxLayout(box);
    QLabel* icon = guideLabel(glyph, glyphColor);
    icon->setWordWrap(false);
    row->addWidget(icon, 0, Qt::AlignTop);
    QLabel* label = guideLabel(text, textColor);
    label->setObjectName(objectName + QStringLiteral("Text"));
    row->addWidget(label, 1);
    return box;
}

QLabel* badge(const QString& text, const QColor& color) {
    QLabel* label = guideLabel(text, color, 8, true);
    // Wrapping is off so that a badge keeps to one line and the text beside it takes the remaining
    // width.
    label->setWordWrap(false);
    label->setAttribute(Qt::WA_StyledBackground, true);
    theme::setRole(label, Role::badge, color);
    return label;
}

// A list under its small heading: the list, and the column its rows go in.
std::pair<QWidget*, QVBoxLayout*> titledList(const QString& name, const QString& heading, const QColor& colour) {
    auto* list = new QWidget;
    list->setObjectName(name);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 4, 0, 4);
    column->addWidget(guideLabel(heading, colour, 8, true));
    return {list, column};
}

QWidget* buildStepList(const QStringList& steps) {
    const auto [list, column] = titledList(QStringLiteral("guideStepList"), QStringLiteral("STEP-BY-STEP"), tone::accent);
    // Steps are stored without numbers; the badge counts them from 1 in the order given.
    for (int i = 0; i < steps.size(); ++i) {
        auto* row = new QHBoxLayout;
        QLabel* number = badge(QString::number(i + 1), tone::accent);
        row->addWidget(number, 0, Qt::AlignTop);
        QLabel* text = guideLabel(steps[i], tone::ink);
        text->setObjectName(QStringLiteral("guideStepText"));
        row->addWidget(text, 1);
        column->addLayout(row);
    }
    return list;
}

QWidget* buildShortcutList(const std::vector<GuideShortcut>& shortcuts) {
    const auto [list, column] =
        titledList(QStringLiteral("guideShortcutList"), QStringLiteral("KEYBOARD SHORTCUTS"), tone::inkSoft);
    // The system's fixed-width font, fetched once for the whole list, replaces the one
    // guideLabel() gave the keys.
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const GuideShortcut& shortcut : shortcuts) {
        auto* row = new QHBoxLayout;
        QLabel* keys = guideLabel(shortcut.keys, tone::surface);
        keys->setObjectName(QStringLiteral("guideShortcutKeys"));
        keys->setWordWrap(false);
        keys->setFont(mono);
        keys->setAttribute(Qt::WA_StyledBackground, true);
        theme::setRole(keys, Role::keyHint);
        row->addWidget(keys, 0, Qt::AlignTop);
        row->addWidget(guideLabel(shortcut.action, tone::ink), 1);
        column->addLayout(row);
    }
    return list;
}

// The plain form of a subsection's detail, used when no diagram takes its place.
QWidget* buildContentBlock(const QString& detail) {
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("guideDetailBlock"));
    theme::setRole(box, Role::card);
    auto* column = new QVBoxLayout(box);
    QLabel* text = guideLabel(detail, tone::ink);
    text->setObjectName(QStringLiteral("guideDetailText"));
    column->addWidget(text);
    return box;
}

QWidget* buildConstraintBlock(const QStringList& constraints) {
    QFrame* box = tintedBox(QStringLiteral("guideConstraints"), tone::pink);
    auto* column = new QVBoxLayout(box);
    column->addWidget(guideLabel(QStringLiteral("🔒 SYSTEM CONSTRAINTS"), tone::pink, 8, true));
    // One label for each constraint, so that a long one wraps by itself under the shared heading.
    for (const QString& constraint : constraints) {
        QLabel* line = guideLabel(QStringLiteral("- ") + constraint, tone::pink);
        line->setObjectName(QStringLiteral("guideConstraintText"));
        column->addWidget(line);
    }
    return box;
}

} // namespace

GuideModuleCard::GuideModuleCard(const GuideModule& module, bool startOpen, bool bound,
                                 std::function<void()> onPermissions, QWidget* parent)
    : QFrame(parent), m_module(module), m_color(QColor::fromRgba(module.color)), m_bound(bound),
      m_onPermissions(std::move(onPermissions)) {
    setObjectName(QStringLiteral("guideModuleCard"));
    setAttribute(Qt::WA_StyledBackground, true);
    theme::setRole(this, Role::softCard, m_color);
    QVBoxLayout* column = flushColumn(this, 0);

    m_head = new GuideTapTarget(this);
    m_head->setObjectName(QStringLiteral("guideModuleHead"));
    // The head's texts are child labels, so the tap target is given the module's title as its own
    // accessible name.
    m_head->setAccessibleName(module.title);
    theme::setRole(m_head, Role::tapHead, m_color);
    auto* headRow = new QHBoxLayout(m_head);
    headRow->setContentsMargins(12, 10, 12, 10);
    QLabel* icon = guideLabel(guideIconGlyph(module.icon), m_color, 16);
    icon->setWordWrap(false);
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(40, 40);
    icon->setAttribute(Qt::WA_StyledBackground, true);
    theme::setRole(icon, Role::iconTile, m_color);
    headRow->addWidget(icon);
    auto* titles = new QVBoxLayout;
    m_title = guideLabel(module.title, tone::ink, 15, true);
    m_title->setObjectName(QStringLiteral("guideModuleTitle"));
    titles->addWidget(m_title);
    titles->addWidget(guideLabel(module.summary, tone::inkMuted, 9));
    headRow->addLayout(titles, 1);
    // fromRgba() keeps the alpha part of the value, which QColor's constructor from a QRgb
    // ignores.
    const QColor levelColor = QColor::fromRgba(guideLevelColor(module.level));
    headRow->addWidget(badge(guideLevelBadge(module.level), levelColor));
    headRow->addWidget(badge(QString::number(module.subsections.size()), m_color));
    column->addWidget(m_head);
    connect(m_head, &GuideTapTarget::activated, this, &GuideModuleCard::toggle);

    m_body = new QWidget(this);
    m_body->setVisible(false);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(12, 0, 12, 12);
    column->addWidget(m_body);
    // Comes last because setOpen() uses both the body and its layout.
    if (startOpen) setOpen(true);
}

// Asking for the state the card is already in does nothing.
void GuideModuleCard::setOpen(bool open) {
    if (open == m_open) return;
    m_open = open;
    // An empty layout marks a body not yet built, so a card that is never opened costs no widgets
    // for its topics. Building again on a later opening would double the blocks and the entries in
    // m_buttons.
    if (open && m_bodyLayout->isEmpty()) buildBody();
    m_body->setVisible(open);
}

// Changes the title alone, by one point; 15 is the size the constructor gives it.
void GuideModuleCard::setNarrow(bool narrow) {
    QFont font = m_title->font();
    font.setPointSize(narrow ? 14 : 15);
    m_title->setFont(font);
}

// The head comes first, then the permission buttons in the order of their subsections. The buttons
// stay in m_buttons after closing, so m_open has to be checked to keep hidden ones out of the
// chain.
QList<QWidget*> GuideModuleCard::focusChain() const {
    QList<QWidget*> chain{m_head};
    if (m_open) chain += m_buttons;
    return chain;
}

void GuideModuleCard::buildBody() {
    // The line parts head and body, and it also leaves the layout filled for a module without
    // subsections, so setOpen() does not build again.
    m_bodyLayout->addWidget(ruleLine(m_body));
    for (const GuideSubsection& topic : m_module.subsections) m_bodyLayout->addWidget(buildSubsection(topic));
}

// Stacks the parts in a fixed order: heading, body, steps, shortcuts, detail or diagram, tips,
// warnings, constraints and the permission button. Parts the topic lacks add no widget, so no
// empty heading appears.
QWidget* GuideModuleCard::buildSubsection(const GuideSubsection& topic) {
    QFrame* block = tintedBox(QStringLiteral("guideSubsection"));
    block->setAccessibleName(topic.title);
    auto* column = new QVBoxLayout(block);
    auto* heading = new QHBoxLayout;
    auto* bar = new QFrame(block);
    bar->setFixedSize(4, 18);
    bar->setAttribute(Qt::WA_StyledBackground, true);
    theme::setRole(bar, Role::colourBar, m_color);
    heading->addWidget(bar, 0, Qt::AlignTop);
    QLabel* title = guideLabel(topic.title, m_color, 12, true);
    title->setObjectName(QStringLiteral("guideSubsectionTitle"));
    heading->addWidget(title, 1);
    column->addLayout(heading);

    QLabel* body = guideLabel(topic.body, tone::ink);
    body->setObjectName(QStringLiteral("guideSubsectionBody"));
    column->addWidget(body);
    if (!topic.steps.isEmpty()) column->addWidget(buildStepList(topic.steps));
    if (!topic.shortcuts.empty()) column->addWidget(buildShortcutList(topic.shortcuts));
    // A diagram stands in for the detail it explains; without a detail neither diagram shows.
    if (topic.detail) {
        // With both flags set the invoice lifecycle wins, and the detail's own text shows when
        // neither is set.
        if (topic.showInvoiceLifecycle)
            column->addWidget(buildGuideInvoiceLifecycle());
        else if (topic.showRoleMatrix)
            column->addWidget(buildGuideRoleMatrix());
        else
            column->addWidget(buildContentBlock(*topic.detail));
    }
    for (const QString& tip : topic.tips)
        column->addWidget(iconBox(QStringLiteral("guideTip"), QStringLiteral("💡"), tone::success, tip, tone::successDeep));
    for (const QString& warning : topic.warnings)
        column->addWidget(iconBox(QStringLiteral("guideWarning"), QStringLiteral("⚠"), tone::amber, warning, tone::warning));
    if (!topic.constraints.isEmpty()) column->addWidget(buildConstraintBlock(topic.constraints));
    if (topic.showPermissionButton) column->addWidget(buildPermissionButton());
    return block;
}

QWidget* GuideModuleCard::buildPermissionButton() {
    auto* button = new GuideTapTarget;
    button->setObjectName(QStringLiteral("guidePermissionButton"));
    // The visible text belongs to a child label, so the button needs this name itself; it leaves
    // out the shield glyph.
    button->setAccessibleName(QStringLiteral("AUTO-GRANT APP PERMISSIONS"));
    theme::setRole(button, Role::tapFill, tone::teal);
    auto* row = new QHBoxLayout(button);
    row->addStretch();
    QLabel* text = guideLabel(QStringLiteral("🛡  AUTO-GRANT APP PERMISSIONS"), tone::surface, 0, true);
    text->setWordWrap(false);
    row->addWidget(text);
    row->addStretch();
    // The callback may be empty, and a tap then does nothing.
    connect(button, &GuideTapTarget::activated, this, [this] {
        if (m_onPermissions) m_onPermissions();
    });
    // Recorded for focusChain() alone; the button belongs to the block whose layout takes it.
    m_buttons.push_back(button);
    return button;
}
