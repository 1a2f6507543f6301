/*
 * Turns the shop's records into the JSON objects of a change set, either as an ordered tree (the
 * ToJson methods) or written into a JsonWriter (the write overloads). The forms spelled out here
 * are templates over the writer, so one list of keys serves both outputs and they cannot drift
 * apart in names or order. The remaining records supply their own toJson(), whose tree is returned
 * as it is or handed to the writer whole. No state is kept between calls. Each call produces one
 * complete value, so a caller that writes into a JsonWriter must already stand where a value may
 * come, such as after a key or inside an array.
 */
#include "services/change_sets/change_set_encoders.h"

#include "services/change_sets/change_set_form_values.h"

namespace {

using change_set_forms::put;
using change_set_forms::tree;

// ---- Catalogue and stock ----

template <class W>
void productAttribute(W& w, const ProductAttribute& a) {
    // The attribute's own toJson() fixes its form, so any writer used with product() must offer
    // json() for a ready tree as well as the object and array calls.
    w.json(a.toJson());
}

// The order of the calls is the order of the members. change_set_direct::product promises the same
// bytes from the stored row, so a key added, renamed or moved here must change there in the same
// way, or the same product would come out differently depending on the path taken.
template <class W>
void product(W& w, const Product& p) {
    w.beginObject();
    put(w, "productId", p.productId);
    put(w, "name", p.name);
    put(w, "genericName", p.genericName);
    put(w, "shortName", p.shortName);
    put(w, "sku", p.sku);
    put(w, "barcode", p.barcode);
    put(w, "hsnCode", p.hsnCode);
    put(w, "gstRate", p.gstRate);
    put(w, "hsnApplicable", p.hsnApplicable);
    put(w, "category", p.category);
    put(w, "subCategory", p.subCategory);
    put(w, "productType", p.productType);
    put(w, "brand", p.brand);
    // A nested value needs its key written first, then the value itself. The array is opened and
    // closed outside the loop, so a product with no attributes still gets the key with an empty
    // array, and one with two attributes gets two elements in their stored order.
    w.key("customAttributes");
    w.beginArray();
    for (const ProductAttribute& a : p.customAttributes) productAttribute(w, a);
    w.endArray();
    put(w, "manufacturer", p.manufacturer);
    put(w, "composition", p.composition);
    put(w, "formulation", p.formulation);
    put(w, "strength", p.strength);
    put(w, "packSize", p.packSize);
    put(w, "packSizeUnit", p.packSizeUnit);
    put(w, "mrp", p.mrp);
    put(w, "sellingPrice", p.sellingPrice);
    put(w, "costPrice", p.costPrice);
    // Sent as the record holds it, not worked out from the prices above. If sellingPrice goes from
    // 100 to 120 and margin is left alone, the old margin goes out beside the new price, so
    // whoever changes a price has to update both.
    put(w, "margin", p.margin);
    put(w, "scheduleType", p.scheduleType);
    put(w, "isPrescriptionRequired", p.isPrescriptionRequired);
    put(w, "storageConditions", p.storageConditions);
    put(w, "rackLocation", p.rackLocation);
    put(w, "unit", p.unit);
    put(w, "defaultDosagePerDay", p.defaultDosagePerDay);
    put(w, "defaultRefillDays", p.defaultRefillDays);
    put(w, "vendorId", p.vendorId);
    // Taken from the product record; the batches are not added up here.
    put(w, "totalStock", p.totalStock);
    // The three policies are nested objects and are opened unconditionally, so a reader finds the
    // object even when its values are unset. Their keys are listed a second time in
    // reorderPolicyToJson, discountPolicyToJson and warrantyPolicyToJson, which build a policy by
    // itself; change both places together.
    w.key("reorderPolicy");
    w.beginObject();
    put(w, "triggerQuantity", p.reorderPolicy.triggerQuantity);
    put(w, "reorderQuantity", p.reorderPolicy.reorderQuantity);
    w.endObject();
    w.key("discountPolicy");
    w.beginObject();
    put(w, "minQuantity", p.discountPolicy.minQuantity);
    put(w, "discountPercentage", p.discountPolicy.discountPercentage);
    w.endObject();
    w.key("warrantyPolicy");
    w.beginObject();
    put(w, "warrantyPeriodMonths", p.warrantyPolicy.warrantyPeriodMonths);
    put(w, "warrantyConditions", p.warrantyPolicy.warrantyConditions);
    w.endObject();
    put(w, "preferredSupplierId", p.preferredSupplierId);
    put(w, "returnPeriodDays", p.returnPeriodDays);
    put(w, "refundPercentage", p.refundPercentage);
    put(w, "returnToSupplierBeforeExpiryDays", p.returnToSupplierBeforeExpiryDays);
    put(w, "searchTerms", p.searchTerms);
    put(w, "imageUrl", p.imageUrl);
    put(w, "lastModifiedAt", p.lastModifiedAt);
    put(w, "lastModifiedBy", p.lastModifiedBy);
    put(w, "lastSyncedAt", p.lastSyncedAt);
    put(w, "isSynced", p.isSynced);
    put(w, "isDeleted", p.isDeleted);
    put(w, "deletedAt", p.deletedAt);
    put(w, "deletedBy", p.deletedBy);
    put(w, "isActive", p.isActive);
    put(w, "createdAt", p.createdAt);
    put(w, "createdBy", p.createdBy);
    w.endObject();
}

// As with product(), change_set_direct::batch must yield the same bytes from the row, so the keys
// and their order here are a contract with that function too.
template <class W>
void batch(W& w, const ProductBatch& b) {
    w.beginObject();
    put(w, "batchId", b.batchId);
    put(w, "productId", b.productId);
    put(w, "batchNumber", b.batchNumber);
    put(w, "expiryDate", b.expiryDate);
    put(w, "manufacturingDate", b.manufacturingDate);
    put(w, "receivedDate", b.receivedDate);
    // The four quantities are independent stored values. Nothing here checks that available,
    // reserved and sold add up to what was received.
    put(w, "quantityReceived", b.quantityReceived);
    put(w, "quantityAvailable", b.quantityAvailable);
    put(w, "quantityReserved", b.quantityReserved);
    put(w, "quantitySold", b.quantitySold);
    // One stored cost, under both names the readers know it by.
    put(w, "costPrice", b.costPrice);
    put(w, "purchasePrice", b.costPrice);
    put(w, "mrp", b.mrp);
    put(w, "supplierId", b.supplierId);
    put(w, "supplierState", b.supplierState);
    put(w, "gstRate", b.gstRate);
    // The tax parts go out as stored, neither derived from gstRate nor compared with it.
    put(w, "cgst", b.cgst);
    put(w, "sgst", b.sgst);
    put(w, "igst", b.igst);
    put(w, "purchaseOrderId", b.purchaseOrderId);
    put(w, "invoiceNumber", b.invoiceNumber);
    put(w, "vendorId", b.vendorId);
    put(w, "status", b.status);
    put(w, "createdAt", b.createdAt);
    put(w, "createdBy", b.createdBy);
    put(w, "lastModifiedAt", b.lastModifiedAt);
    put(w, "lastModifiedBy", b.lastModifiedBy);
    put(w, "isSynced", b.isSynced);
    put(w, "isDeleted", b.isDeleted);
    put(w, "deletedAt", b.deletedAt);
    put(w, "deletedBy", b.deletedBy);
    w.endObject();
}

// A deletion shows only in the isDeleted flag here; unlike the product and batch forms, this one
// has no deletedAt or deletedBy.
template <class W>
void damage(W& w, const DamageRecord& d) {
    w.beginObject();
    put(w, "damageId", d.damageId);
    put(w, "productId", d.productId);
    put(w, "productName", d.productName);
    put(w, "batchId", d.batchId);
    put(w, "quantity", d.quantity);
    put(w, "reason", d.reason);
    put(w, "lossAmount", d.lossAmount);
    put(w, "recordedBy", d.recordedBy);
    put(w, "vendorId", d.vendorId);
    put(w, "recordedAt", d.recordedAt);
    put(w, "lastModifiedAt", d.lastModifiedAt);
    put(w, "isDeleted", d.isDeleted);
    w.endObject();
}

// ---- The shop's own taxonomy, from its rows ----

template <class W>
void vendorCategory(W& w, const VendorCategoryRow& r) {
    w.beginObject();
    put(w, "remoteId", r.remoteId);
    put(w, "vendorId", r.vendorId);
    put(w, "name", r.name);
    put(w, "description", r.description);
    put(w, "isCustom", r.isCustom);
    put(w, "globalCategoryId", r.globalCategoryId);
    put(w, "createdAt", r.createdAt);
    put(w, "updatedAt", r.updatedAt);
    // The row's updatedAt goes out a second time, under the name the product, batch and vendor
    // forms use for their change time. Both keys read the same field, so they cannot disagree.
    put(w, "lastModifiedAt", r.updatedAt);
    put(w, "isDeleted", r.isDeleted);
    w.endObject();
}

// The parent category's remote id comes from the caller, not from the row, and nothing here can
// tell whether it belongs to this row. The caller must look it up for the same subcategory. An
// empty optional is passed to put like any other value, so put decides how a missing parent looks.
template <class W>
void vendorSubcategory(W& w, const VendorSubcategoryRow& r, const std::optional<QString>& categoryRemoteId) {
    w.beginObject();
    put(w, "remoteId", r.remoteId);
    put(w, "vendorId", r.vendorId);
    put(w, "categoryRemoteId", categoryRemoteId);
    put(w, "name", r.name);
    put(w, "description", r.description);
    put(w, "isCustom", r.isCustom);
    put(w, "globalSubcategoryId", r.globalSubcategoryId);
    put(w, "createdAt", r.createdAt);
    put(w, "updatedAt", r.updatedAt);
    // Same source as updatedAt, as in vendorCategory().
    put(w, "lastModifiedAt", r.updatedAt);
    put(w, "isDeleted", r.isDeleted);
    w.endObject();
}

// The same arrangement one level down: the caller resolves the parent subcategory's remote id and
// passes it in, empty if there is none.
template <class W>
void vendorProductType(W& w, const VendorProductTypeRow& r, const std::optional<QString>& subcategoryRemoteId) {
    w.beginObject();
    put(w, "remoteId", r.remoteId);
    put(w, "vendorId", r.vendorId);
    put(w, "subcategoryRemoteId", subcategoryRemoteId);
    put(w, "name", r.name);
    put(w, "description", r.description);
    put(w, "isCustom", r.isCustom);
    put(w, "globalProductTypeId", r.globalProductTypeId);
    put(w, "createdAt", r.createdAt);
    put(w, "updatedAt", r.updatedAt);
    put(w, "lastModifiedAt", r.updatedAt);
    put(w, "isDeleted", r.isDeleted);
    w.endObject();
}

// ---- Shop, users, chat ----

template <class W>
void vendor(W& w, const Vendor& v) {
    // This is the one form spelled out here without an isDeleted key, so a shop's removal cannot
    // be read from it.
    w.beginObject();
    put(w, "vendorId", v.vendorId);
    put(w, "businessName", v.businessName);
    put(w, "gstNumber", v.gstNumber);
    put(w, "tradeLicense", v.tradeLicense);
    put(w, "address", v.address);
    put(w, "location", v.location);
    put(w, "landmark", v.landmark);
    put(w, "pincode", v.pincode);
    put(w, "district", v.district);
    put(w, "state", v.state);
    put(w, "phone", v.phone);
    put(w, "email", v.email);
    put(w, "website", v.website);
    put(w, "latitude", v.latitude);
    put(w, "longitude", v.longitude);
    put(w, "managerSyncEnabled", v.managerSyncEnabled);
    put(w, "lastSyncedAt", v.lastSyncedAt);
    put(w, "isSynced", v.isSynced);
    put(w, "createdAt", v.createdAt);
    put(w, "lastModifiedAt", v.lastModifiedAt);
    w.endObject();
}

// isActive and isDeleted are sent side by side and neither is derived from the other, so a reader
// has to look at both.
template <class W>
void bankAccount(W& w, const BankAccount& a) {
    w.beginObject();
    put(w, "accountId", a.accountId);
    put(w, "bankName", a.bankName);
    put(w, "accountHolderName", a.accountHolderName);
    put(w, "accountNumber", a.accountNumber);
    put(w, "ifscCode", a.ifscCode);
    put(w, "branchName", a.branchName);
    put(w, "accountType", a.accountType);
    put(w, "upiId", a.upiId);
    put(w, "isDefault", a.isDefault);
    put(w, "isActive", a.isActive);
    put(w, "vendorId", a.vendorId);
    put(w, "createdAt", a.createdAt);
    put(w, "lastModifiedAt", a.lastModifiedAt);
    put(w, "isSynced", a.isSynced);
    put(w, "isDeleted", a.isDeleted);
    w.endObject();
}

template <class W>
void chatMessage(W& w, const ChatMessage& m) {
    w.beginObject();
    put(w, "messageId", m.messageId);
    put(w, "vendorId", m.vendorId);
    put(w, "senderId", m.senderId);
    put(w, "senderName", m.senderName);
    put(w, "content", m.content);
    put(w, "type", m.type);
    // No parsing happens here: the field goes through put like its neighbours, not through json(),
    // which is for ready trees.
    put(w, "attachmentJson", m.attachmentJson);
    put(w, "replyToMessageId", m.replyToMessageId);
    put(w, "replyToContent", m.replyToContent);
    put(w, "replyToSenderName", m.replyToSenderName);
    put(w, "mentionedUserIds", m.mentionedUserIds);
    put(w, "seenByUserIds", m.seenByUserIds);
    put(w, "isDeleted", m.isDeleted);
    put(w, "timestamp", m.timestamp);
    put(w, "lastModifiedAt", m.lastModifiedAt);
    // The message time again: the readers take it as the creation time.
    put(w, "createdAt", m.timestamp);
    w.endObject();
}

// The journal entry's own form carries its lines; the builder hands them over separately.
OrderedJson journalEntryForm(const JournalEntry& entry, const std::vector<JournalEntryLine>& lines) {
    // The entry is const, so a copy takes the lines. They replace whatever the entry already held
    // and are not appended: an entry loaded with two lines and given three comes out with three,
    // and an empty vector gives an entry without lines. The caller must pass the lines of this
    // very entry, as no ids are compared.
    JournalEntry withLines = entry;
    withLines.lines = lines;
    return withLines.toJson();
}

} // namespace

