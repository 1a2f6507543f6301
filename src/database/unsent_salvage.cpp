// A damaged file is read row by row where a page fails, so that one bad page loses its own rows only.
#include "database/unsent_salvage.h"

#include <QDebug>
#include <QHash>
#include <QSet>
#include <limits>
#include <optional>

#include "database/app_database.h"
#include "database/core/database.h"
#include "database/core/table.h"

namespace {

// The lines the change set sends with their documents, by the column naming the document; they
// carry no upload mark of their own.
struct LineTable {
    const char* table;
    const char* documents;
    const char* documentColumn;
};
constexpr LineTable kLineTables[] = {
    {"invoice_line_items", "invoices", "invoice_id"},
    {"sales_return_line_items", "sales_returns", "return_id"},
    {"purchase_return_line_items", "purchase_returns", "return_id"},
    {"challan_items", "procurement_challans", "challan_id"},
    {"journal_entry_lines", "journal_entries", "entry_id"},
};
constexpr int kInChunk = 500;
constexpr int kPageRows = 256;

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

qint64 whole(const SqlValue& v) {
    switch (v.type()) {
    case SqlValue::Type::Integer:
        return v.integer();
    case SqlValue::Type::Real:
        return qint64(v.real());
    case SqlValue::Type::Text:
        return v.text().toLongLong();
    default:
        return 0;
    }
}

QStringList columnsOf(Database& db, const QString& table) {
    QStringList names;
    for (const ResultRow& r : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table))))
        if (const SqlValue* name = r.find(QStringLiteral("name"))) names << name->toText();
    return names;
}

// Reads one table of the damaged file in the order of its row ids, a page of rows at a time, one
// row at a time where a page fails, and past a part that fails from the first row id that reads
// again. Gives the rows visited and the rows it could not read.
class TableReading {
public:
    TableReading(Database& from, const QString& table, const QStringList& columns)
        : m_from(from), m_table(table),
          m_select(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid > ? ORDER BY rowid LIMIT ")
                       .arg(columns.join(QStringLiteral(", ")), quoted(table))) {}

    // Calls `take` with each page of rows read (the row id first, then the columns).
    void run(const std::function<void(const std::vector<ResultRow>&)>& take) {
        qint64 last = std::numeric_limits<qint64>::min();
        bool failed = false;
        qint64 skipped = 0;
        for (;;) {
            std::vector<ResultRow> rows;
            try {
                rows = fetch(last, kPageRows);
            } catch (const std::exception&) {
                failed = true;
                try {
                    rows = fetch(last, 1);
                } catch (const std::exception&) {
                    const std::optional<qint64> resume = firstReadableAfter(last);
                    if (!resume) break;
                    std::vector<ResultRow> next;
                    try {
                        next = fetch(*resume, 1);
                    } catch (const std::exception&) {
                        break;
                    }
                    if (next.empty()) break;
                    skipped += whole(next.front().at(0)) - (last == std::numeric_limits<qint64>::min() ? 0 : last) - 1;
                    last = *resume;
                    continue;
                }
            }
            if (rows.empty()) break;
            m_visited += qint64(rows.size());
            last = whole(rows.back().at(0));
            take(rows);
        }
        if (!failed) return;
        try {
            // The table's smallest index may still count what its own pages no longer give.
            const qint64 total =
                m_from.queryScalar(QStringLiteral("SELECT count(*) FROM %1").arg(quoted(m_table))).integer();
            m_unreadable = std::max<qint64>(1, total - m_visited);
        } catch (const std::exception&) {
            m_unreadable = std::max<qint64>(1, skipped);
        }
    }

    qint64 unreadable() const { return m_unreadable; }

private:
    std::vector<ResultRow> fetch(qint64 after, int limit) {
        return m_from.query(m_select + QString::number(limit), {after});
    }

    // The smallest row id past `failing` from which the table reads again; none when nothing
    // past it reads.
    std::optional<qint64> firstReadableAfter(qint64 failing) {
        const auto reads = [&](qint64 after) {
            try {
                fetch(after, 1);
                return true;
            } catch (const std::exception&) {
                return false;
            }
        };
        qint64 low = failing;
        qint64 high = failing;
        for (qint64 step = 1;; step *= 2) {
            if (step > (qint64(1) << 62) || low > std::numeric_limits<qint64>::max() - step) return std::nullopt;
            high = low + step;
            if (reads(high)) break;
            low = high;
        }
        while (high - low > 1) {
            const qint64 middle = low + (high - low) / 2;
            (reads(middle) ? high : low) = middle;
        }
        return high;
    }

    Database& m_from;
    QString m_table;
    QString m_select;
    qint64 m_visited = 0;
    qint64 m_unreadable = 0;
};

