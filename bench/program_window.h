#pragma once

#include <QString>

// Asks the shown window of process `pid` on the X display `display` to close, the message a window
// manager sends when the window's close button is pressed (WM_DELETE_WINDOW). False when the
// display cannot be opened or the process shows no window there (yet).
bool askWindowToClose(const QString& display, qint64 pid);