// ---- As ordered trees ----

OrderedJson ChangeSetEncoders::productToJson(const Product& p) {
    // tree() supplies a TreeWriter and returns the value built in it, so the function that writes
    // bytes fills a tree as well. The lambda holds p by reference and is meant to be used only
    // during this call.
    return tree([&](TreeWriter& w) { product(w, p); });
}
// The same toJson() that product() uses for the elements of customAttributes, so an attribute
// looks alike alone and inside its product.
OrderedJson ChangeSetEncoders::productAttributeToJson(const ProductAttribute& a) { return a.toJson(); }
// Keeps its own copy of the keys that product() writes inline under "reorderPolicy"; neither calls
// the other.
OrderedJson ChangeSetEncoders::reorderPolicyToJson(const ReorderPolicy& policy) {
    return tree([&](TreeWriter& w) {
        w.beginObject();
        put(w, "triggerQuantity", policy.triggerQuantity);
        put(w, "reorderQuantity", policy.reorderQuantity);
        w.endObject();
    });
}
OrderedJson ChangeSetEncoders::discountPolicyToJson(const DiscountPolicy& policy) {
    return tree([&](TreeWriter& w) {
        w.beginObject();
        put(w, "minQuantity", policy.minQuantity);
        put(w, "discountPercentage", policy.discountPercentage);
        w.endObject();
    });
}
OrderedJson ChangeSetEncoders::warrantyPolicyToJson(const WarrantyPolicy& policy) {
    return tree([&](TreeWriter& w) {
        w.beginObject();
        put(w, "warrantyPeriodMonths", policy.warrantyPeriodMonths);
        put(w, "warrantyConditions", policy.warrantyConditions);
        w.endObject();
    });
}
OrderedJson ChangeSetEncoders::batchToJson(const ProductBatch& b) {
    return tree([&](TreeWriter& w) { batch(w, b); });
}
OrderedJson ChangeSetEncoders::damageToJson(const DamageRecord& d) {
    return tree([&](TreeWriter& w) { damage(w, d); });
}
// For records with their own toJson(), the record type decides the keys. A change there reaches
// both this tree and the matching write overload.
OrderedJson ChangeSetEncoders::categoryToJson(const Category& c) { return c.toJson(); }
OrderedJson ChangeSetEncoders::subCategoryToJson(const SubCategory& s) { return s.toJson(); }
OrderedJson ChangeSetEncoders::productTypeToJson(const ProductType& t) { return t.toJson(); }
OrderedJson ChangeSetEncoders::attributeToJson(const AttributeDefinition& a) { return a.toJson(); }
OrderedJson ChangeSetEncoders::vendorCategoryToJson(const VendorCategoryRow& r) {
    return tree([&](TreeWriter& w) { vendorCategory(w, r); });
}
// Pass the same parent id here as to the write overload, or the tree and the bytes will differ in
// categoryRemoteId.
OrderedJson ChangeSetEncoders::vendorSubcategoryToJson(const VendorSubcategoryRow& r,
                                                       const std::optional<QString>& categoryRemoteId) {
    return tree([&](TreeWriter& w) { vendorSubcategory(w, r, categoryRemoteId); });
}
OrderedJson ChangeSetEncoders::vendorProductTypeToJson(const VendorProductTypeRow& r,
                                                       const std::optional<QString>& subcategoryRemoteId) {
    return tree([&](TreeWriter& w) { vendorProductType(w, r, subcategoryRemoteId); });
}
OrderedJson ChangeSetEncoders::txnToJson(const FinancialTransaction& t) { return t.toJson(); }
// The lines inside e are ignored in favour of the argument; see journalEntryForm.
OrderedJson ChangeSetEncoders::journalEntryWithLinesToJson(const JournalEntry& e,
                                                           const std::vector<JournalEntryLine>& lines) {
    return journalEntryForm(e, lines);
}
// One line by itself. Lines within an entry come out by way of JournalEntry::toJson.
OrderedJson ChangeSetEncoders::journalEntryLineToJson(const JournalEntryLine& l) { return l.toJson(); }
OrderedJson ChangeSetEncoders::expenseToJson(const Expense& e) { return e.toJson(); }
OrderedJson ChangeSetEncoders::accountToJson(const Account& a) { return a.toJson(); }
OrderedJson ChangeSetEncoders::vendorToJson(const Vendor& v) {
    return tree([&](TreeWriter& w) { vendor(w, v); });
}
OrderedJson ChangeSetEncoders::bankAccountToJson(const BankAccount& a) {
    return tree([&](TreeWriter& w) { bankAccount(w, a); });
}
// Nothing is filtered on the way: a member added to User::toJson also appears in change sets.
OrderedJson ChangeSetEncoders::userToJson(const User& u) { return u.toJson(); }
OrderedJson ChangeSetEncoders::staffToJson(const Staff& s) { return s.toJson(); }
OrderedJson ChangeSetEncoders::attendanceToJson(const AttendanceRecord& r) { return r.toJson(); }
OrderedJson ChangeSetEncoders::staffLeaveToJson(const StaffLeave& l) { return l.toJson(); }
OrderedJson ChangeSetEncoders::leaveBalanceToJson(const StaffLeaveBalance& b) { return b.toJson(); }
OrderedJson ChangeSetEncoders::salaryStructureToJson(const SalaryStructure& s) { return s.toJson(); }
OrderedJson ChangeSetEncoders::payrollRunToJson(const PayrollRun& r) { return r.toJson(); }
OrderedJson ChangeSetEncoders::paySlipToJson(const PaySlip& s) { return s.toJson(); }
OrderedJson ChangeSetEncoders::salaryAdvanceToJson(const SalaryAdvance& a) { return a.toJson(); }
OrderedJson ChangeSetEncoders::chatMessageToJson(const ChatMessage& m) {
    return tree([&](TreeWriter& w) { chatMessage(w, m); });
}

