#include "services/sync/sync_service.h"

#include <QDebug>

#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/sync/sync_merge.h"
#include "utils/app_exception.h"

SyncService::SyncService(Dependencies dependencies)
    : m_dependencies(std::move(dependencies)), m_builder(m_dependencies.database, m_dependencies.session) {}

SyncService::Dependencies SyncService::dependenciesOf(DatabaseService& database, const AuthService& auth) {
    return Dependencies{
        [&database] { return database.db(); },
        [&auth] {
            return ChangeSetSession{auth.currentVendorId(), auth.currentUserRole()};
        },
    };
}

ChangeSet SyncService::getChangesSince(const QDateTime& since, bool restricted) const {
    return m_builder.build(since, restricted);
}

bool SyncService::isAdminOrManager() const { return ChangeSetBuilder::isAdminOrManager(m_dependencies.session().role); }

SyncMerge& SyncService::requireMerge() const {
    SyncMerge* merge = m_merge.load();
    if (!merge) {
        qDebug() << "SyncService: ✗ No merge is registered; the change set is not applied";
        throw AppException(QStringLiteral("SyncService: no merge is registered, so the changes cannot be applied."));
    }
    return *merge;
}

void SyncService::applyChanges(const QJsonObject& changes, bool fromCloud, bool skipDelta) {
    requireMerge().applyChanges(changes, fromCloud, skipDelta);
}

Invoice SyncService::jsonToInvoice(const QJsonObject& invoice) const { return requireMerge().jsonToInvoice(invoice); }
