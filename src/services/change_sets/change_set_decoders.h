#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <functional>
#include <optional>
#include <vector>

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

// The readers of the record forms ChangeSetEncoders writes, as change sets, the cloud's history and
// its invoice search carry them. Each starts from the record at its defaults and sets its fields
// key by key (ChangeSetReader); the first key that cannot be read refuses the whole record
// (RecordRefused). Nested lists ("items", "lines") are left to the caller. `now` fills the dates that
// may be missing.
struct ChangeSetDecoders {
    using Now = std::function<QDateTime()>;

    // ---- Catalogue, stock, taxonomy, shop, users, chat ----
    static Product jsonToProduct(const QJsonObject& json, const Now& now);
    static ReorderPolicy jsonToReorderPolicy(const QJsonObject& json, const Now& now);
    static DiscountPolicy jsonToDiscountPolicy(const QJsonObject& json, const Now& now);
    static WarrantyPolicy jsonToWarrantyPolicy(const QJsonObject& json, const Now& now);
    static ProductAttribute jsonToProductAttribute(const QJsonObject& json, const Now& now);
    static ProductBatch jsonToBatch(const QJsonObject& json, const Now& now);
    static DamageRecord jsonToDamage(const QJsonObject& json, const Now& now);
    static ExpiryAlert jsonToExpiryAlert(const QJsonObject& json, const Now& now);
    // The global taxonomy's nodes; a node without a vendor is `vendorId`'s.
    static Category jsonToCategory(const QJsonObject& json, const QString& vendorId, const Now& now);
    static SubCategory jsonToSubCategory(const QJsonObject& json, const QString& vendorId, const Now& now);
    static ProductType jsonToProductType(const QJsonObject& json, const QString& vendorId, const Now& now);
    static AttributeDefinition jsonToAttribute(const QJsonObject& json, const QString& vendorId, const Now& now);

    // One node of the shop's own taxonomy as a change set carries it, at any of the three levels.
    struct ShopTaxonomyNode {
        QString vendorId;
        QString remoteId;
        std::optional<QString> parentRemoteId; // none for a category
        QString name;
        std::optional<QString> description;
        bool isCustom = true;
        std::optional<QString> globalId;
        QDateTime createdAt;
        QDateTime updatedAt;
        bool isDeleted = false;
        bool isSynced = false;
    };
    // A time as these nodes carry it: ISO-8601 text, or a whole number of epoch milliseconds; a
    // missing one is this terminal's now, any other value refuses the node.
    static QDateTime readTime(const QJsonValue& value, const QString& key, const Now& now);
    // `parentKey` and `globalKey` name the level's keys ("" for a category's parent).
    static ShopTaxonomyNode jsonToShopTaxonomyNode(const QJsonObject& json, const QString& parentKey,
                                                   const QString& globalKey, const Now& now);
    static Vendor jsonToVendor(const QJsonObject& json, const Now& now);
    static User jsonToUser(const QJsonObject& json, const Now& now);
    static ChatMessage jsonToChatMessage(const QJsonObject& json, const Now& now);

    // ---- Documents and parties ----
    // A document with its lines under "items": every line must be an object of the document's
    // vendor, or the document is refused whole. `hasItems` is false when "items" is missing or null:
    // such a version names no lines, and the lines held stay as they are.
    template <class Header, class Line>
    struct WithItems {
        Header header;
        std::vector<Line> lines;
        bool hasItems = false;
    };
    static WithItems<Invoice, InvoiceLineItem> jsonToInvoiceWithItems(const QJsonObject& json, const Now& now);
    static WithItems<SalesReturn, SalesReturnLineItem> jsonToSalesReturnWithItems(const QJsonObject& json,
                                                                                   const Now& now);
    static WithItems<PurchaseReturn, PurchaseReturnLineItem> jsonToPurchaseReturnWithItems(const QJsonObject& json,
                                                                                          const Now& now);
    static WithItems<ProcurementChallan, ChallanItem> jsonToChallanWithItems(const QJsonObject& json, const Now& now);
    static Invoice jsonToInvoice(const QJsonObject& json, const Now& now);
    static InvoiceLineItem jsonToInvoiceLineItem(const QJsonObject& json, const Now& now);
    static InvoiceStatusHistory jsonToStatusHistory(const QJsonObject& json, const Now& now);
    static Payment jsonToPayment(const QJsonObject& json, const Now& now);
    static SalesReturn jsonToSalesReturn(const QJsonObject& json, const Now& now);
    static SalesReturnLineItem jsonToSalesReturnLineItem(const QJsonObject& json, const Now& now);
    static PurchaseReturn jsonToPurchaseReturn(const QJsonObject& json, const Now& now);
    static PurchaseReturnLineItem jsonToPurchaseReturnLineItem(const QJsonObject& json, const Now& now);
    static ProcurementChallan jsonToChallan(const QJsonObject& json, const Now& now);
    static ChallanItem jsonToChallanItem(const QJsonObject& json, const Now& now);
    static Customer jsonToCustomer(const QJsonObject& json, const Now& now);
    // "gstin" stands in for a missing "gstNumber".
    static Supplier jsonToSupplier(const QJsonObject& json, const Now& now);

    // ---- Money, books, staff, payroll ----
    static FinancialTransaction jsonToTxn(const QJsonObject& json, const Now& now);
    static Account jsonToAccount(const QJsonObject& json, const Now& now);
    static JournalEntry jsonToJournalEntry(const QJsonObject& json, const Now& now);
    static JournalEntryLine jsonToJournalEntryLine(const QJsonObject& json, const Now& now);
    static Expense jsonToExpense(const QJsonObject& json, const Now& now);
    static BankAccount jsonToBankAccount(const QJsonObject& json, const Now& now);
    static AttendanceRecord jsonToAttendance(const QJsonObject& json, const Now& now);
    static Staff jsonToStaff(const QJsonObject& json, const Now& now);
    static StaffLeave jsonToStaffLeave(const QJsonObject& json, const Now& now);
    static SalaryStructure jsonToSalaryStructure(const QJsonObject& json, const Now& now);
    static PayrollRun jsonToPayrollRun(const QJsonObject& json, const Now& now);
    static PaySlip jsonToPaySlip(const QJsonObject& json, const Now& now);
    static StaffLeaveBalance jsonToLeaveBalance(const QJsonObject& json, const Now& now);
    static SalaryAdvance jsonToSalaryAdvance(const QJsonObject& json, const Now& now);

    // A receipt's file name as it may be stored: none unless it is a plain name (no folder, no
    // drive, not "." or ".."), since the expense screens open it inside their receipts folder.
    static std::optional<QString> plainFileName(const std::optional<QString>& path);
};
