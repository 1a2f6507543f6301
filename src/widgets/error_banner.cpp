/*
 * Shows an error text beside a warning sign in a tinted frame. The label made in the constructor
 * is the only store of the text, so reading it back asks the label.
 */
#include "widgets/error_banner.h"

#include <QHBoxLayout>
#include <QLabel>

#include "widgets/theme_roles.h"

ErrorBanner::ErrorBanner(QWidget* parent) : QFrame(parent), m_text(new QLabel(this)) {
    setObjectName(QStringLiteral("errorBanner"));
    theme::setRole(this, Role::tintCard);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    auto* sign = new QLabel(QStringLiteral("⚠"), this);
    // Plain text keeps characters such as < in an error from being read as markup.
    sign->setTextFormat(Qt::PlainText);
    theme::setRole(sign, Role::mark, tone::dangerDeep);
    // Stays level with the first line when a long error wraps.
    row->addWidget(sign, 0, Qt::AlignTop);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    theme::setRole(m_text, Role::body, tone::dangerDeep);
    row->addWidget(m_text, 1);
}

void ErrorBanner::setText(const QString& text) { m_text->setText(text); }
QString ErrorBanner::text() const { return m_text->text(); }
