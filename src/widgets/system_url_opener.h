#pragma once

#include "utils/url_opener.h"

// Links through the desktop's handlers. The Windows settings pages ("ms-settings:") exist only on
// Windows; web and file links open wherever the desktop has a handler.
class SystemUrlOpener : public UrlOpener {
public:
    bool canOpen(const QUrl& url) override;
    bool open(const QUrl& url) override;
};
