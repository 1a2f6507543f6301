/*
 * Merges incoming user records into the stored accounts, one business key at a time. The applier
 * decodes the list, reads the stored rows group by group, and lets VersionOrder decide whether
 * each record is written, only marked synced or skipped. The two per-group callbacks share the map
 * of stored rows, so a group must be loaded before its records are handled. Signing out the
 * current user is only requested here, after the write that calls for it.
 */
#include "services/merge/user_merge.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QStringList>

#include "database/app_database.h"
#include "database/daos/user_dao.h"
#include "database/mappers/user_mapper.h"
#include "services/change_sets/change_set_decoders.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/change_sets/change_set_reader.h"
#include "services/merge/latest_versions.h"
#include "services/merge/version_order.h"

namespace {
const auto S = [](const char* key) { return QLatin1StringView(key); };

// The lambda holds the user by reference, so the version must not outlive the user it was made
// from. The text is built only if the comparison asks for it.
VersionOrder::Version versionOf(const User& u) {
    return VersionOrder::Version{u.lastModifiedAt, u.isDeleted, [&u] { return UserMerge::canonicalText(u); }};
}
} // namespace

QByteArray UserMerge::canonicalText(const User& user) {
    return VersionOrder::canonicalText(ChangeSetEncoders::userToJson(user), {S("passwordHash")});
}

ChangeApplication::Applier UserMerge::userApplier() {
    return [](CategoryApplication& app, const QJsonArray& list) {
        std::vector<User> records = latestVersions<User>(
            app, list, S("userId"), [](const QJsonObject& json, const auto& now) { return ChangeSetDecoders::jsonToUser(json, now); },
            [](const User& u) { return u.userId; }, [](const User& u) { return versionOf(u); });
        qDebug().noquote() << QStringLiteral("SyncService: [CLOUD SYNC] Applying %1 user changes").arg(records.size());
        if (records.empty()) return;

        AppDatabase& db = app.db();
        QHash<QString, UserRow> stored;
        app.inGroups(
            int(records.size()),
            [&](int from, int to) {
                // The map holds the current group's rows only; rows of an earlier group would be
                // stale by now.
                stored.clear();
                QStringList ids;
                for (int i = from; i < to; ++i) ids << records[std::size_t(i)].userId;
                for (UserRow& row : db.userDao().getUsersByIds(ids)) stored.insert(row.userId, std::move(row));
            },
            [&](int i) {
                const User& u = records[std::size_t(i)];
                const auto row = stored.constFind(u.userId);
                const bool exists = row != stored.constEnd();
                // Stands when no row is stored: a new user is written without a comparison.
                VersionOrder::Action action = VersionOrder::Action::Write;
                if (exists) {
                    const User local = UserRowMapper::toModel(*row);
                    action = VersionOrder::decide(VersionOrder::compare(versionOf(u), versionOf(local)), local.isSynced,
                                                  app.fromCloud());
                }
                if (action == VersionOrder::Action::Skip) return;
                if (action == VersionOrder::Action::MarkSynced) {
                    // Carries just the key and the flag, since the stored content is already this
                    // version.
                    UsersCompanion synced;
                    synced.userId = u.userId;
                    synced.vendorId = u.vendorId;
                    synced.isSynced = true;
                    db.userDao().upsertUser(synced);
                    return;
                }
                User write = u;
                // Needed because the hash is no part of the comparison: a record can win while its
                // hash is empty, and writing it as it came would wipe the stored one.
                if (write.passwordHash.isEmpty() && exists) write.passwordHash = row->passwordHash;
                // A record from the cloud is synced by definition; one from a peer stays unsynced.
                write.isSynced = app.fromCloud();
                UsersCompanion companion = UserMapper::toCompanion(write);
                // Ties the write to the row already stored for this user.
                if (exists) companion.id = row->id;
                // Another shop's account of the same id is refused by the write, not taken over.
                db.userDao().upsertUser(companion);

                // Reached only after a write, so a skipped older version that says blocked signs
                // nobody out.
                if (!app.currentUserId().isEmpty() && u.userId == app.currentUserId() &&
                    (u.isBlocked || !u.isActive || u.isDeleted)) {
                    qDebug().noquote() << "SyncService: Current user " + u.userId +
                                              " has been blocked, deactivated, or deleted. Forcing logout.";
                    app.signOutAfterCommit();
                }
            },
            [&](int i) { return records[std::size_t(i)].userId; });
    };
}
