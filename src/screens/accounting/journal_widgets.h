#pragma once

#include <QColor>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>
#include <functional>

#include "widgets/card_tap.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

// The small pieces the journal's views share: a row that opens to a body built on first opening,
// a tinted label, and a plain label with a name tests can find.
namespace JournalWidgets {

// Runs `pressed` when Return, Enter or Space reaches the widget it filters, so that a card or cell a
// mouse taps is also taken from the keyboard. Installed on the widget and owned by it.
class KeyTap : public QObject {
public:
    KeyTap(QObject* parent, std::function<void()> pressed) : QObject(parent), m_pressed(std::move(pressed)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space) return false;
        m_pressed();
        return true;
    }

private:
    std::function<void()> m_pressed;
};

// Makes `w` reachable with Tab and taken with Return, Enter or Space as well as a tap.
inline void tappable(QWidget* w, const std::function<void()>& tapped) {
    w->setFocusPolicy(Qt::StrongFocus);
    w->setCursor(Qt::PointingHandCursor);
    w->installEventFilter(new CardTap(w, tapped));
    w->installEventFilter(new KeyTap(w, tapped));
}

class ExpandTile : public QFrame {
public:
    ExpandTile(QWidget* header, std::function<QWidget*(QWidget*)> makeBody, QWidget* parent)
        : QFrame(parent), m_makeBody(std::move(makeBody)) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        header->setParent(this);
        header->setCursor(Qt::PointingHandCursor);
        header->installEventFilter(new CardTap(header, [this] { setExpanded(!isExpanded()); }));
        setFocusPolicy(Qt::StrongFocus);
        installEventFilter(new KeyTap(this, [this] { setExpanded(!isExpanded()); }));
        column->addWidget(header);
    }
    bool isExpanded() const { return m_body && m_body->isVisibleTo(this); }
    void setExpanded(bool open) {
        if (open && !m_body) {
            m_body = m_makeBody(this);
            layout()->addWidget(m_body);
        }
        if (m_body) m_body->setVisible(open);
    }

private:
    std::function<QWidget*(QWidget*)> m_makeBody;
    QWidget* m_body = nullptr;
};

inline QLabel* label(const QString& text, const QString& name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    return l;
}

inline QLabel* label(const QString& text, const QString& name, QWidget* parent, Role role) {
    auto* l = label(text, name, parent);
    theme::setRole(l, role);
    return l;
}

// A label in the tone of its data (a debit's green, a type's colour).
inline QLabel* label(const QString& text, const QString& name, QWidget* parent, Role role, const QColor& colour) {
    auto* l = label(text, name, parent);
    theme::setRole(l, role, colour);
    return l;
}

// A button (a push button unless told) named `name` whose press runs `pressed` on `receiver`.
template <class Button = QPushButton, class Receiver, class Pressed>
Button* button(const QString& text, const QString& name, QWidget* parent, Receiver* receiver, Pressed pressed) {
    auto* b = new Button(parent);
    b->setText(text);
    b->setObjectName(name);
    QObject::connect(b, &QAbstractButton::clicked, receiver, pressed);
    return b;
}

// A chip of a choice: filled in `colour` while its choice is in force, outlined in it otherwise.
inline void markChip(QPushButton* chip, bool on, const QColor& colour) {
    chip->setCheckable(true);
    chip->setChecked(on);
    theme::setRole(chip, Role::filterChip, colour);
}

inline QString tint(const QColor& c, int alpha = 30) {
    return QColor(c.red(), c.green(), c.blue(), alpha).name(QColor::HexArgb);
}

inline QLabel* badge(const QString& text, const QColor& colour, const QString& name, QWidget* parent) {
    return label(text, name, parent, Role::badge, colour);
}
} // namespace JournalWidgets
