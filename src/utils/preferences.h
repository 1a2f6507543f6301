#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

#include "utils/app_exception.h"

class QSettings;

// The preferences file could not be written.
class PreferencesException : public AppException {
public:
    using AppException::AppException;
};

// The key-value preferences of the installation: one INI file in the folder given at construction.
// Every change is written to disk before the call returns, so another instance over the same folder
// (or the next start) sees it. Never a place for key material: that goes to the secure store.
// Safe to call from any thread.
class Preferences {
public:
    explicit Preferences(const QString& folder);
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    QString filePath() const;

    bool contains(const QString& key) const;
    // Every key stored.
    QStringList keys() const;
    std::optional<QString> getString(const QString& key) const;
    // None when absent or not a whole number.
    std::optional<qint64> getInt(const QString& key) const;
    // None when absent or not "true"/"false".
    std::optional<bool> getBool(const QString& key) const;

    // Each throws PreferencesException when the file cannot be written.
    void setString(const QString& key, const QString& value);
    void setInt(const QString& key, qint64 value);
    void setBool(const QString& key, bool value);
    void remove(const QString& key);

    // Why a write failed, in words: a malformed file, a disk without room for the file's next
    // copy (`bytesFree`, when known), or else access denied.
    static QString failureText(bool malformed, std::optional<qint64> bytesFree, qint64 fileBytes);

private:
    std::optional<QVariant> value(const QString& key) const;
    void store(const QString& key, const std::optional<QVariant>& value);

    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
};
