#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "database/daos/background_fill.h"

class Database;
struct TableSchema;

// Creates a new vendor database at the current version, or brings an older one up to it. Every
// step checks before it changes, so a step interrupted half-way is simply run again next time.
class SchemaMigration {
public:
    // Reads the stored version and creates, upgrades or leaves the schema; stores the version last.
    // A file newer than this application is refused (never stamped down).
    static void run(Database& db, const QString& vendorId);

    // The secondary indexes every table declares and the catalogue search's store, made when missing,
    // in one transaction. Run at each opening after the schema steps; the stored version does not
    // change. With `deferLarge` (the opening), an index of screenIndexes() the file lacks over a
    // table of more than a few thousand rows is left for createDeferredIndex after the first
    // screen: the screens read without it meanwhile, as they do in a restore.
    static void createIndexes(Database& db, bool deferLarge = false);
    // One of the screens' indexes the file lacks made, by a statement of its own that gives way
    // (Database::executeGivingWay) to `stop` and, with `givesWay`, to any other use of the
    // connection: the background's step after the first screen. `worked` false when none is
    // missing; `gaveWay` when it was cut short, nothing of it left, to be built again later.
    static background_fill::StepDone createDeferredIndex(Database& db, const std::function<bool()>& stop = {},
                                                         bool givesWay = true);
    // One short step of the screens' index the file lacks (or is building) built a range of rows at
    // a time (index_steps), its size from `pace`: what the background runs after the first screen.
    // `worked` false when none is missing, or when the next one is of a shape the steps cannot
    // build (createDeferredIndex builds that one).
    static background_fill::StepDone deferredIndexStep(Database& db, background_fill::Pace& pace);
    // The name of the screens' index the background builds next (the one under way first), empty
    // when none is missing.
    static QString nextDeferredIndex(Database& db);

    // The indexes only the screens, the reports and the counter's own look-ups read by (dates,
    // people, the figures' expressions, the document numbers): no merge or reconciliation statement names
    // their columns, and none is forced on a statement (INDEXED BY). A restore into an empty file
    // drops them first and makes them once at its end; any opening makes them again when missing.
    static const QStringList& screenIndexes();
    // Drops every index of screenIndexes() in one transaction.
    static void dropScreenIndexes(Database& db);

    static void createAll(Database& db);
    static void upgrade(Database& db, int from);

    static bool tableExists(Database& db, const QString& table);
    static bool columnExists(Database& db, const QString& table, const QString& column);
    // Adds the column, as its table declares it, when the table lacks it.
    static void addColumnSafe(Database& db, const TableSchema& table, const QString& column);
};
