#pragma once

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

// The shop's own product tree as its screens hold it. Each node has its local row id and names its
// parent by the parent's row id; a node taken from the cloud's tree names the cloud node it is linked
// to (the cloud's id as text), a node the shop made itself is custom. `isSynced` says whether the node
// as it stands has reached the cloud.
struct ShopCategory {
    qint64 id = 0;
    QString name;
    std::optional<QString> description;
    bool isCustom = true;
    std::optional<QString> globalCategoryId;
    bool isDeleted = false;
    bool isSynced = false;
};

struct ShopSubcategory {
    qint64 id = 0;
    qint64 categoryId = 0;
    QString name;
    std::optional<QString> description;
    bool isCustom = true;
    std::optional<QString> globalSubcategoryId;
    bool isDeleted = false;
    bool isSynced = false;
};

struct ShopProductType {
    qint64 id = 0;
    qint64 subcategoryId = 0;
    QString name;
    std::optional<QString> description;
    bool isCustom = true;
    std::optional<QString> globalProductTypeId;
    bool isDeleted = false;
    bool isSynced = false;
};

// The shop's whole live tree at once (the categories by name), with the product types the shop's
// active products use.
struct ShopTree {
    std::vector<ShopCategory> categories;
    std::vector<ShopSubcategory> subcategories;
    std::vector<ShopProductType> productTypes;
    QSet<qint64> productTypesInUse;
};
