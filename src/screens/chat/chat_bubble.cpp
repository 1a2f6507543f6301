#include "screens/chat/chat_bubble.h"

#include <QLabel>

#include "screens/chat/chat_forms.h"
#include "widgets/theme_roles.h"

QLabel* chatAvatar(const QString& name, QWidget* parent) {
    const QColor c = chat_forms::avatarColour(name);
    auto* avatar = new QLabel(chat_forms::initials(name), parent);
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setFixedSize(36, 36);
    avatar->setAlignment(Qt::AlignCenter);
    theme::setRole(avatar, Role::tintAvatar, c);
    return avatar;
}

