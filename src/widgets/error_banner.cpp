#include "widgets/error_banner.h"

#include <QHBoxLayout>
#include <QLabel>

#include "widgets/app_theme.h"

ErrorBanner::ErrorBanner(QWidget* parent) : QFrame(parent), m_text(new QLabel(this)) {
    setObjectName(QStringLiteral("errorBanner"));
    static const QString frame =
        AppTheme::css(u"#errorBanner { background: @dangerTint; border: 1px solid @dangerSoft; border-radius: 8px; }");
    static const QString mark = AppTheme::css(u"color: @dangerDeep; font-size: 15px;");
    static const QString words = AppTheme::css(u"color: @dangerDeep; font-size: 12px;");
    setStyleSheet(frame);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    auto* sign = new QLabel(QStringLiteral("⚠"), this);
    sign->setTextFormat(Qt::PlainText);
    sign->setStyleSheet(mark);
    row->addWidget(sign, 0, Qt::AlignTop);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setStyleSheet(words);
    row->addWidget(m_text, 1);
}

void ErrorBanner::setText(const QString& text) { m_text->setText(text); }
QString ErrorBanner::text() const { return m_text->text(); }
