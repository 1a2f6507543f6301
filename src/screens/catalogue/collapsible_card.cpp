/*
 * Draws a titled card whose header shows or hides the content below it. The constructor, expand()
 * and toggle() set m_expanded, and apply() alone carries it over to the arrow, the divider and the
 * content.
 */
#include "screens/catalogue/collapsible_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "widgets/theme_roles.h"
#include "widgets/plain_label.h"
#include "widgets/rule_line.h"

CollapsibleCard::CollapsibleCard(const QString& title, const QString& icon, QWidget* content, bool initiallyExpanded,
                                 QWidget* parent)
    : QFrame(parent), m_title(title), m_content(content), m_expanded(initiallyExpanded) {
    setObjectName(QStringLiteral("sectionCard"));
    theme::setRole(this, Role::card);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 12);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("sectionHeader"));
    m_header->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 4, 0, 4);
    auto* glyph = new QLabel(icon, m_header);
    auto* heading = plainLabel(title.toUpper(), m_header, Role::sectionHeading);
    m_arrow = new QLabel(m_header);
    row->addWidget(glyph);
    row->addWidget(heading, 1);
    row->addWidget(m_arrow);
    // A plain QWidget has no clicked signal, so the card watches the header's events itself.
    // Clicks on the labels reach the header too, as a QLabel with plain text passes mouse events
    // on to its parent.
    m_header->installEventFilter(this);
    layout->addWidget(m_header);

    m_divider = ruleLine(this);
    layout->addWidget(m_divider);
    // The card takes ownership of the content here. apply() has to come last, since it touches the
    // arrow, the divider and the content.
    content->setParent(this);
    layout->addWidget(content);
    apply();
}

void CollapsibleCard::expand() {
    if (m_expanded) return;
    m_expanded = true;
    apply();
}

void CollapsibleCard::toggle() {
    m_expanded = !m_expanded;
    apply();
}

void CollapsibleCard::apply() {
    m_arrow->setText(m_expanded ? QStringLiteral("▲") : QStringLiteral("▼"));
    m_divider->setVisible(m_expanded);
    m_content->setVisible(m_expanded);
}

// Only the release of the left button toggles, and that event ends here. Everything else goes on
// to QFrame.
bool CollapsibleCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_header && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        toggle();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
