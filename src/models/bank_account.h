#pragma once

#include <QDateTime>
#include <QString>

// One bank account of the shop.
struct BankAccount {
    explicit BankAccount(const QDateTime& now) : createdAt(now), lastModifiedAt(now) {}

    QString accountId;
    QString bankName;
    QString accountHolderName;
    QString accountNumber;
    QString ifscCode;
    QString branchName;
    QString accountType;
    QString upiId;
    bool isDefault = false;
    bool isActive = true;
    QString vendorId;
    QDateTime createdAt;
    QDateTime lastModifiedAt;
    bool isSynced = false;
    bool isDeleted = false;

    struct CreateArgs {
        QString accountId{};
        QString bankName{};
        QString accountHolderName{};
        QString accountNumber{};
        QString ifscCode{};
        bool isDefault = false;
        QString vendorId{};
    };

    // A new active account; branch, account type and UPI id start empty.
    static BankAccount create(const CreateArgs& args, const QDateTime& now) {
        BankAccount a(now);
        a.accountId = args.accountId;
        a.bankName = args.bankName;
        a.accountHolderName = args.accountHolderName;
        a.accountNumber = args.accountNumber;
        a.ifscCode = args.ifscCode;
        a.isDefault = args.isDefault;
        a.vendorId = args.vendorId;
        return a;
    }

    // "ACC-<epoch ms>" from the device clock (not the server-corrected one), through the process's
    // unique millisecond source so two accounts added in one millisecond differ.
    static QString makeId(const QDateTime& deviceNow);
};
