#include "services/change_sets/change_set_builder.h"

#include <limits>

#include <QDebug>
#include <QHash>
#include <QSet>

#include "database/app_database.h"
#include "database/core/changed_rows.h"
#include "database/core/table_ops.h"
#include "database/daos/misc_dao.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "database/mappers/account_mapper.h"
#include "database/mappers/attendance_record_mapper.h"
#include "database/mappers/bank_account_mapper.h"
#include "database/mappers/challan_mapper.h"
#include "database/mappers/chat_message_mapper.h"
#include "database/mappers/expense_mapper.h"
#include "database/mappers/financial_transaction_mapper.h"
#include "database/mappers/invoice_mapper.h"
#include "database/mappers/journal_entry_mapper.h"
#include "database/mappers/party_mapper.h"
#include "database/mappers/pay_slip_mapper.h"
#include "database/mappers/payroll_run_mapper.h"
#include "database/mappers/product_mapper.h"
#include "database/mappers/returns_mapper.h"
#include "database/mappers/salary_advance_mapper.h"
#include "database/mappers/salary_structure_mapper.h"
#include "database/mappers/staff_leave_mapper.h"
#include "database/mappers/staff_mapper.h"
#include "database/mappers/taxonomy_mapper.h"
#include "database/mappers/user_mapper.h"
#include "database/mappers/vendor_mapper.h"
#include "services/change_sets/change_set_categories.h"
#include "services/change_sets/change_set_direct.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/change_sets/change_set_rows.h"

bool ChangeSet::contains(const QString& key) const {
    for (const Category& c : categories)
        if (c.key == key) return true;
    return false;
}

int ChangeSet::recordCount() const {
    int n = 0;
    for (const Category& c : categories) n += c.records;
    return n;
}

namespace {

// The change set as it is written: one object whose members are opened as their first record
// arrives, so a category none of whose rows could be written leaves no member behind.
class Members {
public:
    explicit Members(qsizetype reserve) : m_w(reserve) { m_w.beginObject(); }

    JsonWriter& writer() { return m_w; }
    bool has(const char* key) const {
        for (const ChangeSet::Category& c : m_categories)
            if (c.key == QLatin1String(key)) return true;
        return false;
    }
    void added(const char* key, int records) { m_categories.push_back({QString::fromLatin1(key), records}); }

    ChangeSet finish() {
        m_w.endObject();
        ChangeSet out;
        out.json = m_w.take();
        out.categories = std::move(m_categories);
        return out;
    }

private:
    JsonWriter m_w;
    std::vector<ChangeSet::Category> m_categories;
};

void logLeftOut(const char* category, const QString& key) {
    // The reason may quote the stored value, so only the record is named.
    qDebug().noquote() << "SyncService: ✗ Left out of the change set:" << category << "record" << key
                       << "cannot be converted; it stays unsynced";
}

// One category of the change set. Each record is converted and written whole or not at all.
class CategoryOut {
public:
    CategoryOut(Members& out, const char* key) : m_out(out), m_key(key) {}
    CategoryOut(const CategoryOut&) = delete;
    CategoryOut& operator=(const CategoryOut&) = delete;
    ~CategoryOut() {
        if (m_records == 0) return;
        m_out.writer().endArray();
        m_out.added(m_key, m_records);
    }

