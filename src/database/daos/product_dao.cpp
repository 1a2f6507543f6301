#include "database/daos/product_dao.h"

#include <QDebug>
#include <QHash>
#include <QTime>
#include <algorithm>
#include <utility>

#include "database/core/row_view.h"
#include "database/daos/figure_indexes.h"
#include "database/daos/kept_totals_dao.h"
#include "database/daos/product_search_index.h"
#include "models/stored_enum.h"

namespace {

const QString kProductKey = QStringLiteral("\"vendor_id\" = ? AND \"product_id\" = ?");
const QString kBatchKey = QStringLiteral("\"vendor_id\" = ? AND \"batch_id\" = ?");
const QString kLiveProducts = QStringLiteral("\"vendor_id\" = ? AND \"is_active\" = 1 AND \"is_deleted\" = 0");
const QString kActiveBatches = QStringLiteral("\"vendor_id\" = ? AND \"status\" = 'active' AND \"is_deleted\" = 0");

// Undated batches come after every dated one, in either direction of the list.
const QString kExpiryAscending = QStringLiteral("\"expiry_date\" IS NULL, \"expiry_date\" ASC");

// The statements are fixed text: the query is bound once per searched column, then once for the
// rank of the name, which the engine asks of the index's own rule (ProductSearchIndex::nameRank), so
// the two answers rank alike in any script.
const QString kNameRankFunction = QStringLiteral("product_name_rank");
const QString kRankedOrder =
    QStringLiteral(" ORDER BY ") + kNameRankFunction + QStringLiteral("(\"name\", ?), \"name\" ASC, \"id\" ASC");

QString searchWhere(const QString& like) {
    QString any;
    for (const char* column : kProductSearchColumns) {
        if (!any.isEmpty()) any += QStringLiteral(" OR ");
        any += u'"' + QLatin1String(column) + QStringLiteral("\" LIKE ?") + like;
    }
    return QStringLiteral("WHERE ") + kLiveProducts + QStringLiteral(" AND (") + any + u')';
}

const QString& searchProductsSql() {
    static const QString text = searchWhere(QString()) + kRankedOrder + QStringLiteral(" LIMIT ? OFFSET ?");
    return text;
}

// The same statement with '\' as LIKE's escape character, for texts that are no patterns.
const QString& searchProductsEscapedSql() {
    static const QString text = searchWhere(QStringLiteral(" ESCAPE '\\'")) + kRankedOrder + QStringLiteral(" LIMIT ?");
    return text;
}

// The value the ranked order binds for `text`, taken literally: ASCII-lowered as LIKE folds it, or
// NULL for an empty text, which ranks no name above another.
void bindRank(SqlParams& params, const QString& text) {
    if (text.isEmpty()) {
        params.emplace_back();
        return;
    }
    QByteArray lowered = text.toUtf8();
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    params.emplace_back(QString::fromUtf8(lowered));
}

// A connection learns the rank the first time one of its search statements asks for it.
std::vector<ProductRow> selectRanked(Database& db, const QString& sql, const SqlParams& params) {
    try {
        return sql::select<ProductRow>(db, sql, params);
    } catch (const DatabaseException& e) {
        if (!e.message().contains(kNameRankFunction)) throw;
    }
    db.registerFunction(kNameRankFunction, 2, [](const std::vector<SqlValue>& args) -> SqlValue {
        if (args[0].type() != SqlValue::Type::Text || args[1].type() != SqlValue::Type::Text)
            return qint64(ProductSearchIndex::kOtherMatch);
        QByteArray name = args[0].toText().toUtf8();
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        const QByteArray needle = args[1].toText().toUtf8();
        return qint64(ProductSearchIndex::nameRank(std::string_view(name.constData(), std::size_t(name.size())),
                                                   std::string_view(needle.constData(), std::size_t(needle.size()))));
    });
    return sql::select<ProductRow>(db, sql, params);
}

// Puts the shop taxonomy links of a product write in line with the names it leaves on the row: each
// level's name is the record's where it names that level, else the stored row's. A name matches a
// live node of the vendor exactly, and a child only under its resolved parent (0 matches no row id).
// A write that names no level keeps the stored links as they are.
ProductsCompanion resolveTaxonomyIds(Database& db, ProductsCompanion record, const QString& vendorId,
                                     const ProductRow* stored) {
    if (!record.category.present() && !record.subCategory.present() && !record.productType.present()) return record;
    const auto nameOf = [stored](const Value<QString>& named, const QString ProductRow::*column) {
        if (named.present()) return std::optional<QString>(named.value());
        if (stored) return std::optional<QString>(stored->*column);
        return std::optional<QString>();
    };
    const std::optional<QString> category = nameOf(record.category, &ProductRow::category);
    const std::optional<QString> subCategory = nameOf(record.subCategory, &ProductRow::subCategory);
    const std::optional<QString> productType = nameOf(record.productType, &ProductRow::productType);

    std::optional<qint64> categoryId;
    if (category)
        categoryId = sql::firstRowId(db, VendorCategoryRow::schema(),
                                     QStringLiteral("\"vendor_id\" = ? AND \"name\" = ? AND \"is_deleted\" = 0"),
                                     {vendorId, *category});
    std::optional<qint64> subcategoryId;
    if (subCategory)
        subcategoryId = sql::firstRowId(
            db, VendorSubcategoryRow::schema(),
            QStringLiteral("\"vendor_id\" = ? AND \"name\" = ? AND \"category_id\" = ? AND \"is_deleted\" = 0"),
            {vendorId, *subCategory, categoryId.value_or(0)});
    std::optional<qint64> productTypeId;
    if (productType)
        productTypeId = sql::firstRowId(
            db, VendorProductTypeRow::schema(),
            QStringLiteral("\"vendor_id\" = ? AND \"name\" = ? AND \"subcategory_id\" = ? AND \"is_deleted\" = 0"),
            {vendorId, *productType, subcategoryId.value_or(0)});

    record.vendorCategoryId = categoryId;
    record.vendorSubcategoryId = subcategoryId;
    record.vendorProductTypeId = productTypeId;
    return record;
}

// Inserts the batch, or updates the vendor's stored batch of its id; gives the row id.
qint64 writeBatch(Database& db, const ProductBatchesCompanion& record) {
    const SqlParams key{record.vendorId.value(), record.batchId.value()};
    std::optional<std::pair<qint64, SqlValue>> stored;
    db.queryEach(QStringLiteral("SELECT \"id\", \"product_id\" FROM \"product_batches\" WHERE ") + kBatchKey +
                     QStringLiteral(" LIMIT 1"),
                 key, [&](const RowView& row) { stored.emplace(row.integer(0), row.value(1)); });
    if (!stored) return sql::insert(db, record);
    // Every sale writes its batches' counts: the key's columns, and a product the batch keeps, are
    // left out of the write, so the indexes over them are not written again for nothing.
    ProductBatchesCompanion changes = record;
    changes.vendorId = Value<QString>::absent();
    changes.batchId = Value<QString>::absent();
    if (record.productId.present() && stored->second == SqlValue(record.productId.value()))
        changes.productId = Value<QString>::absent();
    // A write of nothing but its key is still a write of the row, announced as one.
    if (changes.toColumns().empty()) changes.vendorId = record.vendorId;
    sql::update(db, changes, kBatchKey, key);
    return stored->first;
}

// Sets the product's total stock to the available units of its active, live batches (0 with none).
// The total is derived on each terminal, so neither `last_modified_at` nor `is_synced` changes: a
// sale must not make this copy of the product win over another terminal's edit of it.
void recomputeTotalStock(Database& db, const QString& vendorId, const QString& productId) {
    db.execute(
        QStringLiteral("UPDATE \"products\" SET \"total_stock\" = (SELECT COALESCE(SUM(\"quantity_available\"), 0) "
                       "FROM \"product_batches\" WHERE \"vendor_id\" = ? AND \"product_id\" = ? AND "
                       "\"status\" = 'active' AND \"is_deleted\" = 0) WHERE \"vendor_id\" = ? AND \"product_id\" = ?"),
        {vendorId, productId, vendorId, productId}, ProductRow::schema().sqlName, ChangeKind::Update);
}

} // namespace

