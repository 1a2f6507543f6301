#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "services/common/books_session.h"

class AppDatabase;
class Database;

// A shop's three years, written straight into a keyed shop file for the benchmarks (and, at a tiny
// size, for the test that checks the generated books): products with two batches each, customers,
// suppliers, bills of three lines (a fifth on credit, the rest paid in cash or by UPI, spread over 36
// months and four users), goods receipts, sales returns, expenses, staff with their attendance and
// monthly payroll, and every journal, stock ledger and money ledger row those imply. The file is made
// by the application's own schema creation, so it is a shop file of the current schema version; the
// rows go in through raw prepared statements, one transaction per large chunk.
namespace large_shop {

// What one shop holds. `of(f)` scales everything by f over the whole 36 months (a test's tiny shop);
// large() is the shop at its third year, small() the same shop at a tenth of that history: the same
// catalogue and daily trade over the last 108 days, so a tenth of its documents. What a screen
// shows of one day or one month then costs the same in both, and only what reads the whole history
// can grow from the small to the large.
struct Size {
    double factor = 1.0;   // of the large shop's documents
    double history = 1.0;  // of its 36 months, ending at now()
    int products = 300000; // two batches each
    int customers = 10000;
    int suppliers = 500;
    int bills = 1000000;
    int receipts = 30000;
    int returns = 20000;
    int expenses = 5000;
    int staff = 50;
    static constexpr int kMonths = 36;

    static Size of(double factor);
    static Size large();
    static Size small();
    // "large", "small", or "f<factor>".
    QString label() const;
    // The first day of the history.
    QDate firstDay() const;
};

// Raised whenever what the generator writes changes, so cached shops of the old shape are rebuilt.
constexpr int kFormat = 1;

const QString& vendorId();
const QString& passphrase();
// The last moment of the generated history (a weekday evening in the middle of its last month);
// benchmarks use it as their clock.
QDateTime now();
// The first day of the large shop's history, 36 months before the end of now()'s month.
QDate firstDay();
// The cash account, which carries the most journal lines.
QString cashAccountId();
// The bank account, where UPI payments land.
QString bankAccountId();
// A user of the shop who made bills (one of four).
QString userId(int index);

// A books session over the shop's handle as one of its administrators, on the clock given (the end of
// the history unless told otherwise), synced to no one.
BooksSession sessionOver(AppDatabase& app, QDateTime (*clock)() = &now);

struct Built {
    QString folder;   // holds the shop file (AppDatabase::fileNameFor(vendorId()))
    QString filePath; // the shop file itself
    Size size;
    double seconds = 0; // the time the generator took; 0 when a cached file was used
    qint64 bytes = 0;   // the file's size
};

// Writes a new shop of `size` into `folder` (created when missing; it must hold no shop yet).
// Throws std::runtime_error with the engine's message when a write fails.
Built generate(const QString& folder, const Size& size);

// The benchmarks' cache folder: ${XDG_CACHE_HOME:-~/.cache}/quarno-bench.
QString cacheRoot();
// The prefix of every cached file made by this generator's format and the current schema version.
QString prefixOfFormat();
// The first characters of the SHA-256 of a new file's schema statements (its tables, indexes and
// triggers), made once per process: part of the cache's name, so a shop cached before the schema
// changed is never read as one of today's.
QString schemaDigest();
// Every statement of the file's schema, one per table, index and trigger, in one order.
QStringList schemaStatements(Database& db);

// The shop of `size` in the benchmarks' cache folder (${XDG_CACHE_HOME:-~/.cache}/quarno-bench),
// built there when missing or when made by another format or schema version (whose folders are
// removed). Benchmarks read it in place and never write to it; one that writes copies it first.
Built cached(const Size& size);

} // namespace large_shop
