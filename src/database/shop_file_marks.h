#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// The small files kept beside a shop's file that let an opening trust it without reading it whole.

// Proves, without holding the passphrase, that a later opening is given the same one: a file that
// then fails its probe is damaged, not locked with another key.
QByteArray keyCheckOf(const QString& passphrase, const QString& vendorId);

// Syncs a folder, so that a file made, renamed or removed in it stays so after a power cut.
void syncFolder(const QString& folder);

// What the marker beside the file says: that this terminal finished making the vendor's database,
// and the key check of its passphrase.
struct CreationMarker {
    bool exists = false;
    QByteArray keyCheck;

    static CreationMarker read(const QString& path);
    // Written once the file has been made and opened whole; synced with its folder so that it is
    // there whenever the file it vouches for is.
    static void write(const QString& path, const QString& passphrase, const QString& vendorId, const QDateTime& now);
    bool provesKey(const QString& passphrase, const QString& vendorId) const;
};

// What the file looks like from outside, read without the key: its size and so its page count, when
// it was last written, and its first page (which holds the engine's change counter) and last page
// as they lie on disk.
struct ShopFileFacts {
    static constexpr qint64 kPageBytes = 1024; // the cipher's pages
    qint64 size = 0;
    qint64 modifiedNs = 0;
    QByteArray firstPageDigest;
    QByteArray lastPageDigest;

    qint64 pageCount() const { return size / kPageBytes; }
    // Nothing when the file cannot be read, is empty or is not a whole number of pages.
    static std::optional<ShopFileFacts> of(const QString& path);
    QByteArray text() const;
};

// Written at a clean close, once the last connection has folded the log into the file and removed
// it: the file's facts then, sealed with the creation marker's key check. An opening that finds it
// matching the file knows that the program left the file whole and nothing has written to it since,
// so the page-by-page check can wait for the background. Removed at every opening before anything
// is written, so that only a close that got to its end leaves one.
namespace CleanCloseMark {
void write(const QString& path, const ShopFileFacts& facts, const QByteArray& keyCheck);
bool matches(const QString& path, const ShopFileFacts& facts, const QByteArray& keyCheck);
void remove(const QString& path);
} // namespace CleanCloseMark

// What the page-by-page check still owes a file that has just opened: no opening reads every page,
// as that costs seconds to minutes at a shop with years of history.
enum class PagesDue {
    // A new file: there is nothing to read.
    none,
    // A clean end: the background check, at most once a week, giving way to everything else.
    whenDue,
    // An unclean end (a kill, a power cut): the background check at once, beside the counter's
    // work, its progress shown.
    now,
};
