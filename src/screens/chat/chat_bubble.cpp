/*
 * Builds a fixed-size label from a name alone: chat_forms gives both the initials and the tint,
 * and the object name makes it findable.
 */
#include "screens/chat/chat_bubble.h"

#include <QLabel>

#include "screens/chat/chat_forms.h"
#include "widgets/plain_label.h"
#include "widgets/theme_roles.h"

QLabel* chatAvatar(const QString& name, QWidget* parent) {
    const QColor c = chat_forms::avatarColour(name);
    QLabel* avatar = plainLabel(chat_forms::initials(name), parent, Role::tintAvatar, c);
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setFixedSize(36, 36);
    avatar->setAlignment(Qt::AlignCenter);
    return avatar;
}

