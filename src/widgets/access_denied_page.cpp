/*
 * Builds a column of an optional icon, a heading and a reason, with equal stretches above and
 * below that hold it in the middle of the page.
 */
#include "widgets/access_denied_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "widgets/plain_label.h"
#include "widgets/theme_roles.h"

QVBoxLayout* layOutAccessDenied(QWidget* page, const QString& text, const QString& icon) {
    // Constructing the layout with the page installs it there, so the page must not have a layout
    // yet.
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    if (!icon.isEmpty()) layout->addWidget(new QLabel(icon, page), 0, Qt::AlignHCenter);
    auto* heading = plainLabel(QStringLiteral("Access Denied"), page, Role::title);
    heading->setObjectName(QStringLiteral("deniedTitle"));
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    // A long reason wraps and stays centred.
    auto* reason = new QLabel(text, page);
    reason->setObjectName(QStringLiteral("deniedText"));
    reason->setWordWrap(true);
    reason->setAlignment(Qt::AlignCenter);
    layout->addWidget(reason);
    layout->addStretch(1);
    return layout;
}
