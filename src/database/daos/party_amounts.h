#pragma once

#include <QString>
#include <functional>

class Database;

// A party's live money rows as its balance sums them, read on the connection the caller names
// (a reader for the comparison of every party, the writer inside the write that corrects one).
namespace party_amounts {

// Every live row of a customer or a supplier of the vendor with row ids first..last: its side
// (`EntityType`), its party, and its debit and credit in paise.
void eachOfParties(Database& connection, const QString& vendorId, int customerSide, int supplierSide, qint64 first,
                   qint64 last,
                   const std::function<void(int side, const QString& partyId, qint64 debit, qint64 credit)>& row);

// The live rows of one party, by the ledger's party index.
void eachOfParty(Database& connection, const QString& vendorId, int side, const QString& partyId,
                 const std::function<void(qint64 debit, qint64 credit)>& row);

} // namespace party_amounts
