#pragma once

#include <QObject>

// The page the home screen shows (0 is the dashboard). Any screen may switch it; setting the page
// already shown tells nobody.
class NavigationIndex : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    int value() const { return m_value; }
    void set(int index) {
        if (index == m_value) return;
        m_value = index;
        Q_EMIT changed(index);
    }

Q_SIGNALS:
    void changed(int index);

private:
    int m_value = 0;
};
