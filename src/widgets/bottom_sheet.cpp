/*
 * Spreads a frameless modal dialog over the parent's whole window, so the area around the card
 * belongs to the dialog and receives the clicks meant to dismiss it. The constructor makes the
 * card with an empty column; a subclass fills that through column(), and addHandle() appends, so
 * it must run before other content to be on top.
 */
#include "widgets/bottom_sheet.h"

#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

BottomSheet::BottomSheet(QWidget* context, const QString& name, const Card& card)
    : QDialog(context ? context->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(name);
    setModal(true);
    setAttribute(Qt::WA_TranslucentBackground, true);
    QWidget* window = parentWidget();
    // Without a window the area is 1280 by 800, where a heightShare of 0.5 gives a height of 400.
    const QRect area = window ? window->geometry() : QRect(0, 0, 1280, 800);
    setGeometry(area);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the spare height and so pushes the card to the foot.
    outer->addStretch(1);
    m_card = new QFrame(this);
    m_card->setObjectName(card.name);
    theme::setRole(m_card, Role::sheetCard);
    const int height = int(area.height() * card.heightShare);
    if (card.fixedHeight)
        m_card->setFixedHeight(height);
    else
        m_card->setMaximumHeight(height);
    outer->addWidget(m_card);
    m_column = new QVBoxLayout(m_card);
}

void BottomSheet::addHandle() {
    auto* handle = new QFrame(m_card);
    handle->setFixedSize(40, 4);
    theme::setRole(handle, Role::colourBar, tone::inkFaint);
    m_column->addWidget(handle, 0, Qt::AlignHCenter);
}

void BottomSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), tone::shadow);
}

void BottomSheet::mousePressEvent(QMouseEvent* event) {
    if (!m_card->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}
