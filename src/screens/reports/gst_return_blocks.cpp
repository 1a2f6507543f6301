#include "screens/reports/gst_return_blocks.h"
#include "widgets/app_theme.h"
#include "widgets/theme_tones.h"

#include <QHBoxLayout>
#include <QScrollArea>

namespace GstBlocks {

QString wash(const QColor& colour, int alpha) {
    QColor washed = colour;
    washed.setAlpha(alpha);
    return tone::cssName(washed);
}

QLabel* text(const QString& s, const QColor& colour, int px, bool bold, QWidget* parent) {
    auto* l = new QLabel(s, parent);
    l->setWordWrap(true);
    l->setProperty("tone", colour.name());
    l->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;%3")
                         .arg(colour.name())
                         .arg(px)
                         .arg(bold ? QStringLiteral("font-weight:bold;") : QString()));
    return l;
}

QLabel* tag(const QString& s, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(s, parent);
    l->setProperty("tone", colour.name());
    l->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:4px;padding:1px 5px;"
                                    "font-size:10px;font-weight:bold")
                         .arg(tone::cssName(colour), wash(colour, 30)));
    l->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return l;
}

QFrame* card(QVBoxLayout*& layout, const QColor& tint, QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setObjectName(QStringLiteral("gstCard"));
    if (tint.isValid())
        f->setStyleSheet(QStringLiteral("QFrame#gstCard{background:%1;border:1px solid %2;border-radius:10px}")
                             .arg(wash(tint, 22), tone::cssName(tint)));
    else
        f->setStyleSheet(AppTheme::css(u"QFrame#gstCard{background:@surface;border:1px solid @line;border-radius:10px}"));
    layout = new QVBoxLayout(f);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(6);
    return f;
}

QWidget* formHeader(const QString& caption, const QString& title, const QString& subtitle) {
    QVBoxLayout* v = nullptr;
    QFrame* f = card(v, GstReturnPeriod::kBlue);
    auto* row = new QHBoxLayout;
    row->addWidget(text(QStringLiteral("📄"), GstReturnPeriod::kBlue, 22));
    auto* texts = new QVBoxLayout;
    texts->addWidget(text(caption.toUpper(), GstReturnPeriod::kBlue, 11, true));
    texts->addWidget(text(title, GstReturnPeriod::kDark, 20, true));
    texts->addWidget(text(subtitle, GstReturnPeriod::kBlueGrey, 12));
    row->addLayout(texts, 1);
    row->addWidget(tag(QStringLiteral("DRAFT"), GstReturnPeriod::kOrange), 0, Qt::AlignTop);
    v->addLayout(row);
    return f;
}

QFrame* section(const QString& code, const QString& title, QVBoxLayout*& body) {
    QFrame* f = card(body);
    auto* head = new QHBoxLayout;
    head->addWidget(tag(QStringLiteral("TABLE ") + code, GstReturnPeriod::kBlue));
    head->addWidget(text(title, GstReturnPeriod::kDark, 14, true), 1);
    body->addLayout(head);
    return f;
}

QWidget* portalTip(const QString& title, const QStringList& lines) {
    QVBoxLayout* v = nullptr;
    QFrame* f = card(v, GstReturnPeriod::kAmber);
    auto* head = new QHBoxLayout;
    head->addWidget(text(QStringLiteral("💡"), GstReturnPeriod::kAmber, 16));
    head->addWidget(text(title, GstReturnPeriod::kDark, 14, true), 1);
    v->addLayout(head);
    for (const QString& line : lines) v->addWidget(text(line, GstReturnPeriod::kDark, 12));
    return f;
}

QWidget* scrollPage(QWidget* content) {
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    return area;
}

} // namespace GstBlocks