// ---- Single rows -------------------------------------------------------------------------------

std::optional<ProductRow> ProductDao::getProductById(const QString& vendorId, const QString& productId) {
    return getByKey<ProductRow>({vendorId, productId});
}

std::optional<ProductBatchRow> ProductDao::getBatchById(const QString& vendorId, const QString& batchId) {
    return getByKey<ProductBatchRow>({vendorId, batchId});
}

std::optional<ProductRow> ProductDao::getProductByBarcode(const QString& vendorId, const QString& barcode) {
    // A barcode is not unique: two live products can carry one (a relabelled pack, a typing slip).
    // The counter then gets the one edited last, rather than a failure at the till.
    const auto rows = sql::select<ProductRow>(
        conn(),
        QStringLiteral("WHERE ") + kLiveProducts +
            QStringLiteral(" AND \"barcode\" = ? ORDER BY \"last_modified_at\" DESC, \"id\" DESC LIMIT 2"),
        {vendorId, barcode});
    if (rows.empty()) return std::nullopt;
    if (rows.size() > 1)
        qDebug().noquote() << QStringLiteral("ProductDao: barcode ") + barcode +
                                  QStringLiteral(" is shared by more than one live product; using ") +
                                  rows.front().productId;
    return rows.front();
}

std::optional<ProductBatchRow> ProductDao::findFirstBatchByProduct(const QString& vendorId, const QString& productId) {
    return sql::selectSingle<ProductBatchRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"product_id\" = ? LIMIT 1"), {vendorId, productId});
}