    // `write` reads, converts and writes the record; a failure takes back what it wrote and names
    // the record by `businessKey()`.
    template <class Key, class F>
    void add(Key&& businessKey, F&& write) {
        JsonWriter& w = m_out.writer();
        const JsonWriter::Mark mark = w.mark();
        try {
            if (m_records == 0) {
                w.key(m_key);
                w.beginArray();
            }
            write(w);
            ++m_records;
        } catch (const std::exception&) {
            w.rewind(mark);
            logLeftOut(m_key, businessKey());
        }
    }

private:
    Members& m_out;
    const char* m_key;
    int m_records = 0;
};

// The business key of a row that could not be read, for the log line.
QString keyText(const RowView& view, int column) {
    if (column < 0) return QString();
    if (view.type(column) == SqlValue::Type::Text) {
        const QByteArrayView text = view.utf8(column);
        return QString::fromUtf8(text.data(), text.size());
    }
    return view.value(column).toText();
}

int columnIndex(const TableSchema& schema, const char* sqlName) {
    if (!sqlName) return -1;
    const ColumnInfo* column = schema.column(QLatin1String(sqlName));
    return column ? int(column - schema.columns.data()) : -1;
}

// The category whose records `Row`'s table keeps: its member and the business key's column.
template <class Row>
const change_set_categories::Category& categoryOf() {
    static const change_set_categories::Category& category = change_set_categories::ofTable(Row::schema().sqlName);
    return category;
}

// The column a record that cannot be written is named by in the log: the category's business key,
// or `keyColumn` for a category an upload does not mark.
template <class Row>
int logKeyAt(const char* keyColumn) {
    return columnIndex(Row::schema(), keyColumn ? keyColumn : categoryOf<Row>().keyColumn);
}

using changed_rows::Since;

// The rows of one selection, each read, converted and written on its own.
template <class Row, class ToModel>
void simpleCategory(Members& out, Database& db, Since since, const QString& vendorId, qint64 sinceMs, ToModel toModel,
                    const char* keyColumn = nullptr) {
    const int keyAt = logKeyAt<Row>(keyColumn);
    CategoryOut category(out, categoryOf<Row>().key);
    changed_rows::each(db, Row::schema(), since, vendorId, sinceMs, [&](const RowView& view) {
        category.add([&] { return keyText(view, keyAt); },
                     [&](JsonWriter& w) { ChangeSetEncoders::write(w, toModel(change_set_rows::read<Row>(view))); });
    });
}

// Rows already read (the global taxonomy's look-ups), converted and written one by one.
template <class Row, class ToModel, class KeyOf>
void listedCategory(Members& out, const std::vector<Row>& rows, ToModel toModel, KeyOf keyOf) {
    CategoryOut category(out, categoryOf<Row>().key);
    for (const Row& row : rows)
        category.add([&] { return keyOf(row); }, [&](JsonWriter& w) { ChangeSetEncoders::write(w, toModel(row)); });
}

// The documents of one selection, read first so that their lines can be looked up by their keys;
// one that cannot be read is left out here.
template <class Row>
std::vector<Row> readDocuments(Database& db, Since since, const QString& vendorId, qint64 sinceMs,
                               const char* keyColumn = nullptr) {
    const int keyAt = logKeyAt<Row>(keyColumn);
    std::vector<Row> rows;
    changed_rows::each(db, Row::schema(), since, vendorId, sinceMs, [&](const RowView& view) {
        try {
            rows.push_back(change_set_rows::read<Row>(view));
        } catch (const std::exception&) {
            logLeftOut(categoryOf<Row>().key, keyText(view, keyAt));
        }
    });
    return rows;
}

// The converted lines of the selected documents, by their document's key, in query order. A
// document one of whose lines cannot be read or converted is marked broken.
template <class Line>
struct LinesByDocument {
    QHash<QString, std::vector<Line>> lines;
    QSet<QString> broken;

