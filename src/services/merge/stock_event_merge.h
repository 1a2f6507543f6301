#pragma once

#include <QJsonObject>
#include <functional>

#include "models/stock_ledger.h"
#include "services/merge/change_application.h"

class StockReconciler;

// The merge of the stock events: write-offs ("damages") and expiry alerts ("expiryAlerts").
//
// A write-off is known by its damage id, or, without one, by its product and the millisecond it was
// recorded. A winning version is stored and, in the same savepoint, handed to the stock reconciler,
// which moves its batch once under the write-off's ledger key ("EXP_" + batch id for the daily expiry
// write-off, else "DMG_" + its stable hash), so an echo of a write-off made here moves nothing.
// An expiry alert is known by its batch and moves no stock.
struct StockEventMerge {
    using Now = std::function<QDateTime()>;


    static ChangeApplication::Applier damageApplier(StockReconciler& reconciler);
    static ChangeApplication::Applier expiryAlertApplier();

    // The damage id, or the product id, "_" and the recorded time in epoch milliseconds.
    static QString identityKey(const DamageRecord& damage);
    static QByteArray canonicalText(const DamageRecord& damage);
    static QByteArray canonicalText(const ExpiryAlert& alert);
};