std::optional<ProductBatchRow>
ProductDao::findBatchByProductAndNumber(const QString& vendorId, const QString& productId, const QString& batchNumber) {
    return sql::selectSingle<ProductBatchRow>(
        conn(),
        QStringLiteral("WHERE \"vendor_id\" = ? AND \"product_id\" = ? AND lower(\"batch_number\") = ? LIMIT 1"),
        {vendorId, productId, batchNumber.toLower()});
}

std::optional<ProductBatchRow> ProductDao::getNearestExpiryBatch(const QString& vendorId, const QString& productId) {
    return sql::selectSingle<ProductBatchRow>(
        conn(),
        QStringLiteral("WHERE ") + kActiveBatches +
            QStringLiteral(" AND \"product_id\" = ? AND \"quantity_available\" > 0 "
                           "ORDER BY ") +
            kExpiryAscending + QStringLiteral(" LIMIT 1"),
        {vendorId, productId});
}

std::optional<ProductBatchRow> ProductDao::getLastPurchaseForSupplier(const QString& vendorId,
                                                                      const QString& supplierId) {
    return sql::selectSingle<ProductBatchRow>(
        conn(),
        QStringLiteral("WHERE \"vendor_id\" = ? AND \"supplier_id\" = ? ORDER BY \"received_date\" DESC LIMIT 1"),
        {vendorId, supplierId});
}

// ---- Batch lists -------------------------------------------------------------------------------

std::vector<ProductBatchRow> ProductDao::getBatchesForProduct(const QString& vendorId, const QString& productId) {
    return sql::select<ProductBatchRow>(conn(),
                                        QStringLiteral("WHERE ") + kActiveBatches +
                                            QStringLiteral(" AND \"product_id\" = ? ORDER BY ") + kExpiryAscending,
                                        {vendorId, productId});
}

std::vector<ProductBatchRow> ProductDao::getAllActiveBatches(const QString& vendorId) {
    return sql::select<ProductBatchRow>(conn(), QStringLiteral("WHERE ") + kActiveBatches, {vendorId});
}

std::vector<ProductBatchRow> ProductDao::getNewestBatchesInStock(const QString& vendorId, const QDateTime& at,
                                                                 int limit) {
    return sql::select<ProductBatchRow>(
        conn(),
        QStringLiteral("WHERE +\"vendor_id\" = ? AND +\"status\" = 'active' AND +\"is_deleted\" = 0 AND "
                       "+\"quantity_available\" > 0 AND (+\"expiry_date\" IS NULL OR +\"expiry_date\" > ?) "
                       "ORDER BY \"id\" DESC LIMIT ?"),
        {vendorId, at, qint64(limit)});
}

std::vector<ProductBatchRow> ProductDao::getActiveBatchesExpiringBefore(const QString& vendorId,
                                                                      const QDateTime& expiringBefore,
                                                                      qint64 afterRowId, qint64 throughRowId) {
    // By the row id's range alone (the other terms kept off their indexes): each step reads its own
    // slice of the table, however few of its rows match.
    return sql::select<ProductBatchRow>(
        conn(),
        QStringLiteral("WHERE \"id\" > ? AND \"id\" <= ? AND +\"vendor_id\" = ? AND +\"status\" = 'active' AND "
                       "+\"is_deleted\" = 0 AND +\"expiry_date\" < ? ORDER BY \"id\""),
        {afterRowId, throughRowId, vendorId, expiringBefore});
}

qint64 ProductDao::lastBatchRowId() {
    return conn().queryScalar(QStringLiteral("SELECT COALESCE(MAX(\"id\"), 0) FROM \"product_batches\"")).integer();
}

std::vector<ProductBatchRow> ProductDao::getAllNonDeletedBatches(const QString& vendorId) {
    return sql::select<ProductBatchRow>(conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0"),
                                        {vendorId});
}

std::vector<ProductBatchRow> ProductDao::getExpiringBatches(const QString& vendorId, const QDateTime& from,
                                                            const QDateTime& to) {
    return sql::select<ProductBatchRow>(
        conn(),
        QStringLiteral("WHERE ") + kActiveBatches +
            QStringLiteral(" AND \"expiry_date\" BETWEEN ? AND ? AND \"quantity_available\" > 0 ORDER BY ") +
            kExpiryAscending,
        {vendorId, from, to});
}

const sql::KeyOrder& ProductDao::expiredOrder() {
    // The batch id breaks ties of a day, so a page's edge falls between two batches of one date
    // without losing or repeating either.
    static const sql::KeyOrder order{{QStringLiteral("(\"expiry_date\" IS NULL)"), true, false},
                                     {QStringLiteral("\"expiry_date\""), true, true},
                                     {QStringLiteral("\"batch_id\""), true, false}};
    return order;
}

