#pragma once

#include <QJsonObject>
#include <functional>

#include "models/product.h"
#include "models/product_batch.h"
#include "services/merge/change_application.h"

// The merge of the catalogue ("products") and its batches ("batches"). Every record is judged by the
// one order of versions against the stored row of its key; only a winning version is written.
//
// Stock is a figure of this terminal: a product's `totalStock` and a batch's available, sold and
// reserved counts are never taken from a change set. A batch new here starts with everything it
// received available; a winning version whose received quantity differs moves available by the
// difference; a winning "cancelled" version takes its received units off once, under the ledger key
// "PCANCEL_" + batch id, as the cancelling terminal did. Everything else reaches a batch through
// its documents and the stock reconciler. The totals of the products a commit group touched are
// recomputed once at its end, without moving the products' versions.
struct CatalogueMerge {
    using Now = std::function<QDateTime()>;


    static ChangeApplication::Applier productApplier();
    static ChangeApplication::Applier batchApplier();

    // The canonical forms the version order compares (without the figures each terminal derives).
    static QByteArray canonicalText(const Product& product);
    static QByteArray canonicalText(const ProductBatch& batch);

    static QString cancellationKey(const QString& batchId) { return QStringLiteral("PCANCEL_") + batchId; }
};
