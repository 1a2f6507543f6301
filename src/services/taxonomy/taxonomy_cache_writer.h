#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <map>
#include <vector>

class AppDatabase;

// The writes into the local copy of the cloud's taxonomy (categories, sub-categories, product types,
// attribute definitions). Each write runs in one transaction of the database, which finds the
// stored node by (vendor, cloud id) inside it: writes that run at the same moment on several
// threads take turns, and a vendor keeps one row per cloud node.
class TaxonomyCacheWriter {
public:
    // A bundle of up to four lists ("categories", "subCategories", "productTypes",
    // "attributeDefinitions"; a missing or null list is empty), written under the newer-wins rule:
    // an element replaces its cached node when none is cached, when the cached node has no time, or
    // when the element's `lastModifiedAt` is later. An element without a time is stored with none
    // and so gives way to any timed copy. A value of the wrong type throws and stores nothing of
    // the bundle. Gives the number of nodes written.
    static int writeBundle(AppDatabase& db, const QString& vendorId, const QJsonObject& bundle);

    // One cloud sub-category with its category, product types and their attribute definitions, as
    // the cloud sent them: every node written whatever is cached, each stamped `now` and live.
    struct SelectedSubCategory {
        qint64 categoryCloudId = 0;
        QJsonObject category;
        QJsonObject subCategory;
        std::vector<QJsonObject> productTypes;
        // By product type cloud id.
        std::map<qint64, std::vector<QJsonObject>> attributes;
    };
    static void writeSelected(AppDatabase& db, const QString& vendorId, const SelectedSubCategory& selected,
                              const QDateTime& now);
};
