#include "screens/dashboard/ai_console_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "widgets/plain_label.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

AiConsoleCard::AiConsoleCard(const Look& look, bool compact, QWidget* parent) : ActivatableCard(parent), m_title(look.title) {
    setObjectName(QStringLiteral("consoleCard"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(look.title);
    // Each card sweeps between two shades of its own kind, which are no single tone and no tint of
    // one (the chat's are darkened from its tint), so the card keeps a sheet built from its look.
    setStyleSheet(QStringLiteral("#consoleCard{border:1px solid %1;border-radius:%5px;"
                                 "background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 %2,stop:1 %3);}"
                                 "#consoleCard:focus{border:2px solid %4;}")
                      .arg(tone::cssName(look.borderColor), tone::cssName(look.gradientFrom),
                           tone::cssName(look.gradientTo), tone::cssName(look.accentColor))
                      .arg(radius::large));
    const int pad = compact ? 12 : 20;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(pad, pad, pad, pad);
    auto* tagRow = new QHBoxLayout;
    auto* tag = new QLabel(look.tag.toUpper(), this);
    // The tag over the card and the launch line under it.
    theme::setRole(tag, Role::captionStrong, look.accentColor);
    tagRow->addWidget(tag);
    tagRow->addStretch(1);
    tagRow->addWidget(new QLabel(QStringLiteral("✦"), this));
    column->addLayout(tagRow);
    auto* body = new QHBoxLayout;
    auto* icon = new QLabel(look.icon, this);
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    theme::setRole(icon, Role::iconTile, look.accentColor);
    body->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(look.title, this);
    title->setObjectName(QStringLiteral("consoleCardTitle"));
    theme::setRole(title, Role::strong);
    texts->addWidget(title);
    auto* description = new QLabel(look.description, this);
    description->setWordWrap(true);
    texts->addWidget(description);
    body->addLayout(texts, 1);
    column->addLayout(body);
    auto* footer = plainLabel(look.launch + QStringLiteral(" →"), this, Role::captionStrong, look.accentColor);
    column->addWidget(footer, 0, Qt::AlignRight);
}
