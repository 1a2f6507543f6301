/*
 * Stacks three centred labels and keeps the middle one within two lines. setContent stores the
 * whole value in m_fullValue, and elide writes a cut copy to the label, again after each resize.
 * The label's text may therefore be shortened, and value() answers from the stored string.
 */
#include "widgets/stat_tile.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

#include "widgets/theme_roles.h"

StatTile::StatTile(const QString& label, QWidget* parent)
    : QFrame(parent), m_icon(new QLabel(this)), m_value(new QLabel(this)), m_label(new QLabel(label, this)) {
    setObjectName(QStringLiteral("statTile"));
    theme::setRole(this, Role::panel, tone::fillFaint);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 10, 8, 10);
    column->setSpacing(4);
    m_icon->setAlignment(Qt::AlignCenter);
    m_value->setAlignment(Qt::AlignCenter);
    m_value->setWordWrap(true);
    m_value->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    theme::setRole(m_label, Role::note);
    column->addWidget(m_icon);
    column->addWidget(m_value);
    column->addWidget(m_label);
    column->addStretch();
}

void StatTile::setContent(const QString& iconGlyph, const QColor& iconColour, const QString& value,
                          const QColor& valueColour) {
    m_icon->setText(iconGlyph);
    theme::setRole(m_icon, Role::mark, iconColour);
    m_fullValue = value;
    m_valueColour = valueColour;
    // Set before elide, which measures with the label's font, and the role can change that font.
    theme::setRole(m_value, Role::captionStrong, valueColour);
    elide();
}

QString StatTile::iconGlyph() const { return m_icon->text(); }

void StatTile::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    elide();
}

void StatTile::elide() {
    // Two lines' worth of the tile's width, cut with an ellipsis.
    const QFontMetrics metrics(m_value->font());
    // At a width of 100 with characters averaging 7 pixels, the text may take 200 - 14 = 186
    // pixels; the two characters held back allow for space lost where the line wraps.
    const int width = qMax(40, m_value->width());
    m_value->setText(metrics.elidedText(m_fullValue, Qt::ElideRight, width * 2 - metrics.averageCharWidth() * 2));
    m_value->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
}
