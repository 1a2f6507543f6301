#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "utils/ordered_json.h"

// One employee of the shop, optionally linked to a login account.
struct Staff {
    explicit Staff(const QDateTime& now) : joiningDate(now), createdAt(now), lastModifiedAt(now) {}

    qint64 id = 0; // local row id, 0 until stored
    QString staffId;
    QString vendorId;
    QString employeeCode;          // "EMP" and a running number of at least four digits
    std::optional<QString> userId; // the linked login account; none for staff without login
    QString name;
    QString phone;
    std::optional<QString> email;
    QString designation;
    std::optional<QString> department;
    QString employmentType =
        QStringLiteral("permanent"); // "permanent", "contract", "probation", "daily_wage", "intern"
    // "monthly_fixed", "consolidated", "daily_wage", "hourly", "piece_rate"
    QString salaryType = QStringLiteral("consolidated");
    QDateTime joiningDate;
    std::optional<QDateTime> confirmationDate;
    std::optional<QDateTime> resignationDate;
    std::optional<QString> panNo;
    std::optional<QString> aadharNo;
    std::optional<QString> pfAccountNo;
    std::optional<QString> esiNo;
    std::optional<QString> bankName;
    std::optional<QString> accountHolderName;
    std::optional<QString> accountNo;
    std::optional<QString> ifscCode;
    QString state;                                    // selects the professional-tax slabs
    QString taxRegime = QStringLiteral("new_regime"); // or "old_regime"
    bool isActive = true;
    QDateTime createdAt;
    QString createdBy;
    QDateTime lastModifiedAt;
    QString lastModifiedBy;
    bool isSynced = false;
    bool isDeleted = false;
    std::optional<QDateTime> deletedAt;
    std::optional<QString> deletedBy;
    // "female" or "male", where a professional-tax schedule splits by it; none when not given.
    std::optional<QString> gender;
    // The pay of each tax year before the member's first slip here, as PriorPay's text (empty when
    // nothing is entered).
    QString priorPay;

    // The id attendance is kept under: the login account's id when linked, otherwise (a blank id
    // included) "STAFF_" and the staff id.
    QString effectiveUserId() const;

    // The edits of the staff form. What is not given stays; the login link, the employee code, the
    // active and deleted state and the optional dates cannot be changed this way.
    struct Changes {
        std::optional<QString> name{};
        std::optional<QString> phone{};
        std::optional<QString> email{};
        std::optional<QString> designation{};
        std::optional<QString> department{};
        std::optional<QString> employmentType{};
        std::optional<QString> salaryType{};
        std::optional<QDateTime> joiningDate{};
        std::optional<QString> panNo{};
        std::optional<QString> aadharNo{};
        std::optional<QString> pfAccountNo{};
        std::optional<QString> esiNo{};
        std::optional<QString> bankName{};
        std::optional<QString> accountHolderName{};
        std::optional<QString> accountNo{};
        std::optional<QString> ifscCode{};
        std::optional<QString> state{};
        std::optional<QString> taxRegime{};
        std::optional<std::optional<QString>> gender{};
        std::optional<QDateTime> lastModifiedAt{};
        std::optional<QString> lastModifiedBy{};
        std::optional<bool> isSynced{};
        std::optional<QString> priorPay{};
    };
    Staff copyWith(const Changes& changes) const;

    OrderedJson toJson() const;
    static Staff fromJson(const QJsonObject& json, const QDateTime& now);
};
