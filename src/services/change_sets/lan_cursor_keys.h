#pragma once

#include <QString>

// The preference keys under which a counter keeps how far it has pulled each peer's changes. The
// LAN writes them; a sign-in of another shop clears them with the other sync cursors.
namespace lan_cursors {
// Followed by the peer's terminal key, percent-encoded.
inline const QString kPrefix = QStringLiteral("last_lan_sync_");
// Set once the pull cursors kept under the peers' user ids were dropped.
inline const QString kByTerminalKey = QStringLiteral("lan_cursors_by_terminal");
} // namespace lan_cursors
