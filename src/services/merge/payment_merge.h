#pragma once

#include <QJsonObject>
#include <QStringList>
#include <functional>

#include "models/invoice.h"
#include "services/merge/change_application.h"

class AppDatabase;

// The merge of the bills' payments ("payments"), and the paid figures every terminal derives from
// them. A winning payment version is stored (keeping the UPI id, card digits, notes and creation
// fields held here, which a change set does not carry); then each touched invoice that holds
// payments here takes paid = round2 of its live payments, balance = round2(total − paid) and the
// payment status billing gives those figures. Those writes keep the invoice's version and mark it
// for the next backup.
struct PaymentMerge {
    static ChangeApplication::Applier paymentApplier();
    static QByteArray canonicalText(const Payment& payment);
    // The paid figures of these invoices from their payments; invoices without any payment row
    // here keep theirs.
    static void derivePaidFigures(AppDatabase& db, const QString& vendorId, const QStringList& invoiceIds);
};
