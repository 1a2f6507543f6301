/*
 * Checks stretches of earlier pay and moves them between memory and their stored JSON text. The
 * checking and the year lookup share one rule for which tax year a month falls in. Reading runs
 * the same check as a direct call, but drops a failing stretch where the direct call throws.
 * Writing does not check, so callers that want bad input reported must call check first.
 */
#include "models/prior_pay.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "utils/app_exception.h"
#include "utils/ordered_json.h"

namespace {

// January to March belong to the year that began the April before: 2024-02 gives 2023, 2024-04
// gives 2024.
int yearOf(const QDate& month) { return month.month() >= 4 ? month.year() : month.year() - 1; }

QString monthKey(const QDate& month) { return month.toString(QStringLiteral("yyyy-MM")); }

// A value that is not text reads as an empty string and so, like a malformed month, gives an
// invalid date, which check refuses.
QDate monthOf(const QJsonValue& v) {
    const QDate d = QDate::fromString(v.toString(), QStringLiteral("yyyy-MM"));
    return d.isValid() ? QDate(d.year(), d.month(), 1) : QDate();
}

} // namespace

int PriorPay::taxYear() const { return yearOf(from); }

// Both end months count: 2023-11 to 2024-02 is 12 + 2 - 11 + 1 = 4.
int PriorPay::months() const { return (to.year() - from.year()) * 12 + to.month() - from.month() + 1; }

void PriorPay::check(const std::vector<PriorPay>& stretches) {
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        const PriorPay& p = stretches[i];
        const QString line = QStringLiteral("Line %1: ").arg(i + 1);
        // Validity comes first because the comparisons below mean nothing on an invalid date.
        if (!p.from.isValid() || !p.to.isValid() || p.from.day() != 1 || p.to.day() != 1)
            throw ValidationException(line + QStringLiteral("give the first and the last month."));
        if (p.to < p.from) throw ValidationException(line + QStringLiteral("the last month is before the first."));
        if (yearOf(p.from) != yearOf(p.to))
            throw ValidationException(line + QStringLiteral("the months must be of one tax year (April to March)."));
        // NaN is not below 0, so the sign test alone would let it through.
        for (double v : {p.gross, p.professionalTax, p.providentFund, p.incomeTax})
            if (!std::isfinite(v) || v < 0)
                throw ValidationException(line + QStringLiteral("an amount must be a number of 0 or more."));
    }
}

QString PriorPay::toText(const std::vector<PriorPay>& stretches) {
    if (stretches.empty()) return {};
    OrderedJson list = OrderedJson::array();
    for (const PriorPay& p : stretches) {
        OrderedJson o = OrderedJson::object();
        o.insert(QStringLiteral("from"), monthKey(p.from));
        o.insert(QStringLiteral("to"), monthKey(p.to));
        o.insert(QStringLiteral("employer"), p.employer);
        o.insert(QStringLiteral("state"), p.state);
        o.insert(QStringLiteral("gross"), p.gross);
        o.insert(QStringLiteral("professionalTax"), p.professionalTax);
        o.insert(QStringLiteral("providentFund"), p.providentFund);
        o.insert(QStringLiteral("incomeTax"), p.incomeTax);
        list.append(std::move(o));
    }
    return QString::fromUtf8(list.toJson());
}

std::vector<PriorPay> PriorPay::fromText(const QString& text) {
    std::vector<PriorPay> out;
    if (text.trimmed().isEmpty()) return out;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    // Text that does not parse gives an empty document, which is no array either, so both cases
    // end here without an exception.
    if (!doc.isArray()) return out;
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        PriorPay p;
        p.from = monthOf(o.value(QStringLiteral("from")));
        p.to = monthOf(o.value(QStringLiteral("to")));
        p.employer = o.value(QStringLiteral("employer")).toString();
        p.state = o.value(QStringLiteral("state")).toString();
        // A missing or non-numeric amount reads as 0 and passes the check; a negative one drops
        // the stretch.
        p.gross = o.value(QStringLiteral("gross")).toDouble();
        p.professionalTax = o.value(QStringLiteral("professionalTax")).toDouble();
        p.providentFund = o.value(QStringLiteral("providentFund")).toDouble();
        p.incomeTax = o.value(QStringLiteral("incomeTax")).toDouble();
        // A stretch that does not read as one is dropped rather than counted wrong.
        try {
            check({p});
        } catch (const ValidationException&) {
            continue;
        }
        out.push_back(std::move(p));
    }
    return out;
}

// Looking at the first month is enough, as check keeps both ends in one tax year.
bool PriorPay::entersYear(const std::vector<PriorPay>& stretches, int startYear) {
    for (const PriorPay& p : stretches)
        if (p.taxYear() == startYear) return true;
    return false;
}
