// The restore of a shop's whole history at sign-in on a new counter: the change set of every record
// the shop ever wrote (as the counters uploaded it, and so as the cloud's restore hands it back),
// merged from the cloud into an empty shop file as the sign-in's restore merges it — against raw
// prepared INSERTs of the same rows (every row the merge left in the file, with its final values,
// each table in one transaction, a statement prepared once per table) into another empty file, in
// the same run: as the restore does, the derived stores' triggers are dropped first and the stores
// made and summed once after, and the indexes only the screens read by are dropped first and made
// once after; the schema's other triggers fire on both sides. Also printed apart:
// the parse of the answer's bytes.
//
// The shop is generated for the run over the whole 36 months at a fraction of the large shop's
// size (--factor, by default 0.01: 10,000 bills, 3,000 products, some 60,000 records): the small
// shop's history alone is some two million records, gigabytes of change set, far too long and too
// large for a benchmark run. The merge and the raw writes run in turns, --runs rounds (by default
// five), each into a fresh empty file, and the ratio is the median of the rounds' own ratios; the
// record-by-record merge runs three times (or --runs), for a median.
// Prints both times and their ratio (goal: at most 1.5), the same history merged record by record as
// into a file with history, and each projected to the large shop's size.
//
// The generated answer is kept in the benchmarks' cache folder, as the generated shops are: made once
// per generator's format, schema version and size, and read from there by every later run.
// --fresh-answer generates it again (and keeps the new one); --as-generated merges it without the
// walk-in customer's id given to its walk-in bills' money transactions.
//
//   bench_restore [--factor=F] [--runs=N] [--as-generated] [--fresh-answer] [google benchmark flags]

#include <openssl/crypto.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <signal.h>
#include <sqlite3.h>
#include <variant>

#include "bench_support.h"
#include "merge_target.h"
#include "raw_rows.h"
#include "database/app_database.h"
#include "database/core/database.h"
#include "database/daos/background_fill.h"
#include "database/derived_stores.h"
#include "database/schema_migration.h"
#include "models/enums.h"
#include "models/party.h"
#include "services/merge/change_application.h"
#include "services/change_sets/change_set_builder.h"
#include "utils/local_time_zone.h"

namespace {

double g_factor = 0.01;
bool g_asGenerated = false;
int g_walkInFixed = 0;
int g_runs = 5;
int g_byRecordRuns = 3;
bool g_freshAnswer = false;

std::shared_ptr<AppDatabase> handleOf(AppDatabase& db) {
    return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &db);
}

std::unique_ptr<AppDatabase> openIn(const QString& folder) {
    auto db = std::make_unique<AppDatabase>(
        large_shop::vendorId(), folder, [](const QString&) { return large_shop::passphrase(); },
        [] { return large_shop::now(); });
    db->connection(); // the schema made, as on a counter that has just signed in
    return db;
}

// A new counter of the shop over an empty file in `folder`, an administrator signed in.
struct NewCounter {
    explicit NewCounter(const QString& folder, bool whole = true)
        : app(openIn(folder)),
          target(*app, folder, {large_shop::vendorId(), large_shop::userId(0), QStringLiteral("N2W"), &large_shop::now},
                 whole) {}
    void apply(const QJsonObject& changes) {
        target.timed([&](ChangeApplication& merge) { merge.applyChanges(changes, true, true); });
    }
    std::unique_ptr<AppDatabase> app;
    MergeTarget target;
};

std::map<QString, qint64> g_spent; // of the last restore applied whole

// ---- the rows the merge left, read back plainly ----


// The shop files of this benchmark, opened with their key.
struct Raw : raw_rows::Raw {
    explicit Raw(const QString& path) : raw_rows::Raw(path, large_shop::passphrase()) {}
};

using raw_rows::Table;

// The tables the schema's triggers write: the raw side leaves them to the same triggers.
QSet<QString> triggerWritten(const Raw& raw) {
    QSet<QString> out;
    static const QRegularExpression target(
        QStringLiteral("(?:INSERT(?:\\s+OR\\s+\\w+)?\\s+INTO|REPLACE\\s+INTO|UPDATE(?:\\s+OR\\s+\\w+)?|DELETE\\s+FROM)"
                       "\\s+\"?(\\w+)\"?"),
        QRegularExpression::CaseInsensitiveOption);
    sqlite3_stmt* st = raw.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger'"));
    if (!st) return out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        // The trigger's own head ("... ON products") is no write; its body is.
        const qsizetype body = sql.indexOf(QLatin1String("BEGIN"), 0, Qt::CaseInsensitive);
        auto it = target.globalMatch(sql.mid(body < 0 ? 0 : body));
        while (it.hasNext()) out.insert(it.next().captured(1));
    }
    sqlite3_finalize(st);
    return out;
}

