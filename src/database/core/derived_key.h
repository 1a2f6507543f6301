#pragma once

#include <QByteArray>
#include <QString>

// The key the engine derives from a file's passphrase (its default derivation over the salt the file
// begins with), worked out once so that the file's later connections are given it as it is and skip
// their own derivation: each is tens of milliseconds of a core, and a catalogue's load opens eight
// readers at once. The result is as secret as the passphrase: it is never logged or stored.
namespace derived_key {

// The key for `passphrase` over the file at `path`, as hex digits; empty when the file holds no salt
// yet. A key worked out wrongly only fails the connection's first read, as a wrong passphrase would.
QByteArray of(const QString& passphrase, const QString& path);

} // namespace derived_key
