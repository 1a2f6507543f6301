#pragma once

#include <QHash>
#include <QJsonValue>
#include <QSet>
#include <QString>

#include "utils/ordered_json.h"

class AppDatabase;

// What the cloud's answer to an upload does to the rows that went up. A row is marked synced only
// where the cloud holds the very version that was uploaded: its key is an uploaded key, the cloud
// did not reject it, and its last-modified time still equals the uploaded one. A row edited while
// its upload was in flight therefore stays unsynced and goes with the next upload.
namespace sync_acknowledgement {

// Change-set category key to the business keys the cloud rejected in it.
using Rejections = QHash<QString, QSet<QString>>;

// The "rejected" list of an upload answer: each object with a text "entity" and a non-empty text
// "uuid". Anything else rejects nothing. Never throws.
Rejections parseRejections(const QJsonValue& body);
int rejectedCount(const Rejections& rejections);
// "{entity: [uuid, ...], ...}" for the log (business keys only).
QString describe(const Rejections& rejections);

// The shop's own categories, sub-categories and product types of `changes`: each uploaded row that
// has a remote id, was not rejected and whose `updated_at` still equals the uploaded "updatedAt".
// Not in a transaction of its own.
void markVendorTaxonomySynced(AppDatabase& db, const QString& vendorId, const OrderedJson& changes,
                              const Rejections& rejections);

// Every other category of `changes`, in one transaction. A category that fails is logged and
// leaves its rows as they were; the others are still marked.
void markBackupRecordsAsSynced(AppDatabase& db, const QString& vendorId, const OrderedJson& changes,
                               const Rejections& rejections);

} // namespace sync_acknowledgement
