/*
 * Builds the inside of one search row: a symbol in a circle on the left, then the title above the
 * subtitle. The labels are children of the frame, so they go when it goes.
 */
#include "screens/ai/scan_search_rows.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace scan_search {

void fillRow(QFrame* frame, QHBoxLayout* layout, const QString& symbol, const QString& title, const QString& subtitle) {
    auto* badge = new QLabel(symbol, frame);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(36, 36);
    // The radius is half the fixed 36-pixel side, which turns the square label into a circle;
    // change both together.
    badge->setStyleSheet(QStringLiteral("border-radius: 18px; background: #e3f2fd;"));
    layout->addWidget(badge);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* name = new QLabel(title, frame);
    name->setObjectName(QStringLiteral("rowTitle"));
    name->setStyleSheet(QStringLiteral("font-weight: 700;"));
    text->addWidget(name);
    auto* line = new QLabel(subtitle, frame);
    line->setObjectName(QStringLiteral("rowSubtitle"));
    line->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 12px;"));
    text->addWidget(line);
    layout->addLayout(text, 1);
}

} // namespace scan_search
