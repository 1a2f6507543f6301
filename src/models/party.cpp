/*
 * Builds new customers and suppliers from their creation arguments and forms their ids; the two
 * types have no common base, so a template copies the contact values onto either.
 */
#include "models/party.h"

#include "models/record_ids.h"

namespace {

template <class Party>
void fillContact(Party& p, const PartyContact& c) {
    p.phone = c.phone;
    p.email = c.email;
    p.gstNumber = c.gstNumber;
    p.address = c.address;
    p.city = c.city;
    p.district = c.district;
    p.state = c.state;
    p.pincode = c.pincode;
}

} // namespace

QString makePartyId(const QString& vendorId, const QString& tag, const QString& terminalKey, qint64 storedCount,
                    QRandomGenerator& random) {
    // A storedCount of 7 gives "0008"; 12345 gives "12346", since the padding never cuts. The
    // upper bound 1000 is excluded, which keeps the last piece at three digits. The count alone
    // does not make an id unique: two calls with the same count differ only by the random piece.
    return vendorId + tag + record_ids::terminalPiece(terminalKey) + u'-' +
           QString::number(storedCount + 1).rightJustified(4, u'0') + u'-' + QString::number(random.bounded(100, 1000));
}

Customer Customer::create(const CreateArgs& args, const QDateTime& now) {
    Customer c(now);
    c.customerId = args.customerId;
    c.name = args.name;
    c.vendorId = args.vendorId;
    c.createdBy = args.createdBy;
    c.lastModifiedBy = args.createdBy;
    fillContact(c, args.contact);
    return c;
}

Supplier Supplier::create(const CreateArgs& args, const QDateTime& now) {
    Supplier s(now);
    s.supplierId = args.supplierId;
    s.name = args.name;
    s.vendorId = args.vendorId;
    s.createdBy = args.createdBy;
    s.lastModifiedBy = args.createdBy;
    fillContact(s, args.contact);
    return s;
}
