#pragma once

#include <QJsonObject>
#include <functional>

#include "models/party.h"
#include "services/sync/change_application.h"

// The merge of the shop's customers. Where this terminal applies the money ledger, a customer's
// balance is the sum of its transactions here: a customer new here starts at 0 and no balance is
// taken from a change set. Elsewhere each copy that is not older than the stored one brings its
// balance.
struct PartyMerge {
    static Customer jsonToCustomer(const QJsonObject& json, const std::function<QDateTime()>& now);
    static ChangeApplication::Applier customerApplier();
    static QByteArray canonicalText(const Customer& customer);
};