PageKey ProductDao::expiredPageAfter(const std::optional<QDateTime>& expiryDate, const QString& batchId) {
    return {{qint64(expiryDate ? 0 : 1), expiryDate ? SqlValue(*expiryDate) : SqlValue(), batchId}};
}

std::vector<ProductBatchRow> ProductDao::getExpiredBatches(const QString& vendorId, qint64 nowMs,
                                                           const std::optional<PageKey>& after) {
    SqlParams params{vendorId, nowMs};
    const QString tail = QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0 AND (\"status\" = 'expired' OR "
                                        "\"expiry_date\" < ?) AND \"quantity_available\" > 0") +
                         sql::afterKey(after, expiredOrder(), params) + sql::keyOrder(expiredOrder()) +
                         QStringLiteral(" LIMIT ?");
    params.push_back(kExpiredPageSize);
    return sql::select<ProductBatchRow>(conn(), tail, params);
}

namespace {

using figure_indexes::kLiveProduct;
using figure_indexes::kStockedBatch;

// The first page of expired batches counted through index ranges only: those marked expired, then
// those of any other status past their date (a status other than active and cancelled read by the
// ranges around the known ones), each over the stocked batches alone.
const QString& expiredCountSql() {
    static const QString sql = [] {
        const QString stocked = QStringLiteral("SELECT 1 FROM \"product_batches\" WHERE ") + kStockedBatch +
                                QStringLiteral(" = 1 AND \"vendor_id\" = ?1 AND ");
        const QString pastDate = QStringLiteral(" AND \"expiry_date\" < ?2");
        QStringList arms;
        arms << stocked + QStringLiteral("\"status\" = 'expired'")
             << stocked + QStringLiteral("\"status\" IN ('active', 'cancelled')") + pastDate
             << stocked + QStringLiteral("\"status\" < 'active'") + pastDate
             << stocked + QStringLiteral("\"status\" > 'active' AND \"status\" < 'cancelled'") + pastDate
             << stocked + QStringLiteral("\"status\" > 'cancelled' AND \"status\" < 'expired'") + pastDate
             << stocked + QStringLiteral("\"status\" > 'expired'") + pastDate;
        return QStringLiteral("SELECT COUNT(*) FROM (") + arms.join(QStringLiteral(" UNION ALL ")) +
               QStringLiteral(" LIMIT ?3)");
    }();
    return sql;
}

} // namespace

qint64 ProductDao::countExpiredBatchesOnFirstPage(const QString& vendorId, qint64 nowMs) {
    return conn().queryScalar(expiredCountSql(), {vendorId, nowMs, kExpiredPageSize}).integer();
}

std::vector<ProductBatchRow> ProductDao::getSupplierBatchesWithStock(const QString& vendorId,
                                                                     const QString& supplierId) {
    return sql::select<ProductBatchRow>(
        conn(),
        QStringLiteral("WHERE \"vendor_id\" = ? AND \"supplier_id\" = ? AND \"is_deleted\" = 0 AND "
                       "\"quantity_available\" > 0 ORDER BY \"received_date\" DESC"),
        {vendorId, supplierId});
}

std::vector<ProductBatchRow> ProductDao::getBatchesInDateRange(const QString& vendorId, const QDateTime& from,
                                                               const QDateTime& to) {
    return sql::select<ProductBatchRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"received_date\" BETWEEN ? AND ?"), {vendorId, from, to});
}

std::vector<ProductBatchRow> ProductDao::searchBatches(const BatchSearchFilter& filter) {
    QString where = QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0");
    SqlParams params{filter.vendorId};
    if (!filter.batchNumber.isEmpty()) {
        where += QStringLiteral(" AND \"batch_number\" LIKE ?");
        params.emplace_back(u'%' + filter.batchNumber + u'%');
    }
    if (filter.receivedFrom && filter.receivedTo) {
        where += QStringLiteral(" AND \"received_date\" BETWEEN ? AND ?");
        params.emplace_back(*filter.receivedFrom);
        params.emplace_back(*filter.receivedTo);
    }
    if (filter.minCost) {
        where += QStringLiteral(" AND \"cost_price\" >= ?");
        params.emplace_back(*filter.minCost);
    }
    if (filter.maxCost) {
        where += QStringLiteral(" AND \"cost_price\" <= ?");
        params.emplace_back(*filter.maxCost);
    }
    if (filter.expiringSoon) {
        const QDateTime startOfToday(now().date(), QTime(0, 0));
        where += QStringLiteral(" AND \"expiry_date\" BETWEEN ? AND ?");
        params.emplace_back(startOfToday);
        params.emplace_back(startOfToday.addSecs(7776000));
    }
    if (filter.lowStock) where += QStringLiteral(" AND \"quantity_available\" < 10 AND \"quantity_available\" > 0");

    // Caller text never reaches the SQL: the sort key picks one of these fixed orders.
    const QString direction = filter.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    QString order;
    if (filter.sortBy == QLatin1String("expiryDate"))
        order = filter.ascending ? kExpiryAscending : QStringLiteral("\"expiry_date\" DESC");
    else if (filter.sortBy == QLatin1String("costPrice"))
        order = QStringLiteral("\"cost_price\"") + direction;
    else if (filter.sortBy == QLatin1String("quantityAvailable"))
        order = QStringLiteral("\"quantity_available\"") + direction;
    else
        order = QStringLiteral("\"received_date\"") + direction;
    params.emplace_back(kBatchSearchLimit);
    return sql::select<ProductBatchRow>(
        conn(), where + QStringLiteral(" ORDER BY ") + order + QStringLiteral(" LIMIT ?"), params);
}

