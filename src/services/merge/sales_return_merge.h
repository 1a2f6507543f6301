#pragma once

#include <QJsonObject>
#include <functional>
#include <vector>

#include "models/returns.h"
#include "services/merge/change_application.h"

class StockReconciler;

// The merge of the sales returns ("salesReturns"). A winning version is stored with its lines
// replaced whole when it carries "items"; in the same savepoint the reconciler re-derives its
// restock, handed the lines it replaces, so a batch the version no longer names loses the units it
// got back. A deleted return keeps its header; its lines go and their restock is undone. Then the
// returned quantities and return status of its bill are recomputed (ReturnedQuantities).
struct SalesReturnMerge {
    struct Incoming {
        SalesReturn salesReturn;
        std::vector<SalesReturnLineItem> lines;
        bool hasItems = false;
        QString vendorId;
    };
    static Incoming read(const QJsonObject& json, const std::function<QDateTime()>& now);
    static ChangeApplication::Applier salesReturnApplier(StockReconciler& reconciler);
    static QByteArray canonicalText(const SalesReturn& salesReturn, const std::vector<SalesReturnLineItem>& lines);
};
