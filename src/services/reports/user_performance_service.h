#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include "models/user_performance_report.h"
#include "services/common/books_session.h"

// What each user of the signed-in shop did in a period: the sales they billed with their revenue and
// estimated gross profit, the customers they registered, the bills they picked and delivered, and the
// incentive score built from them. Computed from the local database on demand, never stored.
//
// `start` and `end` are instants, both included. Blocking: never on the GUI thread. Both calls need
// "dashboard_view_user_performance"; a refusal reads nothing.
class UserPerformanceService {
public:
    static inline const QString kUserNotFound = QStringLiteral("User not found");
    static inline const QString kPermission = QStringLiteral("dashboard_view_user_performance");

    explicit UserPerformanceService(BooksSession session);

    // One report per active user of the shop, in the order the users are stored.
    std::vector<UserPerformanceReport> getAllUserPerformance(const QDateTime& start, const QDateTime& end);
    // The report of one user of the shop, active or not; "User not found" for anyone else.
    UserPerformanceReport getUserPerformance(const QString& userId, const QDateTime& start, const QDateTime& end);

private:
    void require() const;
    UserPerformanceReport audit(AppDatabase& db, const QString& vendorId, User user, const QDateTime& start,
                                const QDateTime& end);

    BooksSession m_session;
};
