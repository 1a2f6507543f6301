#pragma once

#include <QObject>
#include <functional>

// Whether this version may no longer run. False when made; the check runs once, just after the
// holder is made (from the cached policy), and listeners hear only a change of the value.
class VersionNotifier : public QObject {
    Q_OBJECT
public:
    explicit VersionNotifier(std::function<bool()> isUpdateRequired, QObject* parent = nullptr);

    bool updateRequired() const { return m_updateRequired; }
    void checkVersion();

Q_SIGNALS:
    void updateRequiredChanged(bool required);

private:
    std::function<bool()> m_isUpdateRequired;
    bool m_updateRequired = false;
};
