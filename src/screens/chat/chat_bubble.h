#pragma once

#include <QPushButton>

class QLabel;

// The 36-pixel rounded square with a person's initials in their colour.
QLabel* chatAvatar(const QString& name, QWidget* parent);

// A push button that is as large as the layout of what it holds (a card's lines, a tab's mark and
// name): a push button of its own measures only its label, which these leave empty.
class ChatLayoutButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override { return QWidget::sizeHint(); }
    QSize minimumSizeHint() const override { return QWidget::minimumSizeHint(); }
};
