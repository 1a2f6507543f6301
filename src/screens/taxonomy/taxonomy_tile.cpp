/*
 * Builds the list row, title bar and loading pane that taxonomy pages share. A tile's look follows
 * from its marked state: setMarked restyles the icon, name, detail line and frame together, so
 * they cannot disagree. Badge and control are set apart from it and survive a change of marking.
 * Taps leave the tile as a signal, and it changes nothing in itself when tapped.
 */
#include "screens/taxonomy/taxonomy_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/taxonomy/taxonomy_palette.h"
#include "widgets/loading_pane.h"
#include "widgets/theme_roles.h"
#include "widgets/plain_label.h"

TaxonomyTile::TaxonomyTile(const QString& icon, const QString& name, QWidget* parent)
    : QFrame(parent), m_icon(new QLabel(icon)), m_name(new QLabel(name)), m_badge(new QLabel),
      m_detail(new QLabel), m_row(new QHBoxLayout(this)) {
    setObjectName(QStringLiteral("taxonomyTile"));
    setCursor(Qt::PointingHandCursor);
    m_icon->setFixedSize(40, 40);
    m_icon->setAlignment(Qt::AlignCenter);
    // Plain text keeps a name or detail holding something like <b> from being rendered as markup.
    m_name->setTextFormat(Qt::PlainText);
    m_detail->setTextFormat(Qt::PlainText);
    m_badge->setText(QString());
    m_badge->hide();
    theme::setRole(m_badge, Role::solidBadge, taxonomy_palette::levelColour(3));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(m_badge);
    texts->addLayout(nameRow);
    texts->addWidget(m_detail);
    m_row->setContentsMargins(12, 10, 12, 10);
    m_row->addWidget(m_icon);
    m_row->addLayout(texts, 1);
    // Needs the labels above to exist, since it styles each of them but the badge.
    setMarked(false, QString(), taxonomy_palette::levelColour(1));
}

QString TaxonomyTile::name() const { return m_name->text(); }
QString TaxonomyTile::detail() const { return m_detailText; }

// The tick is added to the label only: marked with "3 active", the line reads "✓ 3 active" while
// detail() still gives "3 active". An empty detail hides the line, tick included.
void TaxonomyTile::setMarked(bool marked, const QString& detail, const QColor& idleColour) {
    m_marked = marked;
    m_detailText = detail;
    // What the shop has is washed and ringed in its green, with its detail on a badge of it; the
    // rest is a plain card with its icon in the level's tone.
    theme::setRole(m_icon, Role::iconSquare, marked ? tone::successDeep : idleColour);
    theme::setRole(m_name, marked ? Role::strong : Role::muted);
    m_detail->setText(marked ? QStringLiteral("✓ ") + detail : detail);
    m_detail->setVisible(!detail.isEmpty());
    if (marked)
        theme::setRole(m_detail, Role::solidBadge, tone::successDeep);
    else
        theme::setRole(m_detail, Role::caption, tone::inkFaint);
    // Maximum caps the line at its own text width, so a pill does not stretch across the row.
    m_detail->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    if (marked)
        theme::setRole(this, Role::tintCard, tone::successDeep);
    else
        theme::setRole(this, Role::card);
}

void TaxonomyTile::setBadge(const QString& text) {
    m_badge->setText(text);
    m_badge->setVisible(!text.isEmpty());
}

// Pass a new widget or null, never the control already held, which is scheduled for deletion here.
// deleteLater lets a control be replaced from within its own signal handler.
void TaxonomyTile::setControl(QWidget* control) {
    if (m_control) m_control->deleteLater();
    m_control = control;
    if (control) m_row->addWidget(control);
}

void TaxonomyTile::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    // The release goes to the widget that took the press, so the position is checked: dragging off
    // the tile before letting go cancels the tap.
    if (event->button() == Qt::LeftButton && m_tapEnabled && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

QWidget* taxonomyAppBar(const QString& title, QPushButton*& back) {
    auto* bar = new QFrame;
    theme::setRole(bar, Role::appBar);
    auto* row = new QHBoxLayout(bar);
    back = new QPushButton(QStringLiteral("←"));
    back->setFlat(true);
    back->setToolTip(QStringLiteral("Back"));
    auto* heading = plainLabel(title, nullptr, Role::title);
    heading->setAlignment(Qt::AlignCenter);
    row->addWidget(back);
    row->addWidget(heading, 1);
    // An empty stretch as wide as the back button balances it, which keeps the title in the middle
    // of the bar.
    row->addSpacing(back->sizeHint().width());
    return bar;
}

LoadingPane* taxonomyLoadingPane(const QColor& colour, int size, const QString& failurePrefix) {
    auto* pane = new LoadingPane;
    pane->setBusySpinner(colour, size);
    pane->setFailureSign(QStringLiteral("⚠"), tone::danger);
    pane->setFailurePrefix(failurePrefix);
    pane->setRetryable(true);
    return pane;
}