// The rows of `merged` that the empty file `empty` does not hold as they are, per table of the
// application's schema that no trigger writes.
std::vector<Table> mergedRows(const QString& empty, const QString& merged, QStringList* leftToTriggers) {
    const Raw before(empty), after(merged);
    const QSet<QString> byTriggers = triggerWritten(after);
    *leftToTriggers = QStringList(byTriggers.begin(), byTriggers.end());
    leftToTriggers->sort();
    return raw_rows::rowsNotIn(before, after, byTriggers);
}

// The generated shop's bills without a customer carry an empty customer id, where the application
// writes the walk-in customer's: the books defer every money transaction of such a party as "not
// here yet" (and the restore's retry runs each again in a transaction of its own), which a real
// shop's history does not hold. Their transactions are given the walk-in id, as the counter wrote them.
QByteArray withWalkInCustomer(const QByteArray& json) {
    QJsonObject set = QJsonDocument::fromJson(json).object();
    QJsonArray transactions = set.value(QStringLiteral("transactions")).toArray();
    for (qsizetype i = 0; i < transactions.size(); ++i) {
        QJsonObject t = transactions.at(i).toObject();
        const QJsonValue type = t.value(QStringLiteral("entityType"));
        const bool customer = type.isString() ? type.toString() == QLatin1String("customer")
                                              : type.toInt(-1) == int(EntityType::customer);
        if (!customer || !t.value(QStringLiteral("entityId")).toString().isEmpty()) continue;
        t.insert(QStringLiteral("entityId"), Customer::kWalkInId);
        transactions[i] = t;
        ++g_walkInFixed;
    }
    set.insert(QStringLiteral("transactions"), transactions);
    return QJsonDocument(set).toJson(QJsonDocument::Compact);
}

// ---- the run ----

struct Run {
    QString root = benchTemporaryRoot() + QStringLiteral("/restore");
    large_shop::Built source;
    QByteArray answer; // the change set's bytes, as the restore's answer carries them
    int records = 0;
    double generated = 0; // the seconds the shop and its answer took to generate (when they were)
    bool fromCache = false;
    QString emptyFolder = root + QStringLiteral("/empty");
    std::vector<Table> rows;
    QStringList leftToTriggers;
    QString firstMerged; // the file of the first timed merge, whose rows the raw writes write
    int folders = 0;

    QString fileIn(const QString& folder) const {
        return QDir(folder).filePath(AppDatabase::fileNameFor(large_shop::vendorId()));
    }
    // An empty shop file of the current schema in a new folder of its own.
    QString freshFolder() {
        const QString folder = root + QStringLiteral("/counter-%1").arg(++folders);
        QDir().mkpath(folder);
        QFile::copy(fileIn(emptyFolder), fileIn(folder));
        QFile::copy(fileIn(emptyFolder) + QStringLiteral(".created"), fileIn(folder) + QStringLiteral(".created"));
        return folder;
    }
};

// The answer's cache: its bytes as generated and a line of what they hold, keyed by the generator's
// format, the schema version, what the answer format adds and the size, so that an answer of another
// shape is never read. Generating the answer takes minutes; the measured part reads the same bytes
// either way.
constexpr int kAnswerFormat = 1;

QString answerCachePath() {
    return large_shop::cacheRoot() + QStringLiteral("/restore-answer-a%1-").arg(kAnswerFormat) +
           large_shop::prefixOfFormat() + large_shop::Size::of(g_factor).label();
}

struct Answer {
    QByteArray json;
    int records = 0;
    double seconds = 0;
    std::vector<ChangeSet::Category> categories;
};

