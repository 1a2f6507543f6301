#include "widgets/stat_tile.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

#include "widgets/app_theme.h"

StatTile::StatTile(const QString& label, QWidget* parent)
    : QFrame(parent), m_icon(new QLabel(this)), m_value(new QLabel(this)), m_label(new QLabel(label, this)) {
    setObjectName(QStringLiteral("statTile"));
    static const QString tile = AppTheme::css(u"#statTile { background: @fillFaint; border-radius: 10px; }");
    static const QString caption = AppTheme::css(u"color: @inkFaint; font-size: 10px;");
    setStyleSheet(tile);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 10, 8, 10);
    column->setSpacing(4);
    m_icon->setAlignment(Qt::AlignCenter);
    m_value->setAlignment(Qt::AlignCenter);
    m_value->setWordWrap(true);
    m_value->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setStyleSheet(caption);
    column->addWidget(m_icon);
    column->addWidget(m_value);
    column->addWidget(m_label);
    column->addStretch();
}

void StatTile::setContent(const QString& iconGlyph, const QColor& iconColour, const QString& value,
                          const QColor& valueColour) {
    m_icon->setText(iconGlyph);
    m_icon->setStyleSheet(QStringLiteral("color: %1; font-size: 18px;").arg(iconColour.name()));
    m_fullValue = value;
    m_valueColour = valueColour;
    m_value->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; font-size: 12px;").arg(valueColour.name()));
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
    const int width = qMax(40, m_value->width());
    m_value->setText(metrics.elidedText(m_fullValue, Qt::ElideRight, width * 2 - metrics.averageCharWidth() * 2));
    m_value->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
}