// ---- Product lists -----------------------------------------------------------------------------

std::vector<ProductRow> ProductDao::getAllActiveNonDeleted(const QString& vendorId) {
    return sql::select<ProductRow>(conn(), QStringLiteral("WHERE ") + kLiveProducts, {vendorId});
}

std::vector<ProductRow> ProductDao::getAllProducts(const QString& vendorId, int limit,
                                                   const std::optional<PageKey>& after) {
    // The live products' name index gives a page in order, reading only its rows from the seek.
    static const sql::KeyOrder order =
        sql::byColumnThenKey(QStringLiteral("\"name\""), QStringLiteral("\"product_id\""), true);
    SqlParams params{vendorId};
    const QString tail = QStringLiteral("WHERE ") + figure_indexes::kLiveProduct +
                         QStringLiteral(" = 1 AND \"vendor_id\" = ?") + sql::afterKey(after, order, params) +
                         sql::keyOrder(order) + QStringLiteral(" LIMIT ?");
    params.push_back(limit);
    return sql::select<ProductRow>(conn(), tail, params);
}

std::vector<ProductRow> ProductDao::searchProducts(const QString& vendorId, const QString& query, int limit,
                                                   int offset) {
    // The in-memory index answers the same question without reading every row, once it has loaded;
    // until then, and for texts with LIKE's own wildcards, the statement below answers.
    ProductSearchIndex& index = m_db.productSearchIndex();
    std::optional<std::vector<qint64>> ids;
    if (!index.isReady()) {
        // While it loads, a text enough names begin with is answered from the live names' index,
        // as the loaded index would answer it: a file without the index's packed copy loads it from
        // every product, which the first search at the counter would otherwise wait for.
        try {
            const ReportReads besideTheWriter;
            ids = index.searchByNameStarts(conn(), vendorId, query, limit, offset);
        } catch (const DatabaseException& e) {
            qDebug() << "ProductDao: the names' index did not answer the search:" << e.what();
        }
        // Straight after opening the index is read from its packed copy in far less time than the
        // statement takes: the first search waits for that rather than reading every product.
        if (!ids) index.waitForQuickLoad(std::chrono::seconds(5));
    }
    // The index is the writer's (it follows the writer's row changes), held only for the look-up
    // in memory; the rows themselves, and the statement, are read beside the writer, so a search
    // never queues behind a long read or a bill's whole transaction. A row changed between the
    // look-up and its read comes as it now is, as a moment later it would anyway.
    if (!ids) ids = index.search(vendorId, query, limit, offset);
    const ReportReads besideTheWriter;
    if (ids) {
        std::vector<ProductRow> rows;
        if (ids->empty()) return rows;
        std::vector<SqlValue> keys(ids->begin(), ids->end());
        rows = sql::selectIn<ProductRow>(conn(), QStringLiteral("id"), keys);
        QHash<qint64, int> place;
        for (int i = 0; i < int(ids->size()); ++i) place.insert((*ids)[std::size_t(i)], i);
        std::sort(rows.begin(), rows.end(),
                  [&](const ProductRow& a, const ProductRow& b) { return place.value(a.id) < place.value(b.id); });
        return rows;
    }
    const SqlValue pattern(u'%' + query + u'%');
    SqlParams params;
    params.reserve(kSearchedColumns.size() + 4);
    params.emplace_back(vendorId);
    params.insert(params.end(), kSearchedColumns.size(), pattern);
    bindRank(params, query);
    params.emplace_back(limit);
    params.emplace_back(offset);
    return selectRanked(conn(), searchProductsSql(), params);
}

