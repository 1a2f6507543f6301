/*
 * Asks a yes-or-no question in a card centred over the dimmed parent window and returns the answer
 * as a bool. show() builds the dialog and runs it until it is accepted or rejected. The
 * constructor makes the card first and then fills its column from top to bottom with header,
 * message, optional warning, rule and buttons. One accent colour, chosen by the variant, is passed
 * to the helpers and tints the shadow, icon tile, warning box and confirm button.
 */
#include "widgets/confirmation_dialog.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

#include "widgets/app_theme.h"
#include "widgets/rule_line.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

// Below 600 the card may take 88 percent of the window, so 500 gives 440; from 600 up to 900 the
// limit is 460, and from 900 on it is 480.
double ConfirmationDialog::maxWidthFor(double windowWidth) {
    if (windowWidth < 600) return windowWidth * 0.88;
    if (windowWidth < 900) return 460;
    return 480;
}

QColor ConfirmationDialog::accentColor(ConfirmDialogVariant variant) {
    switch (variant) {
    case ConfirmDialogVariant::danger: return AppTheme::error;
    case ConfirmDialogVariant::warning: return tone::warning;
    case ConfirmDialogVariant::info: return AppTheme::primary;
    // A plain choice, such as signing out: the shop's own blue, never the grey of a disabled button.
    case ConfirmDialogVariant::neutral: break;
    }
    return tone::accent;
}

// The icon used when the options bring none. The neutral variant leaves the switch and gets the
// question mark, as would a value outside the enum.
QIcon ConfirmationDialog::defaultIcon(ConfirmDialogVariant variant) {
    QStyle* style = QApplication::style();
    switch (variant) {
    case ConfirmDialogVariant::danger: return style->standardIcon(QStyle::SP_TrashIcon);
    case ConfirmDialogVariant::warning: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case ConfirmDialogVariant::info: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case ConfirmDialogVariant::neutral: break;
    }
    return style->standardIcon(QStyle::SP_MessageBoxQuestion);
}

ConfirmationDialog::ConfirmationDialog(QWidget* context, const Options& options)
    : QDialog(context ? context->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("confirmationDialog"));
    setModal(true);
    setAttribute(Qt::WA_TranslucentBackground, true);
    const QColor accent = accentColor(options.variant);

    QWidget* window = parentWidget();
    // The dialog covers the window exactly, so a press beside the card reaches this dialog;
    // without a window a fixed area is used.
    const QRect area = window ? window->geometry() : QRect(0, 0, 1280, 800);
    setGeometry(area);

    auto* outer = new QVBoxLayout(this);
    outer->setAlignment(Qt::AlignCenter);
    // The card has to exist before the helpers below run, since they make their widgets as
    // children of m_card.
    m_card = buildCard(area.width(), accent);
    outer->addWidget(m_card);

    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(16);
    column->addLayout(buildHeader(options, accent));

    auto* message = new QLabel(options.message, m_card);
    message->setObjectName(QStringLiteral("confirmationMessage"));
    // Title, message and warning are all set as plain text, so markup in a caller's string is
    // shown and not rendered.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    theme::setRole(message, Role::body, tone::inkSoft);
    column->addWidget(message);

    // The warning is optional; without one no box is made and the rule follows the message
    // directly.
    if (options.warningMessage) column->addWidget(buildWarning(*options.warningMessage, accent));

    column->addWidget(ruleLine(m_card));
    column->addLayout(buildButtons(options, accent));

    // m_cancel and m_confirm are set by buildButtons(), so the connections and the focus must come
    // after it.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
    // With the focus here, the keyboard can confirm straight away, without tabbing to the button.
    m_confirm->setFocus();
}

QFrame* ConfirmationDialog::buildCard(int windowWidth, const QColor& accent) {
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("confirmationCard"));
    theme::setRole(card, Role::floatingCard);
    card->setMaximumWidth(int(std::floor(maxWidthFor(windowWidth))));
    // The minimum never exceeds the maximum: a window 400 wide allows 352, so the minimum drops
    // from 360 to 352 and the card's width is fixed there.
    card->setMinimumWidth(std::min(360, card->maximumWidth()));
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 8);
    // The shadow uses a copy of the accent at a quarter of full opacity; the accent itself stays
    // as it is for the other parts.
    QColor shadowColor = accent;
    shadowColor.setAlphaF(0.25);
    shadow->setColor(shadowColor);
    card->setGraphicsEffect(shadow);
    return card;
}

QLayout* ConfirmationDialog::buildHeader(const Options& options, const QColor& accent) {
    auto* header = new QHBoxLayout;
    auto* tile = new QLabel(m_card);
    tile->setObjectName(QStringLiteral("confirmationIcon"));
    tile->setFixedSize(48, 48);
    tile->setAlignment(Qt::AlignCenter);
    theme::setRole(tile, Role::iconTile, accent);
    tile->setPixmap((options.icon ? *options.icon : defaultIcon(options.variant)).pixmap(28, 28));
    auto* title = new QLabel(options.title, m_card);
    title->setObjectName(QStringLiteral("confirmationTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    theme::setRole(title, Role::title, tone::inkStrong);
    header->addWidget(tile);
    // The stretch factor gives the title all the width beside the fixed 48 pixel tile, which is
    // where its word wrap takes effect.
    header->addWidget(title, 1);
    return header;
}

// The icon is the standard warning sign for every variant; only the box and its text follow the
// accent.
QFrame* ConfirmationDialog::buildWarning(const QString& warning, const QColor& accent) {
    auto* box = new QFrame(m_card);
    box->setObjectName(QStringLiteral("confirmationWarning"));
    theme::setRole(box, Role::tintBox, accent);
    auto* row = new QHBoxLayout(box);
    auto* icon = new QLabel(box);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(18, 18));
    auto* text = new QLabel(warning, box);
    text->setObjectName(QStringLiteral("confirmationWarningText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    theme::setRole(text, Role::toneText, accent);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    return box;
}

QLayout* ConfirmationDialog::buildButtons(const Options& options, const QColor& accent) {
    auto* buttons = new QHBoxLayout;
    // The leading stretch pushes both buttons to the right, cancel before confirm.
    buttons->addStretch();
    m_cancel = new QPushButton(options.cancelLabel, m_card);
    m_cancel->setObjectName(QStringLiteral("confirmationCancel"));
    theme::setRole(m_cancel, Role::quietButton, tone::inkSoft);
    m_confirm = new QPushButton(options.confirmLabel, m_card);
    m_confirm->setObjectName(QStringLiteral("confirmationConfirm"));
    theme::setRole(m_confirm, Role::primaryAction, accent);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    return buttons;
}

bool ConfirmationDialog::show(QWidget* context, const Options& options) {
    ConfirmationDialog dialog(context, options);
    // exec() blocks in its own event loop, so the caller's code waits while other events still
    // run. Cancel, Escape and a press beside the card all end as a rejection and return false.
    return dialog.exec() == QDialog::Accepted;
}

void ConfirmationDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor dim = tone::scrim;
    // The translucent background set in the constructor lets the window below show through this 45
    // percent fill.
    dim.setAlphaF(0.45f);
    painter.fillRect(rect(), dim);
}

void ConfirmationDialog::mousePressEvent(QMouseEvent* event) {
    // The card is a direct child, so its geometry and the event's position share the dialog's
    // coordinates. A press that lands on the card goes on to the base class and leaves the dialog
    // open.
    if (!m_card->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}
