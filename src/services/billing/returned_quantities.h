#pragma once

#include <QString>
#include <QStringList>

class AppDatabase;

// What a bill's returns take back: the quantities of its live returns spread over its lines (per
// product and batch, in line order), and each line's and the bill's return status. These are figures
// of this terminal, derived alike wherever a return is made, edited or cancelled and wherever one
// arrives in a change set: the rows keep their versions and are marked for the next backup.
namespace ReturnedQuantities {

// Runs in the caller's transaction; a bill not held here, or without lines, is left alone.
void reconcileInvoiceReturns(AppDatabase& db, const QString& vendorId, const QString& invoiceId);
// The same for several bills at once, each read with the others (the line table in one pass).
void reconcileInvoicesReturns(AppDatabase& db, const QString& vendorId, const QStringList& invoiceIds);

} // namespace ReturnedQuantities