std::optional<Answer> cachedAnswer() {
    QFile meta(answerCachePath() + QStringLiteral(".meta")), bytes(answerCachePath() + QStringLiteral(".json"));
    if (!meta.open(QIODevice::ReadOnly) || !bytes.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonObject m = QJsonDocument::fromJson(meta.readAll()).object();
    Answer a;
    a.json = bytes.readAll();
    if (a.json.size() != m.value(QStringLiteral("bytes")).toInteger(-1)) return std::nullopt;
    a.records = m.value(QStringLiteral("records")).toInt();
    a.seconds = m.value(QStringLiteral("seconds")).toDouble();
    for (const QJsonValue& c : m.value(QStringLiteral("categories")).toArray())
        a.categories.push_back({c.toArray().at(0).toString(), c.toArray().at(1).toInt()});
    return a;
}

void keepAnswer(const Answer& a) {
    const QString root = large_shop::cacheRoot();
    QDir().mkpath(root);
    // Answers of another format or schema are of no further use, nor the half-written files of programs
    // that are gone; answers of other sizes are kept, as the shops of both sizes are, and so are the
    // bytes another program is writing.
    const QString format = QStringLiteral("restore-answer-a%1-").arg(kAnswerFormat) + large_shop::prefixOfFormat();
    for (const QString& name : QDir(root).entryList({QStringLiteral("restore-answer-*")}, QDir::Files)) {
        const qsizetype mark = name.indexOf(QLatin1String(".writing-"));
        const bool stale =
            mark >= 0 ? ::kill(pid_t(name.mid(mark + 9).toLongLong()), 0) != 0 : !name.startsWith(format);
        if (stale) QFile::remove(root + u'/' + name);
    }
    QJsonArray categories;
    for (const ChangeSet::Category& c : a.categories) categories.append(QJsonArray{c.key, c.records});
    const QJsonObject m{{QStringLiteral("bytes"), qint64(a.json.size())},
                        {QStringLiteral("records"), a.records},
                        {QStringLiteral("seconds"), a.seconds},
                        {QStringLiteral("categories"), categories}};
    // Each file is written under a name of this program's and then moved into place, the bytes first
    // and the line last: a run stopped midway, or another reading meanwhile, sees no answer that looks
    // whole but is not.
    const auto put = [](const QString& path, const QByteArray& data) {
        const QString writing = path + QStringLiteral(".writing-%1").arg(QCoreApplication::applicationPid());
        QFile file(writing);
        const bool written =
            file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size() && file.flush();
        file.close();
        QFile::remove(path);
        if (written && QFile::rename(writing, path)) return true;
        QFile::remove(writing);
        return false;
    };
    QFile::remove(answerCachePath() + QStringLiteral(".meta"));
    if (put(answerCachePath() + QStringLiteral(".json"), a.json))
        put(answerCachePath() + QStringLiteral(".meta"), QJsonDocument(m).toJson(QJsonDocument::Compact));
}

Answer generatedAnswer(Run& r) {
    const large_shop::Size size = large_shop::Size::of(g_factor);
    std::fprintf(stderr, "generating a shop of %d bills and %d products over 36 months...\n", size.bills,
                 size.products);
    QElapsedTimer timer;
    timer.start();
    r.source = large_shop::generate(r.root + QStringLiteral("/source"), size);
    Answer a;
    {
        std::unique_ptr<AppDatabase> db = openIn(r.source.folder);
        AppDatabase* app = db.get();
        ChangeSetBuilder builder([app] { return handleOf(*app); },
                                 [] { return ChangeSetSession{large_shop::vendorId(), QStringLiteral("admin")}; });
        const ChangeSet set = builder.build(QDateTime::fromMSecsSinceEpoch(0));
        a.json = set.json;
        a.records = set.recordCount();
        a.categories = set.categories;
        app->close();
    }
    QDir(r.source.folder).removeRecursively();
    a.seconds = double(timer.nsecsElapsed()) / 1e9;
    return a;
}

Run& run() {
    static Run* r = [] {
        auto* made = new Run;
        std::optional<Answer> answer = g_freshAnswer ? std::nullopt : cachedAnswer();
        if (answer) {
            std::fprintf(stderr, "the answer read from %s.json\n", qPrintable(answerCachePath()));
            made->source.size = large_shop::Size::of(g_factor);
            made->fromCache = true;
        } else {
            answer = generatedAnswer(*made);
            keepAnswer(*answer);
        }
        made->generated = answer->seconds;
        made->answer = g_asGenerated ? answer->json : withWalkInCustomer(answer->json);
        made->records = answer->records;
        std::fprintf(stderr, "the whole history: %d records, %.1f MB of change set\n", made->records,
                     double(answer->json.size()) / 1e6);
        for (const ChangeSet::Category& c : answer->categories)
            std::fprintf(stderr, "  %-28s %d\n", qPrintable(c.key), c.records);
        {
            QDir().mkpath(made->emptyFolder);
            std::unique_ptr<AppDatabase> empty = openIn(made->emptyFolder);
            empty->connection().executeScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
            empty->close();
        }
        return made;
    }();
    return *r;
}

double g_parseMs = 0;

// The restore as a new counter's sign-in runs it (each category whole), or, with `byRecord`, merged
// record by record as into a file with history.
void restore(benchmark::State& state, bool byRecord) {
    Run& r = run();
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = r.freshFolder();
        auto counter = std::make_unique<NewCounter>(folder, !byRecord);
        QElapsedTimer parse;
        parse.start();
        const QJsonObject changes = QJsonDocument::fromJson(r.answer).object();
        g_parseMs = double(parse.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
        counter->apply(changes);
        state.PauseTiming();
        if (!byRecord) g_spent = counter->target.spent;
        counter->app->close();
        counter.reset();
        if (r.firstMerged.isEmpty() && !byRecord)
            r.firstMerged = folder;
        else
            QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * r.records);
}

void BM_RestoreMerge(benchmark::State& state) { restore(state, false); }
void BM_RestoreByRecord(benchmark::State& state) { restore(state, true); }

// The rows the restore left, read back from its first merge's file.
void readMergedRows(Run& r) {
    if (!r.rows.empty() || r.firstMerged.isEmpty()) return;
    r.rows = mergedRows(r.fileIn(r.emptyFolder), r.fileIn(r.firstMerged), &r.leftToTriggers);
    qint64 total = 0;
    for (const Table& t : r.rows) total += qint64(t.rows.size());
    std::fprintf(stderr, "the merge left %lld rows in %zu tables; the schema's triggers write %s on both sides\n",
                 static_cast<long long>(total), r.rows.size(), qPrintable(r.leftToTriggers.join(QStringLiteral(", "))));
    QDir(r.firstMerged).removeRecursively();
}

// The rows written plainly into the empty file at `path`, as the restore writes them: the derived
// stores' triggers and the indexes only the screens read by dropped, each table in one transaction,
// the stores made and summed and the indexes made once after.
qint64 writeRaw(const QString& path, const std::vector<Table>& tables, bool* failed) {
    qint64 rows = 0;
    {
        const Raw raw(path);
        // The restore writes with a page cache of 64 MiB; the raw writes have the same, so the
        // ratio compares the work done and not the cache.
        if (sqlite3_exec(raw.db, "PRAGMA cache_size = -65536;", nullptr, nullptr, nullptr) != SQLITE_OK) *failed = true;
        QByteArray drop = "BEGIN;";
        for (const QString& trigger : derived_stores::setAsideTriggers())
            drop += "DROP TRIGGER IF EXISTS \"" + trigger.toUtf8() + "\";";
        for (const QString& index : SchemaMigration::screenIndexes())
            drop += "DROP INDEX IF EXISTS \"" + index.toUtf8() + "\";";
        if (sqlite3_exec(raw.db, (drop + "COMMIT;").constData(), nullptr, nullptr, nullptr) != SQLITE_OK) *failed = true;
        rows = raw_rows::writeRows(raw, tables, failed, 0);
    }
    const std::unique_ptr<Database> db = Database::open(path, large_shop::passphrase());
    SchemaMigration::createIndexes(*db);
    // The stores an opening leaves to the background, filled at once as the restore fills them.
    background_fill::fillAll(*db);
    return rows;
}

void BM_RawWrites(benchmark::State& state) {
    Run& r = run();
    readMergedRows(r);
    if (r.rows.empty()) {
        state.SkipWithError("no merge ran before");
        return;
    }
    qint64 rows = 0;
    bool failed = false;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = r.freshFolder();
        state.ResumeTiming();
        rows = writeRaw(r.fileIn(folder), r.rows, &failed);
        state.PauseTiming();
        QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
    if (failed) state.SkipWithError("a raw write failed");
    state.counters["rows"] = double(rows);
    state.SetItemsProcessed(state.iterations() * r.records);
}

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    pinLocalTimeZone();
    quietDebugMessages();
    QCoreApplication app(argc, argv);
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--factor=", 9) == 0)
            g_factor = std::clamp(std::atof(argv[i] + 9), 0.001, 0.1);
        else if (std::strcmp(argv[i], "--as-generated") == 0)
            g_asGenerated = true;
        else if (std::strcmp(argv[i], "--fresh-answer") == 0)
            g_freshAnswer = true;
        else if (std::strcmp(argv[i], "--cache-answer") == 0)
            continue; // what every run now does; still taken from the scripts that pass it
        else if (std::strncmp(argv[i], "--runs=", 7) == 0)
            g_byRecordRuns = g_runs = std::clamp(std::atoi(argv[i] + 7), 1, 9);
        else
            args.push_back(argv[i]);
    }
    try {
        run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    // The merge and the raw writes in turns, round by round, so that both sides of a round meet the
    // machine alike (its disk above all, whose flushes swing from run to run); the merge first in
    // each, and the raw side writes the rows the first round's merge left.
    const auto once = [](const std::string& name, void (*fn)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    };
    for (int round = 0; round < g_runs; ++round) {
        once("BM_RestoreMerge/r" + std::to_string(round), BM_RestoreMerge);
        once("BM_RawWrites/r" + std::to_string(round), BM_RawWrites);
    }
    benchmark::RegisterBenchmark("BM_RestoreByRecord", BM_RestoreByRecord)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(g_byRecordRuns);
    RateCollector& rates = runBenchmarks(int(args.size()), args.data());
    // Each side's median over the rounds, and the ratio judged: the median of the rounds' own ratios.
    std::vector<double> mergedRounds, rawRounds, ratios;
    for (int round = 0; round < g_runs; ++round) {
        const std::string tail = "/r" + std::to_string(round) + "/";
        const double m = rates.value("BM_RestoreMerge" + tail, "real_time");
        const double w = rates.value("BM_RawWrites" + tail, "real_time");
        if (m > 0) mergedRounds.push_back(m);
        if (w > 0) rawRounds.push_back(w);
        if (m > 0 && w > 0) ratios.push_back(m / w);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double merged = median(mergedRounds), raw = median(rawRounds), ratio = median(ratios);
    const double byRecord = rates.value("BM_RestoreByRecord", "real_time");
    const Run& r = run();
    std::printf("\nThe restore of a shop's whole history (%d bills over 36 months, %d records, %.1f MB of change set; "
                "generated in %.1f s%s) into an empty file, %zu round(s) of both in turns:\n",
                r.source.size.bills, r.records, double(r.answer.size()) / 1e6, r.generated,
                r.fromCache ? ", read from the cache" : "", ratios.size());
    std::printf("  restore (each category whole) %.0f ms, raw prepared writes of its rows %.0f ms (medians), "
                "ratio %.2f (median of the rounds' ratios; goal <= 1.50)\n",
                merged, raw, ratio);
    std::printf("  the rounds' ratios:");
    for (const double each : ratios) std::printf(" %.2f", each);
    std::printf("\n");
    std::printf("  the same merged record by record, as into a file with history: %.0f ms (ratio %.2f to raw)\n",
                byRecord, raw > 0 ? byRecord / raw : 0.0);
    // The large shop's history is this one's at 1 / factor: the restore grows with its records.
    std::printf("  projected to the large shop (x%.0f the records): restore %.1f min, raw %.1f min, record by record "
                "%.1f min\n",
                1.0 / g_factor, merged / g_factor / 60000.0, raw / g_factor / 60000.0, byRecord / g_factor / 60000.0);
    std::printf("  the answer's parse, apart: %.0f ms (last run)\n", g_parseMs);
    if (g_asGenerated)
        std::printf("  (the change set as generated: its walk-in bills' money transactions name no customer)\n");
    else
        std::printf("  (%d money transactions of walk-in bills given the walk-in customer's id, as a counter writes "
                    "them; --as-generated leaves them without)\n",
                    g_walkInFixed);
    std::printf("  the last restore applied whole, by category (ms):");
    for (const auto& [category, ns] : g_spent) std::printf(" %s %.0f;", qPrintable(category), double(ns) / 1e6);
    std::printf("\n");
    return 0;
}
