#pragma once

#include <optional>
#include <vector>

#include "database/tables/taxonomy_tables.h"
#include "models/account.h"
#include "models/attendance_record.h"
#include "models/bank_account.h"
#include "models/challan.h"
#include "models/chat_message.h"
#include "models/expense.h"
#include "models/financial_transaction.h"
#include "models/invoice.h"
#include "models/invoice_line_item.h"
#include "models/journal_entry.h"
#include "models/party.h"
#include "models/pay_slip.h"
#include "models/payroll_run.h"
#include "models/product.h"
#include "models/product_batch.h"
#include "models/returns.h"
#include "models/salary_advance.h"
#include "models/salary_structure.h"
#include "models/staff.h"
#include "models/staff_leave.h"
#include "models/stock_ledger.h"
#include "models/taxonomy_models.h"
#include "models/user.h"
#include "models/vendor.h"
#include "utils/json_writer.h"
#include "utils/ordered_json.h"

// The record forms of a change set: which keys each kind of record travels under, in which order,
// and how each value is written. Every key of a form is always written (a missing value as null);
// date-times travel as UTC text with milliseconds and "Z", except the modification time of the four
// global taxonomy forms, which is local wall-clock time; stored enumerations travel by value name.
//
// Each form has two spellings that give the same bytes: the ...ToJson functions return one record as
// an ordered tree, and write() puts the record straight into a JsonWriter, which is how the change
// set builder serialises tens of thousands of rows at once. Both come from one description per form.
// Records whose own JSON form is the change-set form (the books, staff, payroll, users and global
// taxonomy) are written through that form.
struct ChangeSetEncoders {
    // ---- Catalogue, stock, taxonomy ----
    static OrderedJson productToJson(const Product& product);
    static OrderedJson productAttributeToJson(const ProductAttribute& attribute);
    static OrderedJson reorderPolicyToJson(const ReorderPolicy& policy);
    static OrderedJson discountPolicyToJson(const DiscountPolicy& policy);
    static OrderedJson warrantyPolicyToJson(const WarrantyPolicy& policy);
    static OrderedJson batchToJson(const ProductBatch& batch);
    static OrderedJson damageToJson(const DamageRecord& damage);
    static OrderedJson categoryToJson(const Category& category);
    static OrderedJson subCategoryToJson(const SubCategory& subCategory);
    static OrderedJson productTypeToJson(const ProductType& productType);
    static OrderedJson attributeToJson(const AttributeDefinition& attribute);
    static OrderedJson vendorCategoryToJson(const VendorCategoryRow& row);
    // The parent's remote id is looked up by the builder; none when the parent is missing or has none.
    static OrderedJson vendorSubcategoryToJson(const VendorSubcategoryRow& row,
                                               const std::optional<QString>& categoryRemoteId);
    static OrderedJson vendorProductTypeToJson(const VendorProductTypeRow& row,
                                               const std::optional<QString>& subcategoryRemoteId);

    // ---- Documents and parties ----
    // "items" always, last: every line given, in the order given.
    static OrderedJson invoiceWithItemsToJson(const Invoice& invoice, const std::vector<InvoiceLineItem>& lines);
    static OrderedJson invoiceLineItemToJson(const InvoiceLineItem& line);
    static OrderedJson paymentToJson(const Payment& payment);
    static OrderedJson statusHistoryToJson(const InvoiceStatusHistory& change);
    static OrderedJson customerToJson(const Customer& customer);
    static OrderedJson supplierToJson(const Supplier& supplier);
    // The returns and the challan without "items": the builder adds them when there are lines.
    static OrderedJson salesReturnToJson(const SalesReturn& salesReturn);
    static OrderedJson salesReturnLineItemToJson(const SalesReturnLineItem& line);
    static OrderedJson purchaseReturnToJson(const PurchaseReturn& purchaseReturn);
    static OrderedJson purchaseReturnLineItemToJson(const PurchaseReturnLineItem& line);
    static OrderedJson challanToJson(const ProcurementChallan& challan);
    static OrderedJson challanItemToJson(const ChallanItem& item);

