#include "screens/chat/chat_bubble.h"

#include <QLabel>

#include "screens/chat/chat_forms.h"

namespace {

QString rgba(const QColor& c, double alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

} // namespace

QLabel* chatAvatar(const QString& name, QWidget* parent) {
    const QColor c = chat_forms::avatarColour(name);
    auto* avatar = new QLabel(chat_forms::initials(name), parent);
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setFixedSize(36, 36);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(QStringLiteral("background:%1;border:1px solid %2;border-radius:10px;color:%3;font-weight:bold;")
                              .arg(rgba(c, 0.12), rgba(c, 0.25), c.name()));
    return avatar;
}