    const std::vector<Line>& of(const QString& key) const {
        static const std::vector<Line> none;
        const auto it = lines.constFind(key);
        return it == lines.constEnd() ? none : *it;
    }
};

template <class LineRow, class Line, class ToModel>
LinesByDocument<Line> readLines(Database& db, const QString& parentColumn, const QStringList& documentKeys,
                                const std::optional<QString>& vendorId, ToModel toModel) {
    LinesByDocument<Line> grouped;
    if (documentKeys.isEmpty()) return grouped;
    const int parentAt = columnIndex(LineRow::schema(), parentColumn.toLatin1().constData());
    changed_rows::eachByKeys(db, LineRow::schema(), parentColumn, documentKeys, vendorId, [&](const RowView& view) {
        const QString parent = keyText(view, parentAt);
        if (grouped.broken.contains(parent)) return;
        try {
            grouped.lines[parent].push_back(toModel(change_set_rows::read<LineRow>(view)));
        } catch (const std::exception&) {
            grouped.broken.insert(parent);
            grouped.lines.remove(parent);
        }
    });
    return grouped;
}

template <class Row, class KeyOf>
QStringList keysOf(const std::vector<Row>& rows, KeyOf keyOf) {
    QStringList keys;
    keys.reserve(qsizetype(rows.size()));
    for (const Row& row : rows) keys.append(keyOf(row));
    return keys;
}

// Documents with their lines: a document is left out whole when one of its lines is.
template <class Row, class Line, class ToModel, class KeyOf>
void documentCategory(Members& out, const std::vector<Row>& rows, const LinesByDocument<Line>& lines, ToModel toModel,
                      KeyOf keyOf) {
    CategoryOut category(out, categoryOf<Row>().key);
    for (const Row& row : rows) {
        const QString& documentKey = keyOf(row);
        category.add([&] { return documentKey; },
                     [&](JsonWriter& w) {
                         if (lines.broken.contains(documentKey))
                             throw AppException(QStringLiteral("a line cannot be converted"));
                         ChangeSetEncoders::write(w, toModel(row), lines.of(documentKey));
                     });
    }
}

// One kind of document with lines: the documents, then all their lines in one look-up (of the
// vendor's lines only with `lineVendor`).
template <class Row, class LineRow, class Line, class ToModel, class LineToModel, class KeyOf>
void documentsWithLines(Members& out, Database& db, const QString& vendorId, qint64 sinceMs, ToModel toModel,
                        KeyOf keyOf, std::optional<QString> lineVendor, LineToModel lineToModel) {
    // A document's lines name it by its business key's column.
    const char* parentColumn = categoryOf<Row>().keyColumn;
    const std::vector<Row> rows = readDocuments<Row>(db, Since::modifiedOrUnsent, vendorId, sinceMs);
    const LinesByDocument<Line> lines =
        readLines<LineRow, Line>(db, QLatin1String(parentColumn), keysOf(rows, keyOf), lineVendor, lineToModel);
    documentCategory(out, rows, lines, toModel, keyOf);
}

// ---- Straight from the rows ----

template <class Row>
void directCategory(Members& out, Database& db, void (*write)(JsonWriter&, const RowView&), const QString& vendorId,
                    qint64 sinceMs) {
    const int keyAt = logKeyAt<Row>(nullptr);
    CategoryOut category(out, categoryOf<Row>().key);
    changed_rows::each(db, Row::schema(), Since::modifiedOrUnsent, vendorId, sinceMs, [&](const RowView& view) {
        category.add([&] { return keyText(view, keyAt); }, [&](JsonWriter& w) { write(w, view); });
    });
}

// Where one piece of JSON lies in a scratch writer.
struct Span {
    qsizetype from = 0;
    qsizetype to = 0;
};

// Starts a piece in a scratch writer: no separator before it, and nothing left of a failed one.
inline qsizetype startPiece(JsonWriter& scratch) {
    scratch.rewind(JsonWriter::Mark{scratch.size(), false});
    return scratch.size();
}

// Invoices and their lines, written straight from the rows. The invoices come in pieces of 500: each
// piece's members and lines are written aside (in buffers used again for the next piece), then put
// together, so what is moved stays small.
void directInvoices(Members& out, Database& db, const QString& vendorId, qint64 sinceMs) {
    struct Head {
        QString key;
        Span bytes;
    };
    JsonWriter heads;
    JsonWriter lines;
    std::vector<Head> pending;
    QHash<QString, std::vector<Span>> linesOf;
    QSet<QString> broken;
    const change_set_categories::Category& invoices = categoryOf<InvoiceRow>();
    const int keyAt = columnIndex(InvoiceRow::schema(), invoices.keyColumn);
    const int parentAt = columnIndex(InvoiceLineItemRow::schema(), invoices.keyColumn);
    static const std::vector<Span> none;
    CategoryOut category(out, invoices.key);

    const auto flush = [&] {
        if (pending.empty()) return;
        QStringList keys;
        keys.reserve(qsizetype(pending.size()));
        for (const Head& d : pending) keys.append(d.key);
        changed_rows::eachByKeys(db, InvoiceLineItemRow::schema(), QLatin1String(invoices.keyColumn), keys, vendorId,
                                 [&](const RowView& view) {
                                     const QString parent = keyText(view, parentAt);
                                     if (broken.contains(parent)) return;
                                     const qsizetype from = startPiece(lines);
                                     try {
                                         change_set_direct::invoiceLine(lines, view);
                                         linesOf[parent].push_back({from, lines.size()});
                                     } catch (const std::exception&) {
                                         lines.rewind(JsonWriter::Mark{from, false});
                                         broken.insert(parent);
                                         linesOf.remove(parent);
                                     }
                                 });
        for (const Head& d : pending) {
            category.add([&] { return d.key; },
                         [&](JsonWriter& w) {
                             if (broken.contains(d.key))
                                 throw AppException(QStringLiteral("a line cannot be converted"));
                             w.rawValue(heads.written(d.bytes.from, d.bytes.to));
                             w.key("items");
                             w.beginArray();
                             const auto it = linesOf.constFind(d.key);
                             for (const Span& line : it == linesOf.constEnd() ? none : *it)
                                 w.rawValue(lines.written(line.from, line.to));
                             w.endArray();
                             w.endObject();
                         });
        }
        pending.clear();
        linesOf.clear();
        broken.clear();
        heads.rewind(JsonWriter::Mark{0, false});
        lines.rewind(JsonWriter::Mark{0, false});
    };

    changed_rows::each(db, InvoiceRow::schema(), Since::modifiedOrUnsent, vendorId, sinceMs, [&](const RowView& view) {
        const qsizetype from = startPiece(heads);
        try {
            change_set_direct::invoiceWithoutItems(heads, view);
            pending.push_back({keyText(view, keyAt), {from, heads.size()}});
        } catch (const std::exception&) {
            heads.rewind(JsonWriter::Mark{from, false});
            logLeftOut(invoices.key, keyText(view, keyAt));
        }
        // The lines are looked up while the invoices' statement stands on its row.
        if (qsizetype(pending.size()) == sql::kInListChunk) flush();
    });
    flush();
}

QString rowKey(const std::optional<QString>& remoteId, qint64 localId) {
    return remoteId ? *remoteId : QStringLiteral("#") + QString::number(localId);
}

// The remote id of a parent node of the shop's own taxonomy, read once per parent; none when the
// parent is missing or has none.
template <class Lookup>
class ParentRemoteIds {
public:
    explicit ParentRemoteIds(Lookup lookup) : m_lookup(std::move(lookup)) {}
    std::optional<QString> of(qint64 parentId) {
        const auto it = m_cache.constFind(parentId);
        if (it != m_cache.constEnd()) return *it;
        const auto parent = m_lookup(parentId);
        std::optional<QString> remoteId = parent ? parent->remoteId : std::nullopt;
        m_cache.insert(parentId, remoteId);
        return remoteId;
    }

private:
    Lookup m_lookup;
    QHash<qint64, std::optional<QString>> m_cache;
};

// The shop's selected part of the global product tree, whole, whether or not it changed.
void attachSelectedTaxonomy(Members& out, AppDatabase& db, const QString& vendorId) {
    MiscDao& misc = db.miscDao();
    std::vector<qint64> selected;
    for (const VendorSubcategoryRow& sub : db.vendorTaxonomyDao().getAllSubcategoriesForVendor(vendorId)) {
        if (!sub.globalSubcategoryId) continue;
        bool ok = false;
        const qint64 globalId = sub.globalSubcategoryId->toLongLong(&ok, 10);
        if (!ok) continue;
        // Two of the shop's sub-categories may pick one global one: it is listed once, but its
        // product types once for each.
        if (const auto global = misc.getSubCategoryByRemoteId(vendorId, globalId)) selected.push_back(global->remoteId);
    }
    if (selected.empty()) return;

    const std::vector<SubCategoryRow> subCategories = misc.getSubCategoriesByRemoteIds(vendorId, selected);
    if (subCategories.empty()) return;
    listedCategory(out, subCategories, SubCategoryRowMapper::toModel,
                   [](const SubCategoryRow& r) { return QString::number(r.remoteId); });

    std::vector<qint64> categoryIds;
    QSet<qint64> seen;
    for (const SubCategoryRow& s : subCategories)
        if (!seen.contains(s.categoryId)) {
            seen.insert(s.categoryId);
            categoryIds.push_back(s.categoryId);
        }
    listedCategory(out, misc.getCategoriesByRemoteIds(vendorId, categoryIds), CategoryRowMapper::toModel,
                   [](const CategoryRow& r) { return QString::number(r.remoteId); });

    std::vector<ProductTypeRow> productTypes;
    for (qint64 subCategoryId : selected) {
        std::vector<ProductTypeRow> under = misc.getProductTypes(vendorId, subCategoryId);
        productTypes.insert(productTypes.end(), std::make_move_iterator(under.begin()),
                            std::make_move_iterator(under.end()));
    }
    if (productTypes.empty()) return;
    listedCategory(out, productTypes, ProductTypeRowMapper::toModel,
                   [](const ProductTypeRow& r) { return QString::number(r.remoteId); });

    std::vector<AttributeDefinitionRow> attributes;
    for (const ProductTypeRow& type : productTypes) {
        std::vector<AttributeDefinitionRow> of = misc.getAttributeDefinitions(vendorId, type.remoteId);
        attributes.insert(attributes.end(), std::make_move_iterator(of.begin()), std::make_move_iterator(of.end()));
    }
    listedCategory(out, attributes, AttributeDefinitionRowMapper::toModel,
                   [](const AttributeDefinitionRow& r) { return QString::number(r.remoteId); });
}

} // namespace

