/*
 * Provides the selectable tiles, cards and chips, the switch row, the collapsing section and the
 * card grid, all styled through theme roles. A selectable button lays labels over itself, and
 * setSelected calls its restyle() when the state really changes. A click does not select by
 * itself: the owner listens for it and calls setSelected. The section animates its own maximum
 * height, while the grid positions its cards by hand and fixes its own height to fit them.
 */
#include "screens/documents/print_engine_controls.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "widgets/flush_layout.h"
#include "widgets/plain_label.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace print_engine {

namespace {

// A one-line text that never asks for more width than it gets: what does not fit ends in "…", while
// text() keeps the whole.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A zero minimum width lets a layout squeeze the label below its text, which is when the "…"
    // appears.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    // The wish for width stops at 420, so a text 600 wide asks for 420 and cannot stretch the
    // page.
    QSize sizeHint() const override { return {qMin(QLabel::sizeHint().width(), 420), QLabel::sizeHint().height()}; }

protected:
    // Replaces QLabel's own painting, so an alignment set on the label has no effect: the text is
    // drawn at the left, centred in height.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = contentsRect();
        painter.setPen(palette().color(foregroundRole()));
        painter.setFont(font());
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

// Lets mouse events through to the button beneath, so its whole face reacts. Returns the label so
// that the call can wrap its creation.
QLabel* passive(QLabel* label) {
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

SelectableButton::SelectableButton(QWidget* parent) : QPushButton(parent) {
    // QPushButton answers Enter only when it is a default or auto-default button; Space works
    // regardless.
    setAutoDefault(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

// The buttons carry no text of their own, so QPushButton's hint would be too small for the labels;
// it serves only while there is no layout.
QSize SelectableButton::sizeHint() const { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }
QSize SelectableButton::minimumSizeHint() const {
    return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint();
}

// ---------------------------------------------------------------------------------------------------

OptionTile::OptionTile(const QString& glyph, const QString& title, const QString& subtitle, QColor accent,
                       QWidget* parent)
    : SelectableButton(parent), m_accent(accent) {
    setObjectName(QStringLiteral("optionTile"));
    setMinimumHeight(64);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    m_icon = passive(new QLabel(glyph));
    m_icon->setFixedSize(38, 38);
    m_icon->setAlignment(Qt::AlignCenter);
    row->addWidget(m_icon);
    QVBoxLayout* texts = flushColumn(nullptr, 2);
    QHBoxLayout* titleRow = flushRow(nullptr, 8);
    m_title = passive(new ElidedLabel(title));
    m_badge = passive(new QLabel);
    theme::setRole(m_badge, Role::solidBadge, tone::success);
    // An empty badge would still take its place and spacing in the title row, so it starts hidden
    // until setBadge gives it text.
    m_badge->hide();
    titleRow->addWidget(m_title);
    titleRow->addWidget(m_badge);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    m_subtitle = passive(new ElidedLabel(subtitle));
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_marker = passive(new QLabel);
    m_marker->setFixedSize(22, 22);
    m_marker->setAlignment(Qt::AlignCenter);
    row->addWidget(m_marker);
    // Comes last because restyle() touches every label made above. Each subclass calls it in its
    // own constructor, as the base cannot call a pure virtual method from its own.
    restyle();
}

void SelectableButton::setSelected(bool selected) {
    // A repeated call with the same state costs no restyling, so an owner can set all its buttons
    // after each choice.
    if (selected == m_selected) return;
    m_selected = selected;
    restyle();
}

QString OptionTile::title() const { return m_title->text(); }
QString OptionTile::subtitle() const { return m_subtitle->text(); }
// isHidden() tells whether the badge itself was hidden; isVisible() would also be false while the
// page is not on screen.
QString OptionTile::badge() const { return m_badge->isHidden() ? QString() : m_badge->text(); }

void OptionTile::setBadge(const QString& badge) {
    m_badge->setText(badge);
    m_badge->setVisible(!badge.isEmpty());
}

// Sets the look for both states in full, so nothing of the former state remains. The marker has a
// fixed size, so swapping the tick for an empty ring moves nothing.
void OptionTile::restyle() {
    theme::setRole(this, m_selected ? Role::choiceTileSelected : Role::choiceTile, m_accent);
    theme::setRole(m_icon, Role::iconDisc, m_selected ? m_accent : tone::inkFaint);
    if (m_selected)
        theme::setRole(m_title, Role::itemTitle, m_accent);
    else
        theme::setRole(m_title, Role::itemTitle);
    theme::setRole(m_subtitle, Role::note);
    m_marker->setText(m_selected ? QStringLiteral("✓") : QString());
    if (m_selected)
        theme::setRole(m_marker, Role::tickDisc, m_accent);
    else
        theme::setRole(m_marker, Role::tickRing);
}

// ---------------------------------------------------------------------------------------------------

PrinterTypeCard::PrinterTypeCard(const QString& glyph, const QString& title, const QString& description, QColor accent,
                                 QWidget* parent)
    : SelectableButton(parent), m_accent(accent) {
    setObjectName(QStringLiteral("printerTypeCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    m_icon = passive(new QLabel(glyph));
    m_icon->setFixedSize(44, 44);
    m_icon->setAlignment(Qt::AlignCenter);
    m_check = passive(new QLabel(QStringLiteral("✓")));
    m_check->setFixedSize(24, 24);
    m_check->setAlignment(Qt::AlignCenter);
    // The badge keeps its place when hidden, so the card does not move.
    QSizePolicy keep = m_check->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_check->setSizePolicy(keep);
    top->addWidget(m_icon);
    top->addStretch();
    top->addWidget(m_check, 0, Qt::AlignTop);
    column->addLayout(top);
    // The stretch takes the spare height, which holds the icon at the top and the texts at the
    // bottom whatever the card's height.
    column->addStretch();
    m_title = passive(new ElidedLabel(title));
    // Word wrap stays off, so the description breaks only where its text has a line break.
    m_description = passive(new QLabel(description));
    column->addWidget(m_title);
    column->addWidget(m_description);
    restyle();
}

QString PrinterTypeCard::title() const { return m_title->text(); }

void PrinterTypeCard::restyle() {
    theme::setRole(this, m_selected ? Role::choiceTileSelected : Role::choiceTile, m_accent);
    theme::setRole(m_icon, Role::iconTile, m_selected ? m_accent : tone::inkFaint);
    theme::setRole(m_check, Role::tickDisc, m_accent);
    // The tick keeps one role in both states; only its visibility tells them apart.
    m_check->setVisible(m_selected);
    if (m_selected)
        theme::setRole(m_title, Role::itemTitle, m_accent);
    else
        theme::setRole(m_title, Role::itemTitle);
    theme::setRole(m_description, Role::note);
}

// ---------------------------------------------------------------------------------------------------

ChoiceChip::ChoiceChip(const QString& label, const QString& subLabel, QWidget* parent) : SelectableButton(parent) {
    setObjectName(QStringLiteral("choiceChip"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(0);
    m_label = passive(new QLabel(label));
    m_label->setAlignment(Qt::AlignCenter);
    theme::setRole(m_label, Role::title);
    m_subLabel = passive(new QLabel(subLabel));
    m_subLabel->setAlignment(Qt::AlignCenter);
    theme::setRole(m_subLabel, Role::note);
    column->addWidget(m_label);
    column->addWidget(m_subLabel);
    restyle();
}

QString ChoiceChip::label() const { return m_label->text(); }

void ChoiceChip::restyle() {
    // The chip's role letters its figure and note; they are polished again with it.
    theme::setRole(this, m_selected ? Role::choiceChipSelected : Role::choiceChip);
    for (QLabel* label : {m_label, m_subLabel}) {
        // A label not yet polished is styled when first shown, so only polished ones need it
        // again. This skips them during construction.
        if (!label->testAttribute(Qt::WA_WState_Polished)) continue;
        label->style()->unpolish(label);
        label->style()->polish(label);
    }
}

// ---------------------------------------------------------------------------------------------------

Switch::Switch(QWidget* parent) : QPushButton(parent) {
    setCheckable(true);
    // Inside the constructor the call reaches Switch's own sizeHint(), so the size is fixed at 46
    // by 26.
    setFixedSize(sizeHint());
}

QSize Switch::sizeHint() const { return {46, 26}; }

void Switch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    // The style's own painting is replaced, focus frame included, so keyboard focus is shown by
    // this outline.
    painter.setPen(hasFocus() ? QPen(tone::action, 2) : Qt::NoPen);
    painter.setBrush(isChecked() ? tone::success : tone::lineStrong);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double d = height() - 6;
    // At 46 by 26 the knob is 20 across: it stands at x 3 when off and at 46 − 20 − 3 = 23 when
    // on, 2 pixels inside the track's end either way.
    const double x = isChecked() ? width() - d - 3 : 3;
    painter.setPen(Qt::NoPen);
    painter.setBrush(tone::surface);
    painter.drawEllipse(QRectF(x, 3, d, d));
}

ToggleRow::ToggleRow(const QString& glyph, const QString& title, const QString& subText, QWidget* parent)
    : QWidget(parent) {
    m_title = new ElidedLabel(title);
    QHBoxLayout* row = settingsRow(this, glyph, m_title, new ElidedLabel(subText));
    m_switch = new Switch;
    m_switch->setObjectName(QStringLiteral("switch"));
    // The switch has no text, so a screen reader gets the row's title as its name.
    m_switch->setAccessibleName(title);
    row->addWidget(m_switch);
    connect(m_switch, &QPushButton::toggled, this, [this](bool on) { Q_EMIT changed(on); });
}

QString ToggleRow::title() const { return m_title->text(); }

void ToggleRow::setOn(bool on) {
    // Blocks toggled(), so `changed` is emitted when the user flips the switch but not when the
    // page fills in a stored value.
    const QSignalBlocker quiet(m_switch);
    m_switch->setChecked(on);
    m_switch->update();
}

// ---------------------------------------------------------------------------------------------------

CollapsibleSection::CollapsibleSection(QWidget* content, QWidget* parent)
    : QWidget(parent), m_content(content), m_animation(new QVariantAnimation(this)) {
    QVBoxLayout* column = flushColumn(this);
    column->addWidget(content);
    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setMaximumHeight(value.toInt()); });
    // Lifts the height limit at the end, so an open section can follow its content if that grows
    // later.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        setMaximumHeight(QWIDGETSIZE_MAX);
        // A hidden section takes no space and no Tab stop; its values stay where they are.
        setVisible(m_shown);
    });
}

void CollapsibleSection::setShown(bool shown, bool animate) {
    // Already at rest in the wanted state: only the visibility is confirmed. The same target
    // during an animation goes on below and restarts from the present height.
    if (shown == m_shown && !isAnimating()) {
        setVisible(shown);
        return;
    }
    m_shown = shown;
    // Stopping midway does not emit finished(), so the height limit is not lifted between two
    // animations.
    m_animation->stop();
    if (!animate) {
        setMaximumHeight(QWIDGETSIZE_MAX);
        setVisible(shown);
        return;
    }
    const int full = m_content->sizeHint().height();
    // Starts from the height on screen, so a reversal does not jump: a section turned back at 120
    // of 300 pixels shrinks from 120 to 0.
    const int from = isVisible() ? height() : 0;
    // The limit is set before the section is made visible; otherwise it could flash at full height
    // before the first step.
    setMaximumHeight(from);
    setVisible(true);
    m_animation->setStartValue(from);
    m_animation->setEndValue(shown ? full : 0);
    m_animation->start();
}

bool CollapsibleSection::isAnimating() const { return m_animation->state() == QAbstractAnimation::Running; }

// ---------------------------------------------------------------------------------------------------

CardGrid::CardGrid(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }

void CardGrid::addCard(QWidget* card) {
    card->setParent(this);
    // The grid owns the card as its Qt parent, while the list holds a plain pointer, so a card
    // must not be deleted before the grid.
    m_cards.push_back(card);
    place();
}

void CardGrid::setColumns(int columns, double ratio) {
    // Both values are divisors in the size arithmetic: columns must be at least 1 and the ratio
    // above zero.
    if (columns == m_columns && ratio == m_ratio) return;
    m_columns = columns;
    m_ratio = ratio;
    updateGeometry();
    place();
}

int CardGrid::heightForWidth(int width) const {
    // Rounds the division up, so a part-filled row counts: 4 cards in 3 columns give (4 + 2) / 3 =
    // 2 rows. At width 640 and ratio 0.95 each card is 205 by 215, and the grid is 2 × 215 + 12 =
    // 442 tall.
    const int rows = (int(m_cards.size()) + m_columns - 1) / m_columns;
    const int cardWidth = (width - kGap * (m_columns - 1)) / m_columns;
    // With no cards there are 0 rows, and the max keeps the gap count from going to −1.
    return rows * int(cardWidth / m_ratio) + kGap * std::max(rows - 1, 0);
}

QSize CardGrid::sizeHint() const { return {640, heightForWidth(640)}; }
QSize CardGrid::minimumSizeHint() const { return {200, 0}; }

void CardGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void CardGrid::place() {
    // Rounds down exactly as heightForWidth does; if the two differed, the last row would be cut
    // off or leave a strip below it.
    const int cardWidth = (width() - kGap * (m_columns - 1)) / m_columns;
    const int cardHeight = int(cardWidth / m_ratio);
    for (size_t i = 0; i < m_cards.size(); ++i) {
        // Fills row by row: in 4 columns the fifth card, index 4, goes to row 1, column 0.
        const int row = int(i) / m_columns;
        const int column = int(i) % m_columns;
        m_cards[i]->setGeometry(column * (cardWidth + kGap), row * (cardHeight + kGap), cardWidth, cardHeight);
    }
    // The grid is as tall as its rows at its present width; a new width asks the page again.
    const int needed = heightForWidth(width());
    // Fixing the height brings another resize event and so another place(). The needed height
    // depends on the width alone, so the second pass finds it already met and the calls end. The
    // minimum is checked too, since a layout may have given the right height before it was fixed.
    if (height() != needed || minimumHeight() != needed) setFixedHeight(needed);
}

// The card comes back without a parent, for the caller to place; its layout makes it the parent of
// `content`.
QWidget* sectionCard(QWidget* content) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("sectionCard"));
    theme::setRole(card, Role::card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 18, 18, 18);
    column->addWidget(content);
    return card;
}

QLabel* sectionLabel(const QString& text) {
    QLabel* label = plainLabel(text, nullptr, Role::overline);
    label->setObjectName(QStringLiteral("sectionLabel"));
    // The larger space above than below ties the label to the section it heads.
    label->setContentsMargins(0, 18, 0, 8);
    return label;
}

QLabel* subLabel(const QString& text) {
    QLabel* label = plainLabel(text, nullptr, Role::formLabel);
    label->setContentsMargins(0, 4, 0, 4);
    return label;
}

// `host` must not have a layout yet, as the row becomes its layout. Title and note are made by the
// caller, so each can be a plain or an eliding label, and get their roles here.
QHBoxLayout* settingsRow(QWidget* host, const QString& glyph, QLabel* title, QLabel* note, int spacing) {
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(12);
    QLabel* icon = plainLabel(glyph, nullptr, Role::iconTile);
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon);
    QVBoxLayout* texts = flushColumn(nullptr, spacing);
    theme::setRole(title, Role::itemTitle);
    theme::setRole(note, Role::note);
    texts->addWidget(title);
    texts->addWidget(note);
    // The texts take all the spare width, so whatever the caller adds to the returned row ends up
    // at the right edge.
    row->addLayout(texts, 1);
    return row;
}

} // namespace print_engine
