#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include "utils/http_failure.h"

// What the engine's cloud files share: the start of a shop's history, the overlap of the cursors
// and the log names of the client's failures.
namespace sync_cloud {

// Where a first upload or the full-history download starts: everything the shop holds.
inline QDateTime historyStart() { return QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime); }

// Uploads and restores reach back this far before their cursor, for rows written in the cursor's
// own moments.
inline constexpr qint64 kOverlapSecs = 120;

inline QString failureTypeName(HttpFailureKind kind) {
    switch (kind) {
    case HttpFailureKind::ConnectionTimeout: return QStringLiteral("connectionTimeout");
    case HttpFailureKind::SendTimeout: return QStringLiteral("sendTimeout");
    case HttpFailureKind::ReceiveTimeout: return QStringLiteral("receiveTimeout");
    case HttpFailureKind::BadCertificate: return QStringLiteral("badCertificate");
    case HttpFailureKind::BadResponse: return QStringLiteral("badResponse");
    case HttpFailureKind::Cancelled: return QStringLiteral("cancel");
    case HttpFailureKind::ConnectionError: return QStringLiteral("connectionError");
    case HttpFailureKind::Unknown: return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

} // namespace sync_cloud
