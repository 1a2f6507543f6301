#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The shop's own profile; its id scopes every record and names the database.
struct Vendor {
    explicit Vendor(const QDateTime& now) : lastSyncedAt(now), createdAt(now), lastModifiedAt(now) {}

    QString vendorId;
    QString businessName;
    QString gstNumber;
    std::optional<QString> tradeLicense;
    QString address;
    QString location;
    QString landmark;
    QString pincode;
    QString district;
    QString state; // compared with the customer's state for the GST split
    QString phone;
    std::optional<QString> email;
    std::optional<QString> website;
    std::optional<double> latitude;
    std::optional<double> longitude;
    bool managerSyncEnabled = false;
    QDateTime lastSyncedAt;
    bool isSynced = false;
    QDateTime createdAt;
    QDateTime lastModifiedAt;
};
