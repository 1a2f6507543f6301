/*
 * Builds the labels, tags, cards and headed sections the GST tabs are composed of. text and tag
 * are the leaves; card is the frame under formHeader, section and portalTip, and hands its layout
 * back through a reference parameter that is overwritten on each call. Nothing here keeps state. A
 * piece built without a parent belongs to nobody until it goes into a layout installed on a
 * widget.
 */
#include "screens/reports/gst_return_blocks.h"
#include "screens/reports/report_widgets.h"
#include "widgets/app_theme.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

#include <QHBoxLayout>

namespace GstBlocks {

QString wash(const QColor& colour, int alpha) {
    // Works on a copy, and setAlpha replaces the alpha the colour came with rather than scaling
    // it.
    QColor washed = colour;
    washed.setAlpha(alpha);
    return tone::cssName(washed);
}

QLabel* text(const QString& s, const QColor& colour, int px, bool bold, QWidget* parent) {
    auto* l = new QLabel(s, parent);
    l->setWordWrap(true);
    l->setProperty("tone", colour.name());
    theme::setRole(l, report_widgets::sizedRole(px, bold), colour);
    return l;
}

QLabel* tag(const QString& s, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(s, parent);
    l->setProperty("tone", colour.name());
    theme::setRole(l, Role::badge, colour);
    // Maximum width and Fixed height hold the tag to its size hint, so a row with spare room
    // cannot stretch it into a bar.
    l->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return l;
}

QFrame* card(QVBoxLayout*& layout, const QColor& tint, QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setObjectName(QStringLiteral("gstCard"));
    // The default QColor() is invalid and picks the plain card; black is a valid colour and still
    // tints.
    if (tint.isValid())
        theme::setRole(f, Role::tintCard, tint);
    else
        theme::setRole(f, Role::card);
    layout = new QVBoxLayout(f);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(6);
    return f;
}

QWidget* formHeader(const QString& caption, const QString& title, const QString& subtitle) {
    QVBoxLayout* v = nullptr;
    QFrame* f = card(v, tone::accent);
    auto* row = new QHBoxLayout;
    row->addWidget(text(QStringLiteral("📄"), tone::accent, 22));
    auto* texts = new QVBoxLayout;
    texts->addWidget(text(caption.toUpper(), tone::accent, 11, true));
    texts->addWidget(text(title, tone::ink, 20, true));
    texts->addWidget(text(subtitle, tone::inkMuted, 12));
    row->addLayout(texts, 1);
    row->addWidget(tag(QStringLiteral("DRAFT"), tone::warning), 0, Qt::AlignTop);
    v->addLayout(row);
    return f;
}

// The heading is already the first row of body on return, so whatever the caller adds lands below
// it.
QFrame* section(const QString& code, const QString& title, QVBoxLayout*& body) {
    QFrame* f = card(body);
    auto* head = new QHBoxLayout;
    head->addWidget(tag(QStringLiteral("TABLE ") + code, tone::accent));
    head->addWidget(text(title, tone::ink, 14, true), 1);
    body->addLayout(head);
    return f;
}

QWidget* portalTip(const QString& title, const QStringList& lines) {
    QVBoxLayout* v = nullptr;
    QFrame* f = card(v, tone::warningDeep);
    auto* head = new QHBoxLayout;
    head->addWidget(text(QStringLiteral("💡"), tone::warningDeep, 16));
    head->addWidget(text(title, tone::ink, 14, true), 1);
    v->addLayout(head);
    for (const QString& line : lines) v->addWidget(text(line, tone::ink, 12));
    return f;
}

QVBoxLayout* tabColumn(QWidget*& content) {
    content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    return column;
}

} // namespace GstBlocks