std::vector<ProductRow> ProductDao::searchProductsContaining(const QString& vendorId, const QString& text, int limit) {
    // Without LIKE's wildcards the text already matches only itself (a backslash escapes nothing there).
    if (!text.contains(u'%') && !text.contains(u'_')) return searchProducts(vendorId, text, limit);
    QString escaped;
    for (const QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'\\') escaped += u'\\';
        escaped += c;
    }
    const SqlValue pattern(u'%' + escaped + u'%');
    SqlParams params;
    params.reserve(kSearchedColumns.size() + 3);
    params.emplace_back(vendorId);
    params.insert(params.end(), kSearchedColumns.size(), pattern);
    bindRank(params, text);
    params.emplace_back(limit);
    return selectRanked(conn(), searchProductsEscapedSql(), params);
}

std::vector<ProductRow> ProductDao::getLowStockProducts(const QString& vendorId, qint64 threshold) {
    return sql::select<ProductRow>(conn(),
                                   QStringLiteral("WHERE ") + kLiveProducts +
                                       QStringLiteral(" AND \"total_stock\" < ? ORDER BY \"total_stock\" ASC"),
                                   {vendorId, threshold});
}

qint64 ProductDao::countLowStockProducts(const QString& vendorId, qint64 threshold, bool inStockOnly) {
    return countWhere<ProductRow>(kLiveProducts + QStringLiteral(" AND \"total_stock\" < ?") +
                                      (inStockOnly ? QStringLiteral(" AND \"total_stock\" > 0") : QString()),
                                  {vendorId, threshold});
}

std::pair<qint64, qint64> ProductDao::countLowAndOutOfStockProducts(const QString& vendorId, qint64 lowBelow,
                                                                   qint64 outBelow) {
    std::pair<qint64, qint64> counts{0, 0};
    // One range of the live products' stock index: only the products below either line are read.
    conn().queryEach(QStringLiteral("SELECT total(\"total_stock\" < ?2 AND \"total_stock\" > 0), "
                                    "total(\"total_stock\" < ?3) FROM \"products\" WHERE ") +
                         kLiveProduct +
                         QStringLiteral(" = 1 AND \"vendor_id\" = ?1 AND \"total_stock\" < max(?2, ?3)"),
                     {vendorId, lowBelow, outBelow}, [&counts](const RowView& r) {
                         counts = {qint64(r.real(0)), qint64(r.real(1))};
                     });
    return counts;
}

std::vector<ProductRow> ProductDao::getProductsAtReorderLevel(const QString& vendorId) {
    return sql::select<ProductRow>(conn(),
                                   QStringLiteral("WHERE ") + kLiveProducts +
                                       QStringLiteral(" AND \"total_stock\" <= \"reorder_trigger_qty\""),
                                   {vendorId});
}

QStringList ProductDao::getNonGstProductIds(const QString& vendorId) {
    QStringList ids;
    for (const ResultRow& row :
         conn().query(QStringLiteral(
                          "SELECT \"product_id\" FROM \"products\" WHERE \"vendor_id\" = ? AND \"hsn_applicable\" = 0"),
                      {vendorId}))
        ids << row.at(0).toText();
    return ids;
}

namespace {
// The live products billed under GST at a rate outside `rates`, as `select` over each range of the
// rated products' index (hsn_applicable, is_deleted, vendor_id, gst_rate) that lies outside them:
// below the lowest rate, between two of them, above the highest. Each reads only the index entries
// of its range, where a rate NOT IN the list would read every rated product's. The vendor is ?1, the rates (sorted, each once) ?2 on, appended to `params`.
QStringList rateRangesOutside(std::vector<double> rates, SqlParams& params, const QString& select) {
    std::sort(rates.begin(), rates.end());
    rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
    const QString rated = select + QStringLiteral(" FROM \"products\" WHERE \"hsn_applicable\" = 1 AND "
                                                  "\"is_deleted\" = 0 AND \"vendor_id\" = ?1");
    if (rates.empty()) return {rated + QStringLiteral(" AND \"gst_rate\" IS NOT NULL")};
    QStringList ranges;
    for (std::size_t i = 0; i <= rates.size(); ++i) {
        QString range = rated;
        if (i > 0) range += QStringLiteral(" AND \"gst_rate\" > ?%1").arg(i + 1);
        if (i < rates.size()) range += QStringLiteral(" AND \"gst_rate\" < ?%1").arg(i + 2);
        ranges << range;
    }
    for (const double rate : rates) params.emplace_back(rate);
    return ranges;
}
} // namespace

qint64 ProductDao::countProductsWithRateOutside(const QString& vendorId, const std::vector<double>& rates) {
    SqlParams params{vendorId};
    const QStringList ranges = rateRangesOutside(rates, params, QStringLiteral("SELECT COUNT(*)"));
    return conn()
        .queryScalar(QStringLiteral("SELECT (") + ranges.join(QStringLiteral(") + (")) + u')', params)
        .integer();
}

