#pragma once

#include <QDateTime>
#include <QString>

#include "models/invoice.h"

// Where the sales reports read a range from: this terminal keeps 540 days (18 months) of documents,
// so a range that starts earlier is read whole from the cloud's history, and what the cloud answers
// is held to the same rule of a sale as the local figures.
namespace SalesHistory {

inline const QString kOffline =
    QStringLiteral("Historical data retrieval (older than 18 months) requires active internet connection.");
// Seconds a range's start may lie back before its documents come from the cloud.
constexpr qint64 kLocalSeconds = 540LL * 24 * 3600;

// Whether a range starting at `from` is read from the cloud at the device clock's `deviceNow`.
bool readsFromCloud(const QDateTime& from, const QDateTime& deviceNow);

// A sale of the range: the vendor's invoice, not deleted, neither draft nor cancelled, dated within
// the range (both ends included) — the rule the local query applies, for documents from the cloud.
bool isSale(const Invoice& invoice, const QString& vendorId, const QDateTime& from, const QDateTime& to);

} // namespace SalesHistory
