/*
 * Carries rows that were never uploaded out of a damaged shop file and into the one that replaces
 * it. Reading copies them into a scratch database, turns that into a change set in memory and
 * deletes the scratch folder, so from then on the rows depend on neither file. The reading and its
 * change set are stored as a pair under one mutex, and slow work stays outside the lock. The order
 * is read, report the unreadable rows, then merge, because a finished merge clears both.
 */
#include "services/sync/unsent_rows.h"

#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <vector>

#include "database/core/database.h"
#include "database/unsent_salvage.h"
#include "services/change_sets/change_set_categories.h"
#include "services/merge/sync_merge.h"
#include "services/session/database_service.h"

namespace {

// Every row never acknowledged, and none only changed: no row is stamped this late.
const QDateTime kNeverAcknowledgedOnly = QDateTime::fromMSecsSinceEpoch(4102444800000LL);

// The categories the offer names, in the order it names them.
std::vector<const change_set_categories::Category*> namedCategories() {
    std::vector<const change_set_categories::Category*> named;
    // A place of 0 keeps a category out of the named list; describe() counts it among the other
    // records instead.
    for (const change_set_categories::Category& c : change_set_categories::all())
        if (c.offerPlace > 0) named.push_back(&c);
    std::sort(named.begin(), named.end(), [](const auto* a, const auto* b) { return a->offerPlace < b->offerPlace; });
    return named;
}

void removeScratch(const QString& folder) {
    QDir dir(folder);
    if (dir.exists()) dir.removeRecursively();
}

} // namespace

// Counts only the rows that made it into the change set; unreadable rows are kept apart and
// reported by keptAt().
int UnsentRows::Reading::records() const {
    int n = 0;
    for (const auto& c : categories) n += c.records;
    return n;
}

UnsentRows::UnsentRows(Dependencies dependencies) : m_dependencies(std::move(dependencies)) {}

// Named categories come first in offer order, then one sum for the rest: 12 bills, 3 payments and
// 2 records of unnamed kinds give "12 bills, 3 payments and 2 other records" before the closing
// words.
QString UnsentRows::describe(const std::vector<ChangeSet::Category>& categories) {
    QStringList parts;
    int others = 0;
    static const std::vector<const change_set_categories::Category*> named = namedCategories();
    for (const change_set_categories::Category* noun : named)
        for (const auto& c : categories)
            if (c.records > 0 && c.key == QLatin1String(noun->key))
                parts << QStringLiteral("%1 %2").arg(c.records).arg(QLatin1String(c.records == 1 ? noun->one : noun->many));
    for (const auto& c : categories) {
        // A key the category table does not know counts as other too, so its records still show in
        // the offer.
        const change_set_categories::Category* category = change_set_categories::find(c.key);
        if (!category || category->offerPlace == 0) others += c.records;
    }
    if (others > 0)
        parts << QStringLiteral("%1 %2").arg(others).arg(others == 1 ? QStringLiteral("other record")
                                                                      : QStringLiteral("other records"));
    if (parts.isEmpty()) return QString();
    const QString last = parts.takeLast();
    const QString list = parts.isEmpty() ? last : parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    return list + QStringLiteral(" not yet uploaded will be carried into the restored file");
}

QString UnsentRows::readFromDamagedFile(const QString& role) {
    Reading reading;
    QByteArray changes;
    const QString scratch = m_dependencies.scratchFolder;
    try {
        const std::shared_ptr<AppDatabase> damaged = m_dependencies.database->db();
        const QString vendorId = damaged->vendorId();
        // A connection of its own that only reads, past the checks that refuse the file.
        std::unique_ptr<Database> from = Database::openUnkeyed(damaged->filePath(), true);
        from->applyKey(m_dependencies.passphrase(vendorId));
        from->probe();
        // Leftovers of an earlier run must go first, or their rows would mix with this file's.
        removeScratch(scratch);
        QDir().mkpath(scratch);
        auto copy = std::make_shared<AppDatabase>(vendorId, scratch, m_dependencies.passphrase);
        reading.unreadable = unsent_salvage::copyUnsent(*from, copy->connection());
        // The damaged file is needed no longer once its rows are copied; the change set is built
        // from the scratch copy alone.
        from.reset();
        const ChangeSetBuilder builder([copy] { return copy; },
                                       [vendorId, role] { return ChangeSetSession{vendorId, role}; });
        // The users, the shop, the bank accounts and the chart come from the cloud alone.
        const ChangeSet set =
            builder.build(kNeverAcknowledgedOnly, !ChangeSetBuilder::isAdminOrManager(role), false);
        reading.categories = set.categories;
        changes = set.json;
        copy->close();
    } catch (const std::exception& e) {
        qDebug().noquote() << "UnsentRows: the damaged file gave nothing to carry over: " + QString::fromUtf8(e.what());
        // A failure at any step drops the partial result, the unreadable count included, so
        // keptAt() then has nothing to say.
        reading = Reading();
        changes.clear();
    }
    removeScratch(scratch);
    qDebug().noquote() << QStringLiteral("UnsentRows: %1 records not yet uploaded read from the damaged file, %2 "
                                         "rows could not be read")
                              .arg(reading.records())
                              .arg(reading.unreadable);
    // Whatever was held before is replaced here, even when this reading failed and is empty.
    std::lock_guard lock(m_mutex);
    m_held = reading;
    m_changes = changes;
    return describe(reading.categories);
}

QString UnsentRows::keptAt(const QString& keptPath) {
    std::lock_guard lock(m_mutex);
    const qint64 n = m_held.unreadable;
    if (n <= 0) return QString();
    if (n == 1) return QStringLiteral("1 record of the damaged file could not be read; it stays in %1.").arg(keptPath);
    return QStringLiteral("%1 records of the damaged file could not be read; they stay in %2.").arg(n).arg(keptPath);
}

void UnsentRows::applyHeld() {
    QByteArray changes;
    {
        // The bytes are copied out so that the merge runs without the lock and held() or keptAt()
        // need not wait for it.
        std::lock_guard lock(m_mutex);
        if (m_held.records() == 0) return;
        changes = m_changes;
    }
    const QJsonObject set = QJsonDocument::fromJson(changes).object();
    m_dependencies.merge->applyChangesFrom(set, MergeSource::peer(m_dependencies.userId()), false);
    qDebug() << "UnsentRows: the records read from the damaged file were merged into the restored one";
    // Reached only when the merge did not throw; after an exception the rows are still held and
    // the call can be repeated.
    std::lock_guard lock(m_mutex);
    m_held = Reading();
    m_changes.clear();
}

UnsentRows::Reading UnsentRows::held() const {
    std::lock_guard lock(m_mutex);
    return m_held;
}
