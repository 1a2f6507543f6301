/*
 * Passes valid links to QDesktopServices; open asks canOpen first, so a refused link never reaches
 * the desktop.
 */
#include "widgets/system_url_opener.h"

#include <QDesktopServices>

bool SystemUrlOpener::canOpen(const QUrl& url) {
    if (!url.isValid()) return false;
#ifdef Q_OS_WIN
    return true;
#else
    return url.scheme() != QLatin1String("ms-settings");
#endif
}

bool SystemUrlOpener::open(const QUrl& url) { return canOpen(url) && QDesktopServices::openUrl(url); }