std::vector<ProductRow> ProductDao::getProductsWithRateOutside(const QString& vendorId,
                                                               const std::vector<double>& rates) {
    SqlParams params{vendorId};
    const QStringList ranges = rateRangesOutside(rates, params, QStringLiteral("SELECT \"id\""));
    return sql::select<ProductRow>(conn(),
                                   QStringLiteral("WHERE \"id\" IN (") + ranges.join(QStringLiteral(" UNION ALL ")) +
                                       QStringLiteral(") ORDER BY \"hsn_code\" ASC, \"name\" ASC"),
                                   params);
}

// ---- Counts ------------------------------------------------------------------------------------

qint64 ProductDao::getProductCount(const QString& vendorId) {
    return KeptTotalsDao(attachedDatabase()).rowCount(vendorId, QStringLiteral("products"));
}

qint64 ProductDao::countStockOuts(const QString& vendorId) {
    return conn()
        .queryScalar(QStringLiteral("SELECT COUNT(*) FROM \"products\" WHERE ") + kLiveProduct +
                         QStringLiteral(" = 1 AND \"vendor_id\" = ? AND \"total_stock\" = 0"),
                     {vendorId})
        .integer();
}

qint64 ProductDao::getBatchCount(const QString& vendorId) {
    return countWhere<ProductBatchRow>(QStringLiteral("\"vendor_id\" = ?"), {vendorId});
}

// ---- Sync reads --------------------------------------------------------------------------------

std::vector<ProductRow> ProductDao::getProductsModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<ProductRow>(vendorId, sinceMs);
}

std::vector<ProductBatchRow> ProductDao::getBatchesModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<ProductBatchRow>(vendorId, sinceMs);
}

std::vector<ProductRow> ProductDao::getProductsByIds(const QString& vendorId, const QStringList& productIds) {
    return sql::selectIn<ProductRow>(conn(), QStringLiteral("product_id"), productIds,
                                     QStringLiteral("\"vendor_id\" = ?"), {vendorId});
}

std::vector<ProductBatchRow> ProductDao::getBatchesByIds(const QString& vendorId, const QStringList& batchIds) {
    return sql::selectIn<ProductBatchRow>(conn(), QStringLiteral("batch_id"), batchIds,
                                          QStringLiteral("\"vendor_id\" = ?"), {vendorId});
}

// ---- Writes ------------------------------------------------------------------------------------

qint64 ProductDao::upsertProduct(const ProductsCompanion& record) {
    if (!record.productId.present() || !record.vendorId.present()) return sql::insert(conn(), record);
    const QString& productId = record.productId.value();
    const QString& vendorId = record.vendorId.value();
    qDebug().noquote() << QStringLiteral("ProductDao: [LOCAL DB] Upserting product ") + productId +
                              QStringLiteral(" (Vendor: ") + vendorId + u')';
    Database& db = conn();
    return db.transaction([&]() -> qint64 {
        const auto stored = getProductById(vendorId, productId);
        const ProductsCompanion resolved = resolveTaxonomyIds(db, record, vendorId, stored ? &*stored : nullptr);
        if (stored) {
            sql::update(db, resolved, kProductKey, {vendorId, productId});
            return stored->id;
        }
        return sql::insert(db, resolved);
    });
}

qint64 ProductDao::upsertProductOver(const ProductRow* stored, const ProductsCompanion& record) {
    if (!record.productId.present() || !record.vendorId.present()) return sql::insert(conn(), record);
    Database& db = conn();
    const ProductsCompanion resolved = resolveTaxonomyIds(db, record, record.vendorId.value(), stored);
    if (!stored) return sql::insert(db, resolved);
    sql::updateChangedByRowId(db, resolved, *stored, stored->id);
    return stored->id;
}

void ProductDao::upsertProducts(const std::vector<ProductsCompanion>& records) {
    writeAll(records, [this](const ProductsCompanion& record) { upsertProduct(record); });
}

void ProductDao::updateProductById(const QString& productId, const ProductsCompanion& record) {
    qDebug().noquote() << QStringLiteral("ProductDao: [LOCAL DB] Updating product ") + productId;
    Database& db = conn();
    const auto stored =
        sql::selectSingle<ProductRow>(db, QStringLiteral("WHERE \"product_id\" = ? LIMIT 1"), {productId});
    const QString vendorId = record.vendorId.present() ? record.vendorId.value()
                             : stored                  ? stored->vendorId
                                                       : QString();
    ProductsCompanion change = record;
    if (!vendorId.isEmpty()) {
        const bool sameVendor = stored && stored->vendorId == vendorId;
        change = resolveTaxonomyIds(db, record, vendorId, sameVendor ? &*stored : nullptr);
    }
    // A record that names its vendor changes only that vendor's product.
    if (record.vendorId.present())
        sql::update(db, change, QStringLiteral("\"product_id\" = ? AND \"vendor_id\" = ?"),
                    {productId, record.vendorId.value()});
    else
        sql::update(db, change, QStringLiteral("\"product_id\" = ?"), {productId});
}

