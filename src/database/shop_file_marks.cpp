/*
 * Turns a passphrase and a database file's outward facts into two small text files beside it, and
 * checks them again later. The key check links the two: CreationMarker stores it, and
 * CleanCloseMark takes it as the key of its seal. Facts flow from ShopFileFacts::of through text()
 * into write(), and matches() rebuilds the same bytes from fresh facts and compares them instead
 * of parsing. Failed writes are logged and not reported to the caller, so a missing mark has to be
 * an ordinary case.
 */
#include "database/shop_file_marks.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QSaveFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kKeyCheckField = "key-check=";
const char* const kSealField = "seal=";

bool saveSynced(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug().noquote() << "AppDatabase: could not write " + path + ": " + file.errorString();
        return false;
    }
    // The result needs no look here: QSaveFile remembers a failed write and commit() then returns
    // false, leaving the old file in place.
    file.write(content);
    if (!file.commit()) {
        qDebug().noquote() << "AppDatabase: could not write " + path + ": " + file.errorString();
        return false;
    }
    syncFolder(QFileInfo(path).absolutePath());
    return true;
}

QByteArray sealOf(const QByteArray& text, const QByteArray& keyCheck) {
    return QMessageAuthenticationCode::hash(text, keyCheck, QCryptographicHash::Sha256).toHex();
}

// Empty means failure, by a bad seek or a short read; a real digest is 64 hex characters.
QByteArray digestOf(QFile& file, qint64 offset) {
    if (!file.seek(offset)) return {};
    const QByteArray page = file.read(ShopFileFacts::kPageBytes);
    if (page.size() != ShopFileFacts::kPageBytes) return {};
    return QCryptographicHash::hash(page, QCryptographicHash::Sha256).toHex();
}

} // namespace

QByteArray keyCheckOf(const QString& passphrase, const QString& vendorId) {
    // The passphrase is the key and the vendor id part of the message, so one passphrase gives
    // each vendor its own check. Changing the label would stop every stored marker from matching.
    return QMessageAuthenticationCode::hash(QByteArrayLiteral("quarno database key check\n") + vendorId.toUtf8(),
                                            passphrase.toUtf8(), QCryptographicHash::Sha256)
        .toHex();
}

void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

CreationMarker CreationMarker::read(const QString& path) {
    CreationMarker marker;
    QFile file(path);
    if (!file.exists()) return marker;
    // Set before the open, so a marker that cannot be read still counts as existing, with an empty
    // key check that proves nothing.
    marker.exists = true;
    if (!file.open(QIODevice::ReadOnly)) return marker;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(kKeyCheckField)) marker.keyCheck = line.mid(qsizetype(qstrlen(kKeyCheckField)));
    return marker;
}

void CreationMarker::write(const QString& path, const QString& passphrase, const QString& vendorId,
                           const QDateTime& now) {
    saveSynced(path, "created=" + now.toUTC().toString(Qt::ISODate).toUtf8() + '\n' + kKeyCheckField +
                         keyCheckOf(passphrase, vendorId) + '\n');
}

bool CreationMarker::provesKey(const QString& passphrase, const QString& vendorId) const {
    return !keyCheck.isEmpty() && keyCheck == keyCheckOf(passphrase, vendorId);
}

std::optional<ShopFileFacts> ShopFileFacts::of(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    ShopFileFacts facts;
    facts.size = qint64(st.st_size);
    facts.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // 3072 bytes pass as 3 pages, the last starting at 2048; 3000 leave a remainder of 952 and are
    // refused.
    if (facts.size <= 0 || facts.size % kPageBytes != 0) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    facts.firstPageDigest = digestOf(file, 0);
    facts.lastPageDigest = digestOf(file, facts.size - kPageBytes);
    if (facts.firstPageDigest.isEmpty() || facts.lastPageDigest.isEmpty()) return std::nullopt;
    return facts;
}

// The order and labels are part of the format: a change here makes marks already on disk fail to
// match.
QByteArray ShopFileFacts::text() const {
    return "size=" + QByteArray::number(size) + "\npages=" + QByteArray::number(pageCount()) +
           "\nmodified-ns=" + QByteArray::number(modifiedNs) + "\nfirst-page=" + firstPageDigest +
           "\nlast-page=" + lastPageDigest + '\n';
}

void CleanCloseMark::write(const QString& path, const ShopFileFacts& facts, const QByteArray& keyCheck) {
    if (keyCheck.isEmpty()) return;
    const QByteArray text = facts.text();
    saveSynced(path, text + kSealField + sealOf(text, keyCheck) + '\n');
}

bool CleanCloseMark::matches(const QString& path, const ShopFileFacts& facts, const QByteArray& keyCheck) {
    if (keyCheck.isEmpty()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // A genuine mark is a few hundred bytes, so the limit only bounds what an oversized file can
    // cost.
    const QByteArray content = file.read(4096);
    const QByteArray text = facts.text();
    return content == text + kSealField + sealOf(text, keyCheck) + '\n';
}

void CleanCloseMark::remove(const QString& path) {
    if (!QFile::exists(path)) return;
    QFile::remove(path);
    syncFolder(QFileInfo(path).absolutePath());
}
