#pragma once

#include <QDateTime>
#include <QRandomGenerator>
#include <QString>
#include <optional>

// The contact and address values a party is created with; any may be none.
struct PartyContact {
    std::optional<QString> phone{};
    std::optional<QString> email{};
    std::optional<QString> gstNumber{};
    std::optional<QString> address{};
    std::optional<QString> city{};
    std::optional<QString> district{};
    std::optional<QString> state{};
    std::optional<QString> pincode{};
};

// A form's name and contact written onto a party; everything else of it stays as it was.
template <class Party>
void setNameAndContact(Party& party, const QString& name, const PartyContact& contact) {
    party.name = name;
    party.phone = contact.phone;
    party.email = contact.email;
    party.gstNumber = contact.gstNumber;
    party.address = contact.address;
    party.city = contact.city;
    party.district = contact.district;
    party.state = contact.state;
    party.pincode = contact.pincode;
}

// "<vendorId><tag><terminal key or UNK>-<storedCount + 1, at least 4 digits>-<100..999>".
QString makePartyId(const QString& vendorId, const QString& tag, const QString& terminalKey, qint64 storedCount,
                    QRandomGenerator& random);

// Someone the shop sells to, with what they owe.
struct Customer {
    // The customer of a bill without a named customer.
    static inline const QString kWalkInId = QStringLiteral("CUST000");

    explicit Customer(const QDateTime& now) : createdAt(now), lastModifiedAt(now) {}

    qint64 id = 0; // local row id; 0 until stored
    QString customerId;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> gstNumber;
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> district;
    std::optional<QString> state; // decides CGST/SGST against IGST on the customer's bills
    std::optional<QString> pincode;
    double creditLimit = 0;
    double outstandingBalance = 0; // owed to the shop
    QString vendorId;
    bool isActive = true;
    QDateTime createdAt;
    QString createdBy;
    QDateTime lastModifiedAt;
    QString lastModifiedBy;
    std::optional<QDateTime> lastSyncedAt;
    bool isSynced = false;
    bool isDeleted = false;
    std::optional<QDateTime> deletedAt;
    std::optional<QString> deletedBy;

    struct CreateArgs {
        QString customerId{};
        QString name{};
        QString vendorId{};
        QString createdBy{};
        PartyContact contact{};
    };

    // A new, active, unsynced party with nothing outstanding, last changed by its creator.
    static Customer create(const CreateArgs& args, const QDateTime& now);

    // `storedCount` counts the shop's stored customers, soft-deleted ones included.
    static QString makeId(const QString& vendorId, const QString& terminalKey, qint64 storedCount,
                          QRandomGenerator& random = *QRandomGenerator::global()) {
        return makePartyId(vendorId, QStringLiteral("-CUST-"), terminalKey, storedCount, random);
    }
};

// Someone the shop buys from, with what the shop owes them.
struct Supplier {
    explicit Supplier(const QDateTime& now) : createdAt(now), lastModifiedAt(now) {}

    qint64 id = 0; // local row id; 0 until stored
    QString supplierId;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> gstNumber;
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> district;
    std::optional<QString> state;
    std::optional<QString> pincode;
    double outstandingBalance = 0; // owed by the shop
    QString vendorId;
    bool isActive = true;
    QDateTime createdAt;
    QString createdBy;
    QDateTime lastModifiedAt;
    QString lastModifiedBy;
    std::optional<QDateTime> lastSyncedAt;
    bool isSynced = false;
    bool isDeleted = false;
    std::optional<QDateTime> deletedAt;
    std::optional<QString> deletedBy;

    struct CreateArgs {
        QString supplierId{};
        QString name{};
        QString vendorId{};
        QString createdBy{};
        PartyContact contact{};
    };

    // A new, active, unsynced party with nothing outstanding, last changed by its creator.
    static Supplier create(const CreateArgs& args, const QDateTime& now);

    // `storedCount` counts the shop's stored suppliers, soft-deleted ones included.
    static QString makeId(const QString& vendorId, const QString& terminalKey, qint64 storedCount,
                          QRandomGenerator& random = *QRandomGenerator::global()) {
        return makePartyId(vendorId, QStringLiteral("-SUP-"), terminalKey, storedCount, random);
    }
};
