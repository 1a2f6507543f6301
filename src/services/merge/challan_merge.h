#pragma once

#include <QJsonObject>
#include <functional>
#include <vector>

#include "models/challan.h"
#include "services/merge/change_application.h"

class StockReconciler;

// The merge of the purchase orders ("challans"). A winning version is stored with its items
// replaced whole when it carries "items" (two items of one product stay two rows); a deleted one
// keeps its header and loses its items. A challan moves no stock: the goods arrive on their
// receipt, so the reconciler only settles a challan's queued marker.
struct ChallanMerge {
    struct Incoming {
        ProcurementChallan challan;
        std::vector<ChallanItem> items;
        bool hasItems = false;
        QString vendorId;
    };
    static Incoming read(const QJsonObject& json, const std::function<QDateTime()>& now);
    static ChangeApplication::Applier challanApplier(StockReconciler& reconciler);
    static QByteArray canonicalText(const ProcurementChallan& challan, const std::vector<ChallanItem>& items);
};
