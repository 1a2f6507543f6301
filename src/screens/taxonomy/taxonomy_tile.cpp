#include "screens/taxonomy/taxonomy_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/taxonomy/taxonomy_palette.h"
#include "widgets/app_theme.h"
#include "widgets/busy_spinner.h"

TaxonomyTile::TaxonomyTile(const QString& icon, const QString& name, QWidget* parent)
    : QFrame(parent), m_icon(new QLabel(icon)), m_name(new QLabel(name)), m_badge(new QLabel),
      m_detail(new QLabel), m_row(new QHBoxLayout(this)) {
    setObjectName(QStringLiteral("taxonomyTile"));
    setCursor(Qt::PointingHandCursor);
    m_icon->setFixedSize(40, 40);
    m_icon->setAlignment(Qt::AlignCenter);
    m_name->setTextFormat(Qt::PlainText);
    m_detail->setTextFormat(Qt::PlainText);
    m_badge->setText(QString());
    m_badge->hide();
    m_badge->setStyleSheet(AppTheme::css(QStringLiteral("color: @surface; background: %1; border-radius: 4px; "
                                                        "padding: 1px 6px; font-size: 10px; font-weight: 600;")
                                             .arg(tone::cssName(taxonomy_palette::kLevel3))));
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
    setMarked(false, QString(), taxonomy_palette::kLevel1);
}

QString TaxonomyTile::name() const { return m_name->text(); }
QString TaxonomyTile::detail() const { return m_detailText; }

void TaxonomyTile::setMarked(bool marked, const QString& detail, const QColor& idleColour) {
    m_marked = marked;
    m_detailText = detail;
    const QColor tint = marked ? taxonomy_palette::kSelected : idleColour;
    m_icon->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; font-size: 18px;")
                              .arg(tint.name(), taxonomy_palette::faint(tint).name(QColor::HexArgb)));
    static const QString markedName = AppTheme::css(u"color: @inkStrong; font-weight: 600;");
    static const QString idleName = AppTheme::css(u"color: @inkMuted;");
    static const QString markedDetail = AppTheme::css(QStringLiteral("color: @surface; background: %1; border-radius: 8px;"
                                                                     "padding: 1px 8px; font-size: 11px;")
                                                          .arg(tone::cssName(taxonomy_palette::kSelected)));
    static const QString idleDetail = AppTheme::css(u"color: @inkFaint; font-size: 11px;");
    static const QString markedTile =
        QStringLiteral("#taxonomyTile { background: %1; border-left: 4px solid %2; border-radius: 8px; }")
            .arg(tone::cssName(taxonomy_palette::faint(taxonomy_palette::kSelected)),
                 tone::cssName(taxonomy_palette::kSelected));
    static const QString idleTile = AppTheme::css(u"#taxonomyTile { background: @surface; border-radius: 8px; }");
    m_name->setStyleSheet(marked ? markedName : idleName);
    m_detail->setText(marked ? QStringLiteral("✓ ") + detail : detail);
    m_detail->setVisible(!detail.isEmpty());
    m_detail->setStyleSheet(marked ? markedDetail : idleDetail);
    m_detail->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    setStyleSheet(marked ? markedTile : idleTile);
}

void TaxonomyTile::setBadge(const QString& text) {
    m_badge->setText(text);
    m_badge->setVisible(!text.isEmpty());
}

void TaxonomyTile::setControl(QWidget* control) {
    if (m_control) m_control->deleteLater();
    m_control = control;
    if (control) m_row->addWidget(control);
}

void TaxonomyTile::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && m_tapEnabled && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

QWidget* taxonomyAppBar(const QString& title, QPushButton*& back) {
    auto* bar = new QWidget;
    static const QString sheet = AppTheme::css(u"background: @surface;");
    bar->setStyleSheet(sheet);
    auto* row = new QHBoxLayout(bar);
    back = new QPushButton(QStringLiteral("←"));
    back->setFlat(true);
    back->setToolTip(QStringLiteral("Back"));
    auto* heading = new QLabel(title);
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600;"));
    row->addWidget(back);
    row->addWidget(heading, 1);
    row->addSpacing(back->sizeHint().width());
    return bar;
}

QWidget* taxonomyBusyPage(const QColor& colour, int size) {
    auto* page = new QWidget;
    (new QVBoxLayout(page))->addWidget(new BusySpinner(colour, size), 0, Qt::AlignCenter);
    return page;
}

QWidget* taxonomyFailedPage(int signSize, QLabel*& error, QPushButton*& retry) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addStretch();
    auto* sign = new QLabel(QStringLiteral("⚠"));
    static const QString sheet = AppTheme::css(u"color: @danger; font-size: %1px;");
    sign->setStyleSheet(sheet.arg(signSize));
    column->addWidget(sign, 0, Qt::AlignHCenter);
    error = new QLabel;
    error->setTextFormat(Qt::PlainText);
    error->setAlignment(Qt::AlignCenter);
    error->setWordWrap(true);
    column->addWidget(error);
    retry = new QPushButton(QStringLiteral("Retry"));
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}
