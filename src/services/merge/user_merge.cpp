#include "services/merge/user_merge.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QStringList>

#include "database/app_database.h"
#include "database/daos/user_dao.h"
#include "database/mappers/user_mapper.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/merge/latest_versions.h"
#include "services/merge/merge_reader.h"
#include "services/merge/version_order.h"

namespace {
const auto S = [](const char* key) { return QLatin1StringView(key); };

VersionOrder::Version versionOf(const User& u) {
    return VersionOrder::Version{u.lastModifiedAt, u.isDeleted, [&u] { return UserMerge::canonicalText(u); }};
}
} // namespace

User UserMerge::jsonToUser(const QJsonObject& json, const std::function<QDateTime()>& now) {
    const MergeReader r(json, now);
    User u(now());
    u.userId = r.requiredText(S("userId"));
    u.passwordHash = r.text(S("passwordHash"));
    u.role = r.requiredText(S("role")).toLower();
    u.vendorId = r.requiredText(S("vendorId"));
    u.isActive = r.boolean(S("isActive"), true);
    u.isBlocked = r.boolean(S("isBlocked"), false);
    const QJsonValue permissions = r.value(S("permissions"));
    if (!permissions.isUndefined() && !permissions.isNull()) {
        if (!permissions.isArray()) throw RecordRefused(QStringLiteral("\"permissions\" is not a list"));
        for (const QJsonValue& p : permissions.toArray()) {
            if (!p.isString())
                throw RecordRefused(QStringLiteral("\"permissions\" holds an element that is not a text"));
            u.permissions << p.toString();
        }
    }
    u.fullName = r.text(S("fullName"));
    u.phone = r.textOrNull(S("phone"));
    u.email = r.textOrNull(S("email"));
    u.panNo = r.textOrNull(S("panNo"));
    u.aadharNo = r.textOrNull(S("aadharNo"));
    u.employeeId = r.textOrNull(S("employeeId"));
    u.location = r.textOrNull(S("location"));
    u.landmark = r.textOrNull(S("landmark"));
    u.pincode = r.textOrNull(S("pincode"));
    u.district = r.textOrNull(S("district"));
    u.state = r.textOrNull(S("state"));
    u.bankName = r.textOrNull(S("bankName"));
    u.accountHolderName = r.textOrNull(S("accountHolderName"));
    u.accountNo = r.textOrNull(S("accountNo"));
    u.ifscCode = r.textOrNull(S("ifscCode"));
    u.lastSyncedAt = r.dateOrNow(S("lastSyncedAt"));
    u.isSynced = r.boolean(S("isSynced"), false);
    u.isDeleted = r.boolean(S("isDeleted"), false);
    u.createdAt = r.dateOrNow(S("createdAt"));
    u.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    return u;
}

QByteArray UserMerge::canonicalText(const User& user) {
    return VersionOrder::canonicalText(ChangeSetEncoders::userToJson(user), {S("passwordHash")});
}

ChangeApplication::Applier UserMerge::userApplier() {
    return [](CategoryApplication& app, const QJsonArray& list) {
        std::vector<User> records = latestVersions<User>(
            app, list, S("userId"), [](const QJsonObject& json, const auto& now) { return jsonToUser(json, now); },
            [](const User& u) { return u.userId; }, [](const User& u) { return versionOf(u); });
        qDebug().noquote() << QStringLiteral("SyncService: [CLOUD SYNC] Applying %1 user changes").arg(records.size());
        if (records.empty()) return;

        AppDatabase& db = app.db();
        QHash<QString, UserRow> stored;
        app.inGroups(
            int(records.size()),
            [&](int from, int to) {
                stored.clear();
                QStringList ids;
                for (int i = from; i < to; ++i) ids << records[std::size_t(i)].userId;
                for (UserRow& row : db.userDao().getUsersByIds(ids)) stored.insert(row.userId, std::move(row));
            },
            [&](int i) {
                const User& u = records[std::size_t(i)];
                const auto row = stored.constFind(u.userId);
                const bool exists = row != stored.constEnd();
                VersionOrder::Action action = VersionOrder::Action::Write;
                if (exists) {
                    const User local = UserRowMapper::toModel(*row);
                    action = VersionOrder::decide(VersionOrder::compare(versionOf(u), versionOf(local)), local.isSynced,
                                                  app.fromCloud());
                }
                if (action == VersionOrder::Action::Skip) return;
                if (action == VersionOrder::Action::MarkSynced) {
                    UsersCompanion synced;
                    synced.userId = u.userId;
                    synced.vendorId = u.vendorId;
                    synced.isSynced = true;
                    db.userDao().upsertUser(synced);
                    return;
                }
                User write = u;
                if (write.passwordHash.isEmpty() && exists) write.passwordHash = row->passwordHash;
                write.isSynced = app.fromCloud();
                UsersCompanion companion = UserMapper::toCompanion(write);
                if (exists) companion.id = row->id;
                // Another shop's account of the same id is refused by the write, not taken over.
                db.userDao().upsertUser(companion);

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