    // ---- Money, books, shop, users, staff, payroll, chat ----
    static OrderedJson txnToJson(const FinancialTransaction& transaction);
    // "lines" always, last, in ascending sort order.
    static OrderedJson journalEntryWithLinesToJson(const JournalEntry& entry,
                                                   const std::vector<JournalEntryLine>& lines);
    static OrderedJson journalEntryLineToJson(const JournalEntryLine& line);
    static OrderedJson expenseToJson(const Expense& expense);
    static OrderedJson accountToJson(const Account& account);
    static OrderedJson vendorToJson(const Vendor& vendor);
    static OrderedJson bankAccountToJson(const BankAccount& account);
    static OrderedJson userToJson(const User& user);
    static OrderedJson staffToJson(const Staff& staff);
    static OrderedJson attendanceToJson(const AttendanceRecord& record);
    static OrderedJson staffLeaveToJson(const StaffLeave& leave);
    static OrderedJson leaveBalanceToJson(const StaffLeaveBalance& balance);
    static OrderedJson salaryStructureToJson(const SalaryStructure& structure);
    static OrderedJson payrollRunToJson(const PayrollRun& run);
    static OrderedJson paySlipToJson(const PaySlip& slip);
    static OrderedJson salaryAdvanceToJson(const SalaryAdvance& advance);
    static OrderedJson chatMessageToJson(const ChatMessage& message);

    // ---- The same forms straight into bytes ----
    static void write(JsonWriter& w, const Product& product);
    static void write(JsonWriter& w, const ProductBatch& batch);
    static void write(JsonWriter& w, const DamageRecord& damage);
    static void write(JsonWriter& w, const Category& category);
    static void write(JsonWriter& w, const SubCategory& subCategory);
    static void write(JsonWriter& w, const ProductType& productType);
    static void write(JsonWriter& w, const AttributeDefinition& attribute);
    static void write(JsonWriter& w, const VendorCategoryRow& row);
    static void write(JsonWriter& w, const VendorSubcategoryRow& row, const std::optional<QString>& categoryRemoteId);
    static void write(JsonWriter& w, const VendorProductTypeRow& row,
                      const std::optional<QString>& subcategoryRemoteId);
    static void write(JsonWriter& w, const Invoice& invoice, const std::vector<InvoiceLineItem>& lines);
    static void write(JsonWriter& w, const Payment& payment);
    static void write(JsonWriter& w, const InvoiceStatusHistory& change);
    static void write(JsonWriter& w, const Customer& customer);
    static void write(JsonWriter& w, const Supplier& supplier);
    // These three add "items" as their last member only when there is at least one line.
    static void write(JsonWriter& w, const SalesReturn& salesReturn, const std::vector<SalesReturnLineItem>& lines);
    static void write(JsonWriter& w, const PurchaseReturn& purchaseReturn,
                      const std::vector<PurchaseReturnLineItem>& lines);
    static void write(JsonWriter& w, const ProcurementChallan& challan, const std::vector<ChallanItem>& items);
    static void write(JsonWriter& w, const FinancialTransaction& transaction);
    static void write(JsonWriter& w, const JournalEntry& entry, const std::vector<JournalEntryLine>& lines);
    static void write(JsonWriter& w, const Expense& expense);
    static void write(JsonWriter& w, const Account& account);
    static void write(JsonWriter& w, const Vendor& vendor);
    static void write(JsonWriter& w, const BankAccount& account);
    static void write(JsonWriter& w, const User& user);
    static void write(JsonWriter& w, const Staff& staff);
    static void write(JsonWriter& w, const AttendanceRecord& record);
    static void write(JsonWriter& w, const StaffLeave& leave);
    static void write(JsonWriter& w, const StaffLeaveBalance& balance);
    static void write(JsonWriter& w, const SalaryStructure& structure);
    static void write(JsonWriter& w, const PayrollRun& run);
    static void write(JsonWriter& w, const PaySlip& slip);
    static void write(JsonWriter& w, const SalaryAdvance& advance);
    static void write(JsonWriter& w, const ChatMessage& message);
};
