/*
 * Stands in for a home page by comparing each argument it is handed with the previous one,
 * tallying the differences and rewriting its label from the tallies.
 */
#include "screens/home/home_pages.h"

#include <QLabel>
#include <QLayout>

HomePlaceholderPage::HomePlaceholderPage(const QString& screenName, const QString& title, QWidget* parent)
    : PlaceholderScreen(screenName, title, QStringLiteral("/"), parent), m_received(new QLabel(this)) {
    m_received->setObjectName(QStringLiteral("receivedArguments"));
    m_received->setAlignment(Qt::AlignCenter);
    if (layout()) layout()->addWidget(m_received);
}

void HomePlaceholderPage::setRefreshCounter(int counter) {
    // The first value only sets the baseline: receiving 0, 0, 1 counts one reload.
    if (m_counter && *m_counter != counter) ++m_reloads;
    m_counter = counter;
    describe();
}

void HomePlaceholderPage::setGlobalSearch(const std::optional<QString>& query) {
    // An empty query is no search but still replaces m_query, so the same text entered after a
    // clear counts again.
    if (query && !query->isEmpty() && query != m_query) m_searches << *query;
    m_query = query;
    describe();
}

void HomePlaceholderPage::describe() {
    QStringList lines;
    if (!m_searches.isEmpty()) lines << QStringLiteral("Search: %1").arg(m_searches.last());
    if (m_reloads > 0) lines << QStringLiteral("Reloaded %1 times").arg(m_reloads);
    m_received->setText(lines.join(QLatin1Char('\n')));
}
