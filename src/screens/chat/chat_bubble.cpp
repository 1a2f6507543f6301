#include "screens/chat/chat_bubble.h"

#include <QLabel>

#include "screens/chat/chat_forms.h"
#include "widgets/theme_tones.h"

namespace {

QString faded(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return tone::cssName(c);
}

} // namespace

QLabel* chatAvatar(const QString& name, QWidget* parent) {
    const QColor c = chat_forms::avatarColour(name);
    auto* avatar = new QLabel(chat_forms::initials(name), parent);
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setFixedSize(36, 36);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(
        QStringLiteral("background:%1;border:1px solid %2;border-radius:10px;color:%3;font-weight:bold;")
            .arg(faded(c, 0.12), faded(c, 0.25), tone::cssName(c)));
    return avatar;
}

