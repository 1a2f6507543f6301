#pragma once

#include <QJsonObject>
#include <functional>
#include <vector>

#include "models/returns.h"
#include "services/merge/change_application.h"

class StockReconciler;

// The merge of the goods sent back to suppliers ("purchaseReturns"). A winning version is stored
// with its lines replaced whole when it carries "items"; in the same savepoint the reconciler takes
// its lines' units off their batches, handed the lines it replaces so a batch the version no longer
// names gets its units back. A deleted return keeps its header; its lines go and their units come
// back. Its money travels with the transactions.
struct PurchaseReturnMerge {
    struct Incoming {
        PurchaseReturn purchaseReturn;
        std::vector<PurchaseReturnLineItem> lines;
        bool hasItems = false;
        QString vendorId;
    };
    static Incoming read(const QJsonObject& json, const std::function<QDateTime()>& now);
    static ChangeApplication::Applier purchaseReturnApplier(StockReconciler& reconciler);
    static QByteArray canonicalText(const PurchaseReturn& purchaseReturn,
                                    const std::vector<PurchaseReturnLineItem>& lines);
};
