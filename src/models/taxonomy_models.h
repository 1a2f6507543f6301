#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "utils/ordered_json.h"

// The nodes of the three-level product tree (category, sub-category, product type) and the attribute
// definitions of a product type. The same shapes serve the cloud's shared tree, where remoteId is the
// server's id, and the shop's own tree, where it is the local row id; a child names its parent by the
// parent's remoteId in the same tree.
//
// JSON forms: every field in declaration order; lastModifiedAt as local wall-clock time without a zone.
// A reader takes vendorId from the object, else the fallback it is given (the signed-in shop), else
// leaves it empty.

struct Category {
    QString vendorId;
    qint64 remoteId = 0;
    QString name;
    std::optional<QString> description;
    std::optional<QDateTime> lastModifiedAt;
    bool isDeleted = false;

    OrderedJson toJson() const;
    static Category fromJson(const QJsonObject& json, const QString& fallbackVendorId = QString());
};

struct SubCategory {
    QString vendorId;
    qint64 remoteId = 0;
    qint64 categoryId = 0;
    QString name;
    std::optional<QString> description;
    std::optional<QDateTime> lastModifiedAt;
    bool isDeleted = false;

    OrderedJson toJson() const;
    static SubCategory fromJson(const QJsonObject& json, const QString& fallbackVendorId = QString());
};

struct ProductType {
    QString vendorId;
    qint64 remoteId = 0;
    qint64 subCategoryId = 0;
    QString name;
    std::optional<QString> description;
    std::optional<QDateTime> lastModifiedAt;
    bool isDeleted = false;

    OrderedJson toJson() const;
    static ProductType fromJson(const QJsonObject& json, const QString& fallbackVendorId = QString());
};

struct AttributeDefinition {
    QString vendorId;
    qint64 remoteId = 0;
    qint64 productTypeId = 0;
    QString attrKey;
    QString label;
    QString type;
    std::optional<QStringList> options;
    bool isRequired = false;
    bool isDeleted = false;
    std::optional<QDateTime> lastModifiedAt;

    OrderedJson toJson() const;
    static AttributeDefinition fromJson(const QJsonObject& json, const QString& fallbackVendorId = QString());
};
