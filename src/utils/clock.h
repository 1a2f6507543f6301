#pragma once

#include <QDateTime>

// Where "now" comes from. Services take a clock so that tests can fix time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// The device clock.
class DeviceClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
