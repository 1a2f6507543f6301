/*
 * Sorts page widths into layout names and arranges the page again after each resize.
 */
#include "screens/taxonomy/taxonomy_page.h"

#include <QResizeEvent>

// Both bounds are exclusive: 960 is medium, 600 narrow.
QString TaxonomyPage::widthName(int width) {
    return width > 960 ? QStringLiteral("wide") : width > 600 ? QStringLiteral("medium") : QStringLiteral("narrow");
}

bool TaxonomyPage::takeLayout(const QString& name) {
    if (name == m_layoutName) return false;
    m_layoutName = name;
    return true;
}

void TaxonomyPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}