// ---- Into bytes ----

void ChangeSetEncoders::write(JsonWriter& w, const Product& p) { product(w, p); }
// Members reach the writer one at a time, with no tree between. If an exception stops the form
// halfway, nothing here removes the part already written, so the caller has to deal with an
// unfinished object.
void ChangeSetEncoders::write(JsonWriter& w, const ProductBatch& b) { batch(w, b); }
void ChangeSetEncoders::write(JsonWriter& w, const DamageRecord& d) { damage(w, d); }
// Here toJson() finishes before the writer is touched, so if the conversion throws, nothing of
// this record has been written. The price is a whole tree built for each record, which the
// templated forms avoid.
void ChangeSetEncoders::write(JsonWriter& w, const Category& c) { w.json(c.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const SubCategory& s) { w.json(s.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const ProductType& t) { w.json(t.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const AttributeDefinition& a) { w.json(a.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const VendorCategoryRow& r) { vendorCategory(w, r); }
// The record's type picks the overload. The parent id is a separate argument because the row form
// does not supply it.
void ChangeSetEncoders::write(JsonWriter& w, const VendorSubcategoryRow& r,
                              const std::optional<QString>& categoryRemoteId) {
    vendorSubcategory(w, r, categoryRemoteId);
}
void ChangeSetEncoders::write(JsonWriter& w, const VendorProductTypeRow& r,
                              const std::optional<QString>& subcategoryRemoteId) {
    vendorProductType(w, r, subcategoryRemoteId);
}
void ChangeSetEncoders::write(JsonWriter& w, const FinancialTransaction& t) { w.json(t.toJson()); }
// Goes through the same helper as journalEntryWithLinesToJson, so the lines given here replace
// those in the entry, and the entry is copied on each call.
void ChangeSetEncoders::write(JsonWriter& w, const JournalEntry& e, const std::vector<JournalEntryLine>& lines) {
    w.json(journalEntryForm(e, lines));
}
void ChangeSetEncoders::write(JsonWriter& w, const Expense& e) { w.json(e.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const Account& a) { w.json(a.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const Vendor& v) { vendor(w, v); }
void ChangeSetEncoders::write(JsonWriter& w, const BankAccount& a) { bankAccount(w, a); }
void ChangeSetEncoders::write(JsonWriter& w, const User& u) { w.json(u.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const Staff& s) { w.json(s.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const AttendanceRecord& r) { w.json(r.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const StaffLeave& l) { w.json(l.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const StaffLeaveBalance& b) { w.json(b.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const SalaryStructure& s) { w.json(s.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const PayrollRun& r) { w.json(r.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const PaySlip& s) { w.json(s.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const SalaryAdvance& a) { w.json(a.toJson()); }
// Written member by member through chatMessage(), so the message time appears under both timestamp
// and createdAt, just as in chatMessageToJson.
void ChangeSetEncoders::write(JsonWriter& w, const ChatMessage& m) { chatMessage(w, m); }
