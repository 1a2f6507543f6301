/*
 * Copies a shop profile into letterhead lines; a name of blanks only keeps the default, while a
 * blank GSTIN, address or phone ends up empty.
 */
#include "services/documents/export_letterhead.h"

ExportLetterhead ExportLetterhead::from(const std::optional<Vendor>& vendor) {
    ExportLetterhead letterhead;
    if (!vendor) return letterhead;
    const QString name = vendor->businessName.trimmed();
    if (!name.isEmpty()) letterhead.shopName = name;
    letterhead.gstin = vendor->gstNumber.trimmed();
    letterhead.address = vendor->address.trimmed();
    letterhead.phone = vendor->phone.trimmed();
    return letterhead;
}
