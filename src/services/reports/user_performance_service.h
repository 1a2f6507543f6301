#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

#include "database/daos/kept_user_days_dao.h"
#include "models/user_performance_report.h"
#include "services/common/books_session.h"

// What each user of the signed-in shop did in a period: the sales they billed with their revenue and
// estimated gross profit, the customers they registered, the bills they picked and delivered, and the
// incentive score built from them. Computed from the local database on demand, never stored.
//
// `start` and `end` are instants, both included. The sales' figures come from the kept day-and-user
// totals (whole days) and the bills of the part days at either end, so a year costs its days, not
// its bills. Blocking: never on the GUI thread. Both calls need "dashboard_view_user_performance";
// a refusal reads nothing.
class UserPerformanceService {
public:
    // How far an audit of every user has gone, and its caller's wish to stop it (either may be
    // empty). A stopped audit throws "The request was cancelled." and returns nothing.
    struct Progress {
        std::function<void(int done, int total)> advanced;
        std::function<bool()> cancelled;
    };

    static inline const QString kUserNotFound = QStringLiteral("User not found");
    static inline const QString kPermission = QStringLiteral("dashboard_view_user_performance");

    explicit UserPerformanceService(BooksSession session);

    // One report per active user of the shop, in the order the users are stored.
    std::vector<UserPerformanceReport> getAllUserPerformance(const QDateTime& start, const QDateTime& end,
                                                             const Progress& progress = {});
    // The report of one user of the shop, active or not; "User not found" for anyone else.
    UserPerformanceReport getUserPerformance(const QString& userId, const QDateTime& start, const QDateTime& end);

private:
    void require() const;
    static UserPerformanceReport audit(AppDatabase& db, const QString& vendorId, User user, const UserDayTotals& sales,
                                       const QDateTime& start, const QDateTime& end);

    BooksSession m_session;
};