// Copies what the damaged file holds unsent into the scratch file; gives the rows not read.
class Salvage {
public:
    Salvage(Database& from, Database& into) : m_from(from), m_into(into) {}

    qint64 copyUnsent() {
        for (const TableSchema* table : AppDatabase::allTables())
            if (table->column(QStringLiteral("is_synced")) && !isLineTable(table->sqlName)) copyTable(*table);
        for (const LineTable& lines : kLineTables) copyLines(lines);
        return m_unreadable;
    }

private:
    // Lines go with their documents, whatever their own marks say.
    static bool isLineTable(const QString& table) {
        for (const LineTable& lines : kLineTables)
            if (table == QLatin1String(lines.table)) return true;
        return false;
    }

    // The columns both files hold (an older file may lack the newest ones).
    QStringList sharedColumns(const TableSchema& table) {
        QStringList shared;
        const QStringList present = columnsOf(m_from, table.sqlName);
        for (const ColumnInfo& c : table.columns)
            if (present.contains(c.sqlName)) shared << c.sqlName;
        return shared;
    }

    void insert(const QString& table, const QStringList& columns, const std::vector<ResultRow>& rows, int skip) {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
        QStringList names;
        for (const QString& c : columns) names << quoted(c);
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(quoted(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        m_into.transaction([&] {
            for (const ResultRow& row : rows) {
                SqlParams values;
                for (int i = skip; i < row.size(); ++i) values.push_back(row.at(i));
                m_into.execute(sql, values);
            }
        });
    }

    void copyTable(const TableSchema& table) {
        QStringList columns;
        try {
            columns = sharedColumns(table);
        } catch (const std::exception&) {
            ++m_unreadable; // the table's description itself does not read
            return;
        }
        const int synced = int(columns.indexOf(QStringLiteral("is_synced"))) + 1;
        if (synced == 0) return;
        const LineTable* documentOf = nullptr;
        for (const LineTable& lines : kLineTables)
            if (table.sqlName == QLatin1String(lines.documents)) documentOf = &lines;
        const int key = documentOf ? int(columns.indexOf(QString::fromLatin1(documentOf->documentColumn))) + 1 : 0;
        TableReading reading(m_from, table.sqlName, columns);
        reading.run([&](const std::vector<ResultRow>& rows) {
            std::vector<ResultRow> unsent;
            for (const ResultRow& row : rows)
                if (whole(row.at(synced)) == 0) unsent.push_back(row);
            if (unsent.empty()) return;
            insert(table.sqlName, columns, unsent, 1);
            if (key > 0)
                for (const ResultRow& row : unsent) m_documents[table.sqlName] << row.at(key).toText();
        });
        m_unreadable += reading.unreadable();
    }

    // The lines of the documents copied; a document whose lines do not read stays behind whole.
    void copyLines(const LineTable& lines) {
        const QString table = QString::fromLatin1(lines.table);
        const QStringList documents(m_documents.value(QString::fromLatin1(lines.documents)).values());
        if (documents.isEmpty()) return;
        const TableSchema* schema = nullptr;
        for (const TableSchema* t : AppDatabase::allTables())
            if (t->sqlName == table) schema = t;
        if (!schema) return;
        const QStringList columns = sharedColumns(*schema);
        const QString column = QString::fromLatin1(lines.documentColumn);
        const auto linesOf = [&](const QStringList& ids) {
            QStringList marks;
            SqlParams values;
            for (const QString& id : ids) {
                marks << QStringLiteral("?");
                values.emplace_back(id);
            }
            QStringList names;
            for (const QString& c : columns) names << quoted(c);
            return m_from.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4)")
                                    .arg(names.join(QStringLiteral(", ")), quoted(table), quoted(column),
                                         marks.join(QStringLiteral(", "))),
                                values);
        };
        for (qsizetype start = 0; start < documents.size(); start += kInChunk) {
            const QStringList chunk = documents.mid(start, kInChunk);
            try {
                insert(table, columns, linesOf(chunk), 0);
                continue;
            } catch (const std::exception& e) {
                qDebug().noquote() << "UnsentRows: the lines of " + table + " read one document at a time: " +
                                          QString::fromUtf8(e.what());
            }
            for (const QString& id : chunk) {
                try {
                    insert(table, columns, linesOf({id}), 0);
                } catch (const std::exception&) {
                    m_into.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                       .arg(quoted(QString::fromLatin1(lines.documents)), quoted(column)),
                                   {id});
                    ++m_unreadable;
                }
            }
        }
    }

    Database& m_from;
    Database& m_into;
    qint64 m_unreadable = 0;
    QHash<QString, QSet<QString>> m_documents;
};

} // namespace

namespace unsent_salvage {

qint64 copyUnsent(Database& from, Database& into) { return Salvage(from, into).copyUnsent(); }

} // namespace unsent_salvage
