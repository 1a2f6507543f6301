#include "utils/preferences.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>
#include <QStorageInfo>

namespace {

// Room a rewrite of the file needs beside the file itself: the new copy is written whole next to
// the old one before it takes its place, and the file system hands out whole blocks.
constexpr qint64 kRewriteMargin = 64 * 1024;

// Every change is synced by the call that makes it, under the preferences' lock. The settings store
// would also post itself a request to sync later, handled on the thread that made it (the GUI
// thread): that second sync, outside the lock, could run while another thread writes, and it waits
// on the file's lock through a write's disk sync, holding up the window. It is dropped here.
class SyncedSettings : public QSettings {
public:
    using QSettings::QSettings;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest) return true;
        return QSettings::event(event);
    }
};

} // namespace

QString Preferences::failureText(bool malformed, std::optional<qint64> bytesFree, qint64 fileBytes) {
    if (malformed) return QStringLiteral("malformed file");
    // The settings store reports every failed write as access denied, a full disk included.
    if (bytesFree && *bytesFree < fileBytes + kRewriteMargin) return QStringLiteral("the disk is full");
    return QStringLiteral("access denied");
}

Preferences::Preferences(const QString& folder) {
    QDir().mkpath(folder);
    m_settings = std::make_unique<SyncedSettings>(QDir(folder).filePath(QStringLiteral("preferences.ini")),
                                                  QSettings::IniFormat);
}

Preferences::~Preferences() = default;

QString Preferences::filePath() const { return m_settings->fileName(); }

std::optional<QVariant> Preferences::value(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    if (!m_settings->contains(key)) return std::nullopt;
    return m_settings->value(key);
}

bool Preferences::contains(const QString& key) const { return value(key).has_value(); }

std::optional<QString> Preferences::getString(const QString& key) const {
    const auto v = value(key);
    if (!v) return std::nullopt;
    return v->toString();
}

std::optional<qint64> Preferences::getInt(const QString& key) const {
    const auto text = getString(key);
    if (!text) return std::nullopt;
    bool ok = false;
    const qint64 number = text->trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return number;
}

std::optional<bool> Preferences::getBool(const QString& key) const {
    const auto text = getString(key);
    if (text == QStringLiteral("true")) return true;
    if (text == QStringLiteral("false")) return false;
    return std::nullopt;
}

void Preferences::store(const QString& key, const std::optional<QVariant>& value) {
    QMutexLocker lock(&m_mutex);
    if (value)
        m_settings->setValue(key, *value);
    else
        m_settings->remove(key);
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError) {
        const QFileInfo file(m_settings->fileName());
        const QStorageInfo disk(file.absolutePath());
        const std::optional<qint64> bytesFree =
            disk.isValid() && disk.isReady() ? std::optional<qint64>(disk.bytesAvailable()) : std::nullopt;
        throw PreferencesException(
            QStringLiteral("Preferences: could not save %1 to %2: %3")
                .arg(key, m_settings->fileName(),
                     failureText(m_settings->status() == QSettings::FormatError, bytesFree, file.size())));
    }
}

void Preferences::setString(const QString& key, const QString& value) { store(key, QVariant(value)); }

void Preferences::setInt(const QString& key, qint64 value) { store(key, QVariant(QString::number(value))); }

void Preferences::setBool(const QString& key, bool value) {
    store(key, QVariant(value ? QStringLiteral("true") : QStringLiteral("false")));
}

void Preferences::remove(const QString& key) { store(key, std::nullopt); }

QStringList Preferences::keys() const {
    QMutexLocker lock(&m_mutex);
    return m_settings->allKeys();
}
