// The statements a new shop file is made with. The benchmarks keep their generated shops under a
// digest of them, and a file made by one build is opened by the next: moving where a table, index
// or trigger is declared must leave every text as it was.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include "database/app_database.h"
#include "database/daos/background_fill.h"
#include "database/derived_stores.h"
#include "database/schema_migration.h"
#include "database/tables/derived_tables.h"
#include "database/tables/journal_totals_table.h"
#include "support/fixtures.h"

namespace {

// Ordered and joined as the benchmarks' shop cache keys its folders.
QStringList statementsOf(Database& db) {
    QStringList out;
    for (const ResultRow& row :
         db.query(QStringLiteral("SELECT type || ' ' || name || ' ON ' || tbl_name || ': ' || sql FROM sqlite_master "
                                 "WHERE sql IS NOT NULL ORDER BY type, name")))
        out << row.at(0).toText();
    return out;
}

QString digestOf(const QStringList& statements) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& statement : statements) {
        hash.addData(statement.toUtf8());
        hash.addData(QByteArrayView("\n"));
    }
    return QString::fromLatin1(hash.result().toHex());
}

struct Shop {
    QTemporaryDir folder;
    AppDatabase app{QStringLiteral("VEND-1"), folder.path(), [](const QString&) { return kTestPassphrase; }};
    Database& db() { return app.connection(); }
};

QStringList namesOf(Database& db, const char* type) {
    QStringList out;
    for (const ResultRow& row : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? ORDER BY name"),
                                         {QString::fromLatin1(type)}))
        out << row.at(0).toText();
    return out;
}

TEST(SchemaStatementsTest, ANewFileIsMadeWithTheSameStatementsAsBefore) {
    Shop shop;
    const QStringList statements = statementsOf(shop.db());
    // A change here moves every cached benchmark shop (its folder is named by the first twelve
    // digits) and makes files unlike the ones the shops hold: change the schema on purpose only,
    // with an upgrade step, and then this digest.
    EXPECT_EQ(digestOf(statements).toStdString(), "cd597ccf09dba3104dc71469a9ec58148062f076afcfce966290976904f462f3")
        << "the statements now:\n"
        << statements.join(u'\n').toStdString();
}

TEST(SchemaStatementsTest, EveryTableOfANewFileIsDeclaredAndMadeAsDeclared) {
    Shop shop;
    QStringList declared;
    for (const TableSchema* t : AppDatabase::allTables()) declared << t->sqlName;
    declared << JournalRunningTotalRow::schema().sqlName;
    for (const DerivedTable& t : derived_tables::all()) {
        declared << t.name;
        // The engine keeps the text after its "IF NOT EXISTS", without the closing semicolon.
        QString made = t.createStatement().trimmed();
        made.replace(QStringLiteral(" IF NOT EXISTS"), QString());
        made.chop(1);
        EXPECT_EQ(
            shop.db().queryScalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {t.name}).toText(),
            made)
            << t.name.toStdString();
    }
    const QStringList virtualTables{QStringLiteral("financial_search_text")};
    for (const QString& table : namesOf(shop.db(), "table")) {
        // The engine's own, and the full-text table's shadow tables.
        if (table.startsWith(QLatin1String("sqlite_")) || table.startsWith(QLatin1String("financial_search_text_")))
            continue;
        EXPECT_TRUE(declared.contains(table)) << table.toStdString() << " is made by no declaration";
    }
}

TEST(SchemaStatementsTest, EachDerivedStoreIsWholeInANewFileAndNoPartIsTwoStores) {
    Shop shop;
    const QStringList tables = namesOf(shop.db(), "table");
    const QStringList triggers = namesOf(shop.db(), "trigger");
    QStringList claimed;
    for (const DerivedStore& store : derived_stores::all()) {
        SCOPED_TRACE(store.name.toStdString());
        EXPECT_FALSE(store.tables.isEmpty());
        EXPECT_FALSE(store.triggers().isEmpty());
        for (const QString& t : store.tables) EXPECT_TRUE(tables.contains(t)) << t.toStdString();
        for (const QString& t : store.triggers()) EXPECT_TRUE(triggers.contains(t)) << t.toStdString();
        for (const QString& part : store.tables + store.triggers()) {
            EXPECT_FALSE(claimed.contains(part)) << part.toStdString();
            claimed << part;
        }
        EXPECT_TRUE(store.make || store.fills) << "nothing makes it";
    }
    // Every derived table is one store's, but the background fill's own record of its progress.
    for (const DerivedTable& t : derived_tables::all()) {
        if (t.name != QLatin1String("store_fill_progress")) {
            EXPECT_TRUE(claimed.contains(t.name)) << t.name.toStdString();
        }
    }
    EXPECT_THROW(derived_tables::named(QStringLiteral("kept_nothing")), AppException);
}

TEST(SchemaStatementsTest, AFileWhoseStoresWereSetAsideOrLostIsMadeAgainAsANewOne) {
    Shop fresh;
    const QStringList made = statementsOf(fresh.db());
    // A restore into an empty file: the triggers set aside while it writes, made again at its end.
    {
        Shop restored;
        derived_stores::dropSetAsideTriggers(restored.db());
        SchemaMigration::dropScreenIndexes(restored.db());
        EXPECT_NE(statementsOf(restored.db()), made);
        SchemaMigration::createIndexes(restored.db());
        background_fill::fillAll(restored.db());
        EXPECT_EQ(statementsOf(restored.db()), made);
    }
    // A file from before the stores: every store's tables and triggers gone, made by the next opening.
    {
        Shop earlier;
        earlier.db().transaction([&] {
            for (const DerivedStore& store : derived_stores::all()) {
                for (const QString& t : store.triggers())
                    earlier.db().executeScript(QStringLiteral("DROP TRIGGER \"") + t + QStringLiteral("\";"));
                for (const QString& t : store.tables)
                    earlier.db().executeScript(QStringLiteral("DROP TABLE \"") + t + QStringLiteral("\";"));
            }
            earlier.db().executeScript(QStringLiteral("DROP TABLE \"store_fill_progress\";"));
        });
        EXPECT_NE(statementsOf(earlier.db()), made);
        earlier.app.close();
        EXPECT_EQ(statementsOf(earlier.db()), made);
    }
}

} // namespace