ChangeSetBuilder::ChangeSetBuilder(DatabaseSource database, std::function<ChangeSetSession()> session)
    : ChangeSetBuilder(std::move(database), std::move(session), Options{}) {}

ChangeSetBuilder::ChangeSetBuilder(DatabaseSource database, std::function<ChangeSetSession()> session, Options options)
    : m_database(std::move(database)), m_session(std::move(session)), m_options(options) {}

bool ChangeSetBuilder::isAdminOrManager(const QString& role) {
    const QString r = role.toLower();
    return r == QLatin1String("admin") || r == QLatin1String("manager");
}

ChangeSet ChangeSetBuilder::build(const QDateTime& since, bool restricted, bool withCloudOnly,
                                  bool unacknowledgedOnly) const {
    const ChangeSetSession session = m_session();
    const QString& v = session.vendorId;
    // Past every time stamp, a row is chosen by its missing acknowledgement alone.
    const qint64 t = unacknowledgedOnly ? std::numeric_limits<qint64>::max() : since.toMSecsSinceEpoch();
    const qint64 chatSince = since.toMSecsSinceEpoch();
    // Fails before any query when no database is open.
    const std::shared_ptr<AppDatabase> handle = m_database();
    AppDatabase& app = *handle;
    Database& db = app.connection();
    // Room for about what the last change set took, so the bytes are not moved as they grow.
    Members out(m_lastSize.load() + m_lastSize.load() / 8);
    const bool direct = m_options.directForms;

    if (direct) {
        directCategory<ProductRow>(out, db, change_set_direct::product, v, t);
        directCategory<ProductBatchRow>(out, db, change_set_direct::batch, v, t);
        directInvoices(out, db, v, t);
    } else {
        simpleCategory<ProductRow>(out, db, Since::modifiedOrUnsent, v, t, ProductRowMapper::toModel);
        simpleCategory<ProductBatchRow>(out, db, Since::modifiedOrUnsent, v, t, ProductBatchRowMapper::toModel);
        documentsWithLines<InvoiceRow, InvoiceLineItemRow, InvoiceLineItem>(
            out, db, v, t, InvoiceRowMapper::toModel, [](const InvoiceRow& r) -> const QString& { return r.invoiceId; },
            v, InvoiceLineItemRowMapper::toModel);
    }
    simpleCategory<PaymentRow>(out, db, Since::modifiedOrUnsent, v, t, PaymentRowMapper::toModel);
    simpleCategory<DamageRecordRow>(out, db, Since::modifiedOrUnsent, v, t, DamageRecordRowMapper::toModel);
    simpleCategory<AttendanceRecordRow>(out, db, Since::modifiedOrUnsent, v, t, AttendanceRecordRowMapper::toModel);
    simpleCategory<StaffRow>(out, db, Since::modifiedOrUnsent, v, t, StaffRowMapper::toModel);
    simpleCategory<StaffLeaveRow>(out, db, Since::modifiedOrUnsent, v, t, StaffLeaveRowMapper::toModel);
    documentsWithLines<SalesReturnRow, SalesReturnLineItemRow, SalesReturnLineItem>(
        out, db, v, t, SalesReturnRowMapper::toModel,
        [](const SalesReturnRow& r) -> const QString& { return r.returnId; }, v, SalesReturnLineItemRowMapper::toModel);
    documentsWithLines<PurchaseReturnRow, PurchaseReturnLineItemRow, PurchaseReturnLineItem>(
        out, db, v, t, PurchaseReturnRowMapper::toModel,
        [](const PurchaseReturnRow& r) -> const QString& { return r.returnId; }, v,
        PurchaseReturnLineItemRowMapper::toModel);
    documentsWithLines<ProcurementChallanRow, ChallanItemRow, ChallanItem>(
        out, db, v, t, ProcurementChallanMapper::toModel,
        [](const ProcurementChallanRow& r) -> const QString& { return r.challanId; }, v, ChallanItemRowMapper::toModel);
    if (direct)
        directCategory<CustomerRow>(out, db, change_set_direct::customer, v, t);
    else
        simpleCategory<CustomerRow>(out, db, Since::modifiedOrUnsent, v, t, CustomerRowMapper::toModel);
    simpleCategory<SupplierRow>(out, db, Since::modifiedOrUnsent, v, t, SupplierRowMapper::toModel);
    simpleCategory<InvoiceStatusHistoryRow>(out, db, Since::modifiedOrUnsent, v, t,
                                            InvoiceStatusHistoryRowMapper::toModel, "invoice_id");
    // A chat message goes once more only when it changes again.
    simpleCategory<ChatMessageRow>(out, db, Since::modifiedOnly, v, chatSince, ChatMessageRowMapper::toModel);

    if (!restricted) {
        simpleCategory<FinancialTransactionRow>(out, db, Since::modifiedOrUnsent, v, t,
                                                FinancialTransactionRowMapper::toModel);
        // Journal lines are found by entry id alone; the entry's form puts them in sort order.
        documentsWithLines<JournalEntryRow, JournalEntryLineRow, JournalEntryLine>(
            out, db, v, t, JournalEntryRowMapper::toModel,
            [](const JournalEntryRow& r) -> const QString& { return r.entryId; }, std::nullopt,
            JournalEntryLineRowMapper::toModel);
        simpleCategory<ExpenseRow>(out, db, Since::modifiedOrUnsent, v, t, ExpenseRowMapper::toModel);

        if (isAdminOrManager(session.role)) {
            if (withCloudOnly) {
                simpleCategory<UserRow>(out, db, Since::modifiedOrUnsent, v, t, UserRowMapper::toModel);
                simpleCategory<VendorRow>(out, db, Since::modifiedOrUnsent, v, t, VendorRowMapper::toModel);
                simpleCategory<BankAccountRow>(out, db, Since::modifiedOrUnsent, v, t, BankAccountRowMapper::toModel);
            }
            simpleCategory<SalaryStructureRow>(out, db, Since::modifiedOrUnsent, v, t,
                                               SalaryStructureRowMapper::toModel);
            simpleCategory<PayrollRunRow>(out, db, Since::modifiedOrUnsent, v, t, PayrollRunRowMapper::toModel);
            simpleCategory<PaySlipRow>(out, db, Since::modifiedOrUnsent, v, t, PaySlipRowMapper::toModel);
            simpleCategory<StaffLeaveBalanceRow>(out, db, Since::modifiedOrUnsent, v, t,
                                                 StaffLeaveBalanceRowMapper::toModel);
            simpleCategory<SalaryAdvanceRow>(out, db, Since::modifiedOrUnsent, v, t, SalaryAdvanceRowMapper::toModel);
            if (withCloudOnly)
                simpleCategory<AccountRow>(out, db, Since::modifiedOrUnsent, v, t, AccountRowMapper::toModel);
        }
    }

    // The shop's own taxonomy travels from its rows; children name their parents by remote id.
    VendorTaxonomyDao& shopTaxonomy = app.vendorTaxonomyDao();
    simpleCategory<VendorCategoryRow>(
        out, db, Since::updatedOrUnsent, v, t, [](const VendorCategoryRow& r) -> const VendorCategoryRow& { return r; },
        "remote_id");
    {
        const auto rows = readDocuments<VendorSubcategoryRow>(db, Since::updatedOrUnsent, v, t, "remote_id");
        ParentRemoteIds parents([&](qint64 id) { return shopTaxonomy.getCategoryById(id); });
        CategoryOut category(out, categoryOf<VendorSubcategoryRow>().key);
        for (const VendorSubcategoryRow& row : rows) {
            const std::optional<QString> parent = parents.of(row.categoryId);
            category.add([&] { return rowKey(row.remoteId, row.id); },
                         [&](JsonWriter& w) { ChangeSetEncoders::write(w, row, parent); });
        }
    }
    {
        const auto rows = readDocuments<VendorProductTypeRow>(db, Since::updatedOrUnsent, v, t, "remote_id");
        ParentRemoteIds parents([&](qint64 id) { return shopTaxonomy.getSubcategoryById(id); });
        CategoryOut category(out, categoryOf<VendorProductTypeRow>().key);
        for (const VendorProductTypeRow& row : rows) {
            const std::optional<QString> parent = parents.of(row.subcategoryId);
            category.add([&] { return rowKey(row.remoteId, row.id); },
                         [&](JsonWriter& w) { ChangeSetEncoders::write(w, row, parent); });
        }
    }

    if (out.has(categoryOf<VendorRow>().key) || out.has(categoryOf<VendorCategoryRow>().key) ||
        out.has(categoryOf<VendorSubcategoryRow>().key) || out.has(categoryOf<VendorProductTypeRow>().key))
        attachSelectedTaxonomy(out, app, v);
    ChangeSet built = out.finish();
    m_lastSize.store(built.json.size());
    return built;
}
