/*
 * Lays out a card in a scroll area over a painted gradient, and provides the builders for the
 * labels, fields and buttons that go on it. The constructor builds the frame and leaves the card's
 * layout empty for subclasses to fill. Each show and resize passes through applyWidth, which sizes
 * the card and then tells the subclass through windowWidthChanged. The sign_in_form functions hold
 * no state of their own, so screens that do not derive from GradientCardScreen can use them too.
 */
#include "screens/session/gradient_card_screen.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "services/shell/terminology_service.h"
#include "widgets/app_theme.h"
#include "widgets/form_block.h"
#include "widgets/glyph_icon.h"
#include "widgets/plain_label.h"
#include "widgets/run_async.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

namespace {

// Sets echo mode, icon and tooltip together, so the button always describes what the next click
// will do.
void setPasswordHidden(QLineEdit* field, QAction* toggle, bool hidden) {
    field->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    // An open eye offers to show the hidden text; a struck-through one to hide it again.
    toggle->setIcon(glyphIcon(hidden ? QStringLiteral("◉") : QStringLiteral("⊘"), tone::inkMuted));
    toggle->setToolTip(hidden ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
}
} // namespace

// The wide limit is inclusive, and the narrow result drops its fraction: with a share of 0.5, a
// 601 pixel window below the limit gives a card of 300 pixels.
int GradientCardScreen::cardWidthFor(int windowWidth, int wideFrom, int wideWidth, double narrowShare) {
    return windowWidth >= wideFrom ? wideWidth : int(windowWidth * narrowShare);
}

GradientCardScreen::GradientCardScreen(int wideFrom, int wideWidth, double narrowShare, QWidget* parent)
    : QWidget(parent), m_wideFrom(wideFrom), m_wideWidth(wideWidth), m_narrowShare(narrowShare) {
    // Lets a click on the bare screen take the focus out of a field.
    setFocusPolicy(Qt::ClickFocus);
    auto* scroll = new QScrollArea(this);
    // The page must grow with the viewport, or the stretches around the card would have no spare
    // height to share and the card would not be centred vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area and its page are see-through, so the painted backdrop shows round the card:
    // no role clears a frame's ground.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #cardCentre { background: transparent; }"));
    // Made without a parent; setWidget below hands its ownership to the scroll area.
    auto* centre = new QWidget;
    centre->setObjectName(QStringLiteral("cardCentre"));
    auto* centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 24, 0, 24);
    m_card = new QFrame(centre);
    m_card->setObjectName(QStringLiteral("signInCard"));
    theme::setRole(m_card, Role::floatingCard);
    m_cardLayout = new QVBoxLayout(m_card);
    m_cardLayout->setContentsMargins(32, 28, 32, 28);
    m_cardLayout->setSpacing(8);
    centreLayout->addStretch();
    centreLayout->addWidget(m_card, 0, Qt::AlignHCenter);
    centreLayout->addStretch();
    scroll->setWidget(centre);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

void GradientCardScreen::windowWidthChanged(int) {}

// Measures the top-level window rather than this widget, since the width limit is given in window
// pixels. The card is resized before the hook runs, so an override already finds the new width in
// place.
void GradientCardScreen::applyWidth() {
    const int width = window()->width();
    m_card->setFixedWidth(cardWidthFor(width, m_wideFrom, m_wideWidth, m_narrowShare));
    windowWidthChanged(width);
}

void GradientCardScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    applyWidth();
}

void GradientCardScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidth();
}

void GradientCardScreen::paintEvent(QPaintEvent*) { sign_in_form::paintBackdrop(this); }

AppRouter* GradientCardScreen::router() const { return AppRouter::of(this); }

// A screen covered by another one still counts as shown, because its place in the router's stack
// is what is tested, not its visibility. Visibility decides only when there is no router.
bool GradientCardScreen::stillShown() const {
    if (const AppRouter* r = router()) return r->view() && r->view()->indexOf(this) >= 0;
    return isVisible();
}

namespace sign_in_form {

// Must be called from the paint event of `screen`, as a QPainter may only open on a widget there.
void paintBackdrop(QWidget* screen) {
    QPainter p(screen);
    QLinearGradient gradient(screen->rect().topLeft(), screen->rect().bottomRight());
    gradient.setColorAt(0.0, AppTheme::primary);
    gradient.setColorAt(1.0, AppTheme::secondary);
    p.fillRect(screen->rect(), gradient);
}

QLabel* text(const QString& value, QWidget* parent) {
    QLabel* label = plainLabel(value, parent);
    // Long messages break into lines instead of forcing the card wider.
    label->setWordWrap(true);
    return label;
}

QLabel* text(const QString& value, Role role, QWidget* parent) {
    QLabel* label = text(value, parent);
    theme::setRole(label, role);
    return label;
}

QLabel* title(const QString& value, QWidget* parent) {
    auto* label = text(value, Role::headline, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel* muted(const QString& value, QWidget* parent) {
    auto* label = text(value, Role::muted, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLineEdit* field(const QString& objectName, const QString& leadingGlyph, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    if (!leadingGlyph.isEmpty()) edit->addAction(glyphIcon(leadingGlyph, tone::inkMuted), QLineEdit::LeadingPosition);
    theme::setRole(edit, Role::formField);
    return edit;
}

FormBlock* fieldBlock(const QString& objectName, QWidget* parent) {
    auto* block = new FormBlock(parent);
    block->setObjectName(objectName);
    block->setLabelRole(Role::caption);
    return block;
}

QPushButton* linkButton(const QString& value, QWidget* parent) {
    // Qt reads a single ampersand in a button's text as a shortcut mark, so each is doubled to
    // show as typed: "A & B" is passed on as "A && B".
    auto* button = new QPushButton(QString(value).replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
    button->setFlat(true);
    // Inside a dialog, an auto-default button could be pressed by Enter in place of the form's
    // main button.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    theme::setRole(button, Role::textButton);
    return button;
}

// The action starts with an empty icon, which setPasswordHidden fills in at once. The echo mode is
// the only record of the state: a click that finds Normal hides the text, any other mode shows it.
// The field owns the action, so the pointers captured by the handler last as long as the
// connection.
QAction* addPasswordToggle(QLineEdit* field) {
    QAction* toggle = field->addAction(QIcon(), QLineEdit::TrailingPosition);
    toggle->setObjectName(QStringLiteral("passwordToggle"));
    setPasswordHidden(field, toggle, true);
    QObject::connect(toggle, &QAction::triggered, field,
                     [field, toggle] { setPasswordHidden(field, toggle, field->echoMode() == QLineEdit::Normal); });
    return toggle;
}

void makeMainButton(QPushButton* button) { theme::setRole(button, Role::mainAction); }

void updateDomain(QWidget* screen, TerminologyService* terms, std::function<void()> then) {
    // The worker gets only the `terms` pointer, which must stay valid until the read ends; the
    // screen is used in the second function alone.
    runAsync(
        screen, [terms] { terms->updateDomain(); },
        [screen, then = std::move(then)](AsyncResult<void> result) {
            if (!result.ok())
                qDebug().noquote() << screen->objectName() + QStringLiteral(": the domain was not read:")
                                   << result.message();
            then();
        });
}

} // namespace sign_in_form
