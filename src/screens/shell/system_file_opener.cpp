/*
 * Tests that the path exists before asking the desktop, so a missing file and a failed launch give
 * different messages.
 */
#include "screens/shell/system_file_opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

FileOpener::Result SystemFileOpener::open(const QString& path) {
    if (!QFileInfo::exists(path)) return {false, QStringLiteral("The file does not exist.")};
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return {true, {}};
    return {false, QStringLiteral("No program on this system opens this file.")};
}
