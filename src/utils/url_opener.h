#pragma once

#include <QUrl>

// Hands a link to the system (a settings page, a web page). Its Qt form lives with the widgets;
// tests record the calls.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Whether the system has something that opens links of this kind.
    virtual bool canOpen(const QUrl& url) = 0;
    // True when the system took the link.
    virtual bool open(const QUrl& url) = 0;
};
