#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <vector>

#include "services/common/books_session.h"

// One staff member's bills of a day, split by the payment mode written on each bill.
struct UserSalesRow {
    QString userId;
    QString name;
    double cash = 0;
    double upi = 0;
    double card = 0;
    double credit = 0;
    double other = 0;
    int count = 0;

    // One bill of `amount` (its whole total, paid or not) under the bucket of `mode`, matched
    // lower-cased and trimmed only: "upi", "gpay", "phonepe", "paytm" → UPI; "card", "debit card",
    // "credit card" → card; "credit", "due" → credit; "cash" → cash; anything else → other.
    void add(const QString& mode, double amount);
    double total() const { return cash + upi + card + credit + other; }
};

// The buckets summed over the rows, in row order.
struct DailySalesTotals {
    double cash = 0;
    double upi = 0;
    double card = 0;
    double credit = 0;
    double other = 0;
    double grandTotal = 0;
    int count = 0;

    static DailySalesTotals of(const std::vector<UserSalesRow>& rows);
};

// A day's sales per staff member who billed them, by payment mode. Blocking: never on the GUI
// thread. Needs "financials_view"; a refusal reads nothing.
class DailySalesService {
public:
    static inline const QString kPermission = QStringLiteral("financials_view");

    explicit DailySalesService(BooksSession session);

    // The day's sales (drafts, cancelled and deleted bills left out), one row per user who billed
    // them — named by the user's full name, else the user id — highest total first.
    std::vector<UserSalesRow> report(const QDate& day);

    // The day runs from its midnight up to, not including, the next one.
    static QDateTime dayStart(const QDate& day);
    static QDateTime dayEnd(const QDate& day);

private:
    BooksSession m_session;
};
