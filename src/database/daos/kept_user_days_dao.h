#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "database/daos/dao_base.h"

// One user's sales of a day (or of any span of days), in paise: the bills, their totals, and of
// their lines whose product is in the catalogue the value sold (rate × quantity) and its cost at
// the product's cost price.
struct UserDayTotals {
    qint64 bills = 0;
    qint64 revenuePaise = 0;
    qint64 soldPaise = 0;
    qint64 costPaise = 0;

    // The gross profit of those lines.
    qint64 marginPaise() const { return soldPaise - costPaise; }
    UserDayTotals& operator+=(const UserDayTotals& o);
    UserDayTotals& operator-=(const UserDayTotals& o);
    bool operator==(const UserDayTotals&) const = default;
};

// The same per user id.
struct UserDayTotalsByUser {
    std::map<QString, UserDayTotals> users;

    UserDayTotals of(const QString& userId) const;
    UserDayTotals all() const;
    UserDayTotalsByUser& operator+=(const UserDayTotalsByUser& o);
    UserDayTotalsByUser& operator-=(const UserDayTotalsByUser& o);
};

// kept_user_days: per vendor, local day of the bill and user who billed it, the sales' (not deleted,
// neither draft nor cancelled) totals above. A derived store like the other kept totals: kept by
// triggers on the bills, their lines and the products (a product's new cost price moves the cost
// of every day it was sold on, as the figures read today's cost), whichever writer writes them.
class KeptUserDaysDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // The totals of [fromMs, toMs] (both ends included) per user, or of `userId` alone: whole days
    // from the kept days, part days from their bills as the kept revenue reads them.
    UserDayTotalsByUser totals(const QString& vendorId, qint64 fromMs, qint64 toMs,
                               const std::optional<QString>& userId = std::nullopt);
    // The same read from the bills of the range alone.
    UserDayTotalsByUser billedTotals(const QString& vendorId, qint64 fromMs, qint64 toMs,
                                     const std::optional<QString>& userId = std::nullopt);

    // The store's parts, for the kept totals that make, fill and check it.
    static QString createTables();
    // Name, body after CREATE TRIGGER "name"; they follow the bills whose row ids are below
    // `billsMark` (an SQL expression: the first bill not yet summed while the store fills).
    static std::vector<std::pair<QString, QString>> triggers(const QString& billsMark);
    static QStringList tableNames();
    static QString table();
    static QString columns();
    static int columnCount();
    // The store's rows summed from the bills themselves.
    static QString fullStatement();
    // The store's rows of the bills with row ids ?1..?2, under v, d, u, n, r, s, c.
    static QString rangeStatement();
    // The same for the bills dated in [?1, ?2) (milliseconds), read by the dates' index (which
    // must be there).
    static QString daysStatement();
    // billedTotals' statement: ?1 the vendor, ?2 and ?3 the range's ends, ?4 the user when `oneUser`.
    static QString billedStatement(bool oneUser);

private:
    UserDayTotalsByUser keptDays(const QString& vendorId, qint64 firstDay, qint64 lastDay,
                                 const std::optional<QString>& userId);
};
