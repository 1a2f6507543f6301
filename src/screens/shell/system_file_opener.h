#pragma once

#include "utils/file_opener.h"

// Files through the desktop's handler for their type.
class SystemFileOpener : public FileOpener {
public:
    Result open(const QString& path) override;
};
