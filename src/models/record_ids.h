#pragma once

#include <QDateTime>
#include <QRandomGenerator>
#include <QString>

// Pieces shared by the ids a terminal makes for its records.
namespace record_ids {

// The terminal key as it goes into an id: "UNK" until the key has been loaded.
inline QString terminalPiece(const QString& terminalKey) {
    return terminalKey.isEmpty() ? QStringLiteral("UNK") : terminalKey;
}

// `count` characters, each drawn on its own from A-Z and 0-9.
QString randomAlphanumeric(int count, QRandomGenerator& random);

} // namespace record_ids