qint64 ProductDao::upsertBatch(const ProductBatchesCompanion& record) {
    if (!record.batchId.present() || !record.vendorId.present()) return sql::insert(conn(), record);
    const QString& vendorId = record.vendorId.value();
    qDebug().noquote() << QStringLiteral("ProductDao: [LOCAL DB] Upserting batch ") + record.batchId.value() +
                              QStringLiteral(" (Vendor: ") + vendorId + u')';
    Database& db = conn();
    return db.transaction([&]() -> qint64 {
        const qint64 id = writeBatch(db, record);
        if (record.productId.present()) recomputeTotalStock(db, vendorId, record.productId.value());
        return id;
    });
}

void ProductDao::upsertBatches(const std::vector<ProductBatchesCompanion>& records) {
    Database& db = conn();
    db.transaction([&] {
        // Each touched product once, in order of first appearance, under the vendor its batch named.
        std::vector<std::pair<QString, QString>> touched;
        for (const ProductBatchesCompanion& record : records) {
            if (!record.batchId.present() || !record.vendorId.present()) continue;
            writeBatch(db, record);
            if (!record.productId.present()) continue;
            std::pair<QString, QString> product{record.vendorId.value(), record.productId.value()};
            if (std::find(touched.begin(), touched.end(), product) == touched.end())
                touched.push_back(std::move(product));
        }
        for (const auto& [vendorId, productId] : touched) recomputeTotalStock(db, vendorId, productId);
    });
}

void ProductDao::updateProductTotalStock(const QString& vendorId, const QString& productId) {
    recomputeTotalStock(conn(), vendorId, productId);
}

qint64 ProductDao::upsertBatchWithoutTotal(const ProductBatchesCompanion& record) {
    if (!record.batchId.present() || !record.vendorId.present()) return sql::insert(conn(), record);
    return writeBatch(conn(), record);
}

qint64 ProductDao::updateBatchByRowId(qint64 rowId, const ProductBatchesCompanion& record) {
    return sql::update(conn(), record, QStringLiteral("\"id\" = ?"), {rowId});
}

qint64 ProductDao::writeBatchOver(const ProductBatchRow* stored, const ProductBatchesCompanion& record) {
    if (!stored) return sql::insert(conn(), record);
    sql::updateChangedByRowId(conn(), record, *stored, stored->id);
    return stored->id;
}

void ProductDao::updateProductTotalStocks(const QString& vendorId, const QStringList& productIds) {
    const std::vector<SqlValue> ids = sql::distinctValues(sql::textValues(productIds));
    if (ids.empty()) return;
    Database& db = conn();
    db.transaction([&] {
        for (std::size_t from = 0; from < ids.size(); from += 500) {
            const std::size_t to = std::min(ids.size(), from + 500);
            SqlParams params{vendorId};
            params.insert(params.end(), ids.begin() + std::ptrdiff_t(from), ids.begin() + std::ptrdiff_t(to));
            // The live stock of each product that has any, in one grouped query.
            QHash<QString, qint64> totals;
            for (const ResultRow& row :
                 db.query(QStringLiteral("SELECT \"product_id\", SUM(\"quantity_available\") FROM \"product_batches\" "
                                         "WHERE \"vendor_id\" = ? AND \"status\" = 'active' AND \"is_deleted\" = 0 "
                                         "AND \"product_id\" IN (") +
                              sql::placeholders(to - from) + QStringLiteral(") GROUP BY \"product_id\""),
                          params))
                totals.insert(row.at(0).toText(), row.at(1).isNull() ? 0 : row.at(1).integer());
            for (std::size_t i = from; i < to; ++i) {
                const QString productId = ids[i].text();
                const qint64 total = totals.value(productId, 0);
                // Only a total that differs is written (by its unique key).
                db.execute(QStringLiteral("UPDATE \"products\" SET \"total_stock\" = ? WHERE \"vendor_id\" = ? AND "
                                          "\"product_id\" = ? AND \"total_stock\" <> ?"),
                           {total, vendorId, productId, total}, ProductRow::schema().sqlName, ChangeKind::Update);
            }
        }
    });
}

qint64 ProductDao::setBatchAvailable(const QString& vendorId, const QString& batchId, qint64 quantity) {
    ProductBatchesCompanion change;
    change.quantityAvailable = quantity;
    change.isSynced = false;
    return sql::update(conn(), change, kBatchKey, {vendorId, batchId});
}

qint64 ProductDao::setBatchReserved(const QString& vendorId, const QString& batchId) {
    ProductBatchesCompanion change;
    change.quantityReserved = qint64(0);
    change.isSynced = false;
    return sql::update(conn(), change, kBatchKey, {vendorId, batchId});
}
