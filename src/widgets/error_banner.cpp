#include "widgets/error_banner.h"

#include <QHBoxLayout>
#include <QLabel>

ErrorBanner::ErrorBanner(QWidget* parent) : QFrame(parent), m_text(new QLabel(this)) {
    setObjectName(QStringLiteral("errorBanner"));
    setStyleSheet(
        QStringLiteral("#errorBanner { background: #FFEBEE; border: 1px solid #FFCDD2; border-radius: 8px; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    auto* mark = new QLabel(QStringLiteral("⚠"), this);
    mark->setTextFormat(Qt::PlainText);
    mark->setStyleSheet(QStringLiteral("color: #B71C1C; font-size: 15px;"));
    row->addWidget(mark, 0, Qt::AlignTop);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setStyleSheet(QStringLiteral("color: #B71C1C; font-size: 12px;"));
    row->addWidget(m_text, 1);
}

void ErrorBanner::setText(const QString& text) { m_text->setText(text); }
QString ErrorBanner::text() const { return m_text->text(); }
