/*
 * Wires a change application to one open database and splits the time of a merge among the
 * categories of its commit groups. The reconcilers and the change application read the same
 * signed-in user, and timed() starts the clock that the group callback reads.
 */
#include "merge_target.h"

#include "database/app_database.h"

namespace {

// The empty owner gives a pointer that neither deletes db nor keeps it alive.
std::shared_ptr<AppDatabase> handleOf(AppDatabase& db) {
    return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &db);
}

} // namespace

// session() reads who while money and stock are being built, so who has to stay declared before
// them.
MergeTarget::MergeTarget(AppDatabase& db, const QString& preferencesFolder, Who signedIn, bool wholeRestores)
    : app(db), who(std::move(signedIn)), preferences(preferencesFolder), money(session()), stock(session()) {
    ChangeApplication::Dependencies d;
    d.database = [this] { return handleOf(app); };
    d.session = [this] { return ChangeApplication::Session{who.vendorId, who.userId, QStringLiteral("admin")}; };
    d.now = who.now;
    d.preferences = &preferences;
    d.financialReconciler = &money;
    d.stockReconciler = &stock;
    d.wholeRestores = wholeRestores;
    // A group is charged the time since the previous mark: marks at 5 and 12 ms charge 5 to the
    // first category and 7 to the second.
    d.groupCommitted = [this](const QString& category, int) {
        const qint64 at = clock.nsecsElapsed();
        spent[category] += at - lastMark;
        lastMark = at;
    };
    merge = std::make_unique<ChangeApplication>(std::move(d));
}

void MergeTarget::timed(const std::function<void(ChangeApplication&)>& apply) {
    clock.start();
    lastMark = 0;
    apply(*merge);
    spent[QStringLiteral("(after the last group)")] += clock.nsecsElapsed() - lastMark;
}

BooksSession MergeTarget::session() {
    BooksSession s;
    s.database = [this] { return handleOf(app); };
    s.vendorId = [this] { return who.vendorId; };
    s.userId = [this] { return who.userId; };
    s.hasPermission = [](const QString&) { return true; };
    s.now = who.now;
    s.terminalKey = [this] { return who.terminalKey; };
    s.sync = []() -> SyncGateway* { return nullptr; };
    return s;
}
