#pragma once

#include <QJsonObject>
#include <functional>

#include "models/party.h"
#include "services/merge/change_application.h"

// The merge of the shop's customers and suppliers, twins that differ only in their records. Where
// this terminal applies the money ledger, a party's balance is the sum of its transactions here: a
// party new here starts at 0 and no balance is taken from a change set. Elsewhere each copy that is
// not older than the stored one brings its balance. The district is this terminal's own: a change
// set never carries or clears it.
struct PartyMerge {
    static ChangeApplication::Applier customerApplier();
    static ChangeApplication::Applier supplierApplier();
    static QByteArray canonicalText(const Customer& customer);
    static QByteArray canonicalText(const Supplier& supplier);
};
