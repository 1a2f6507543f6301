/*
 * Turns the JSON of the statutory tables into the structures of statutory_tables.h and stops at
 * the first rule an entry breaks. parseTables walks the root object section by section; the
 * section readers pull single values through Reader, which checks presence, type and range, and
 * then check how those values stand to one another. The place in the file is built up as a string
 * on the way down, so a failure deep inside reads like a path. Dated sections go through
 * readDated, which insists on strictly ascending start dates. tables() keeps the one shared
 * result, parsed from the embedded resource on the first call and constant afterwards.
 */
#include "services/statutory/statutory_tables_loader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>
#include <array>
#include <cmath>
#include <type_traits>
#include <utility>

namespace statutory {

namespace {

// Reads the file's values; every refusal names the place in the file.
class Reader {
public:
    // Being [[noreturn]], it lets the readers go on after a check as if it held, and lets
    // readBasis end without a return value.
    [[noreturn]] static void fail(const QString& where, const QString& what) {
        // The two-argument form of arg() fills both places in one pass, so a "%1" that happens to
        // stand in `where` is not taken for a placeholder.
        throw TablesError(QStringLiteral("Statutory tables: %1: %2").arg(where, what));
    }

    // Catches a misspelt field. For an optional one such as "february" nothing else would show it,
    // since the value would simply count as absent.
    static void onlyKeys(const QJsonObject& o, const QStringList& allowed, const QString& where) {
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!allowed.contains(it.key())) fail(where, QStringLiteral("unknown field \"%1\"").arg(it.key()));
    }

    // A missing key yields an undefined QJsonValue, which is not a string, so absence and a wrong
    // type fail alike; number, flag, object and list rely on the same. Text made only of spaces is
    // refused, but accepted text is returned untrimmed.
    static QString text(const QJsonObject& o, const QString& key, const QString& where) {
        const QJsonValue v = o.value(key);
        if (!v.isString() || v.toString().trimmed().isEmpty())
            fail(where, QStringLiteral("\"%1\" must be a text that is not empty").arg(key));
        return v.toString();
    }

    // Both bounds are inclusive. With the defaults a negative figure is refused and zero is
    // accepted, so a caller for which zero makes no sense passes its own minimum.
    static double number(const QJsonObject& o, const QString& key, const QString& where, double min = 0,
                         double max = 1e12) {
        const QJsonValue v = o.value(key);
        if (!v.isDouble()) fail(where, QStringLiteral("\"%1\" must be a number").arg(key));
        const double d = v.toDouble();
        // The finite check has to stand beside the comparisons, because a NaN is neither below
        // `min` nor above `max` and would pass them.
        if (!std::isfinite(d) || d < min || d > max)
            fail(where, QStringLiteral("\"%1\" is %2, outside %3 to %4").arg(key).arg(d).arg(min).arg(max));
        return d;
    }

    static double percent(const QJsonObject& o, const QString& key, const QString& where) {
        // The range is checked on the percentage as written, before the division: 12 becomes 0.12,
        // and 120 is refused with a message that quotes 120.
        return number(o, key, where, 0, 100) / 100.0;
    }

    static std::optional<double> optionalNumber(const QJsonObject& o, const QString& key, const QString& where) {
        // An explicit null counts as absent. A value that is present but of the wrong type or out
        // of range still fails.
        if (!o.contains(key) || o.value(key).isNull()) return std::nullopt;
        return number(o, key, where);
    }

    static bool flag(const QJsonObject& o, const QString& key, const QString& where) {
        const QJsonValue v = o.value(key);
        if (!v.isBool()) fail(where, QStringLiteral("\"%1\" must be true or false").arg(key));
        return v.toBool();
    }

    static QDate date(const QJsonObject& o, const QString& key, const QString& where) {
        // QDate::fromString gives an invalid date for a day that does not exist, such as
        // 2025-02-30, so the check below covers both bad format and impossible days.
        const QDate d = QDate::fromString(text(o, key, where), Qt::ISODate);
        if (!d.isValid()) fail(where, QStringLiteral("\"%1\" must be a date yyyy-MM-dd").arg(key));
        return d;
    }

    static QJsonObject object(const QJsonObject& o, const QString& key, const QString& where) {
        const QJsonValue v = o.value(key);
        if (!v.isObject()) fail(where, QStringLiteral("\"%1\" must be an object").arg(key));
        return v.toObject();
    }

    // `mayBeEmpty` relaxes only the length: the key must still be there and hold a list, so "none"
    // has to be written out as [].
    static QJsonArray list(const QJsonObject& o, const QString& key, const QString& where, bool mayBeEmpty = false) {
        const QJsonValue v = o.value(key);
        if (!v.isArray() || (!mayBeEmpty && v.toArray().isEmpty()))
            fail(where, QStringLiteral("\"%1\" must be a list%2").arg(key, mayBeEmpty ? "" : " that is not empty"));
        return v.toArray();
    }

    // For elements of a list, which have no key of their own; `where` already carries the index
    // that names them.
    static QJsonObject entry(const QJsonValue& v, const QString& where) {
        if (!v.isObject()) fail(where, QStringLiteral("an entry that is not an object"));
        return v.toObject();
    }
};

// The index counts from zero, so the second income-tax entry is reported as incomeTax[1].
QString at(const QString& list, qsizetype i) { return QStringLiteral("%1[%2]").arg(list).arg(i); }

// Dated entries are oldest first, each starting after the one before.
template <class T>
void requireAscending(const std::vector<T>& entries, const QString& where) {
    // Starting at 1 leaves empty and single-entry lists alone. Two entries with the same date fail
    // as well, since it would be unclear which of them holds; the failure names the later one.
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (!(entries[i - 1].from < entries[i].from))
            Reader::fail(at(where, qsizetype(i)), QStringLiteral("starts no later than the entry before it"));
}

// Each entry of `list` (called `name` in a failure) is an object holding only `keys`, read by `one`
// from the object and the entry's place in the file.
template <class One>
auto readEntries(const QJsonArray& list, const QString& name, const QStringList& keys, One one) {
    // The element type is whatever `one` returns, so the same loop serves all the sections without
    // naming their types.
    std::vector<std::invoke_result_t<One, const QJsonObject&, const QString&>> out;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString w = at(name, i);
        const QJsonObject o = Reader::entry(list[i], w);
        // Shape and keys are checked before `one` runs, so the section readers need not look for
        // unknown fields at their own top level; nested objects they must check themselves.
        Reader::onlyKeys(o, keys, w);
        out.push_back(one(o, w));
    }
    return out;
}

// The same for a table whose entries hold from their dates on, oldest first.
template <class One>
auto readDated(const QJsonArray& list, const QString& name, const QStringList& keys, One one) {
    auto out = readEntries(list, name, keys, std::move(one));
    // Runs after the whole list is read, so a bad value in a late entry is reported before a wrong
    // date order among earlier ones.
    requireAscending(out, name);
    return out;
}

// `old` tells which regime is being read. It sets the deduction flag and decides whether
// "providentFundCap" is required or forbidden; the other fields are the same for both and all
// required.
TaxRegime readRegime(const QJsonObject& o, const QString& where, bool old) {
    Reader::onlyKeys(o, {"standardDeduction", "slabs", "rebate", "surcharge", "providentFundCap"}, where);
    TaxRegime r;
    r.standardDeduction = Reader::number(o, "standardDeduction", where);
    const QJsonArray slabs = Reader::list(o, "slabs", where);
    for (qsizetype i = 0; i < slabs.size(); ++i) {
        const QString w = at(where + ".slabs", i);
        const QJsonObject s = Reader::entry(slabs[i], w);
        Reader::onlyKeys(s, {"from", "ratePercent"}, w);
        const TaxSlab slab{Reader::number(s, "from", w), Reader::percent(s, "ratePercent", w)};
        // Starting at 0 leaves no income below the first slab; an untaxed stretch is written as a
        // slab with rate 0.
        if (i == 0 && slab.from != 0) Reader::fail(w, QStringLiteral("the first slab must start at 0"));
        // Incomes must rise strictly, but a rate may repeat. After a slab from 400000 at 5 %, one
        // from 800000 at 5 % passes, while one from 400000 at 10 % or from 800000 at 4 % fails.
        // The `i > 0` test also keeps back() off an empty vector.
        if (i > 0 && !(r.slabs.back().from < slab.from && r.slabs.back().rate <= slab.rate))
            Reader::fail(w, QStringLiteral("slabs must rise in income and rate"));
        r.slabs.push_back(slab);
    }
    const QString rw = where + ".rebate";
    // The rebate object is required even where there is none to give; such a regime states zeros.
    const QJsonObject rebate = Reader::object(o, "rebate", where);
    Reader::onlyKeys(rebate, {"upTo", "max", "marginalRelief"}, rw);
    r.rebateLimit = Reader::number(rebate, "upTo", rw);
    r.rebateMax = Reader::number(rebate, "max", rw);
    r.marginalRelief = Reader::flag(rebate, "marginalRelief", rw);
    const QJsonArray bands = Reader::list(o, "surcharge", where);
    for (qsizetype i = 0; i < bands.size(); ++i) {
        const QString w = at(where + ".surcharge", i);
        const QJsonObject b = Reader::entry(bands[i], w);
        Reader::onlyKeys(b, {"above", "ratePercent"}, w);
        const SurchargeBand band{Reader::number(b, "above", w), Reader::percent(b, "ratePercent", w)};
        // Stricter than the slabs: here the rate must rise too, so a band that repeats the rate
        // before it is refused.
        if (!r.surcharge.empty() && !(r.surcharge.back().above < band.above && r.surcharge.back().rate < band.rate))
            Reader::fail(w, QStringLiteral("surcharge bands must rise in income and rate"));
        r.surcharge.push_back(band);
    }
    r.deductsProvidentFundAndProfessionalTax = old;
    // onlyKeys above lets "providentFundCap" through for either regime, so the new one has to
    // refuse it here; otherwise a cap entered there would be silently ignored.
    if (old)
        r.providentFundCap = Reader::number(o, "providentFundCap", where);
    else if (o.contains("providentFundCap"))
        Reader::fail(where, QStringLiteral("the new regime deducts no provident fund"));
    return r;
}

std::vector<IncomeTaxTable> readIncomeTax(const QJsonArray& list) {
    const QStringList keys{"from", "yearName", "source", "cessPercent", "newRegime", "oldRegime"};
    return readDated(list, QStringLiteral("incomeTax"), keys, [](const QJsonObject& o, const QString& w) {
        IncomeTaxTable t;
        t.from = Reader::date(o, "from", w);
        // IncomeTaxTable::fromYear() takes the calendar year of this date as the tax year, which
        // holds only for a start on 1 April: 2025-04-01 gives 2025, but 2026-01-01 would give 2026
        // for a day in the year that began in 2025.
        if (t.from.month() != 4 || t.from.day() != 1) Reader::fail(w, QStringLiteral("a tax year starts on 1 April"));
        t.yearName = Reader::text(o, "yearName", w);
        // The comparison is exact, capitals included, so "Tax year" is refused.
        if (t.yearName != QLatin1String("FY") && t.yearName != QLatin1String("tax year"))
            Reader::fail(w, QStringLiteral("\"yearName\" is \"FY\" or \"tax year\""));
        t.source = Reader::text(o, "source", w);
        t.cess = Reader::percent(o, "cessPercent", w);
        t.newRegime = readRegime(Reader::object(o, "newRegime", w), w + ".newRegime", false);
        t.oldRegime = readRegime(Reader::object(o, "oldRegime", w), w + ".oldRegime", true);
        return t;
    });
}

// Reads the bands of one schedule, lowest first. Each band but the last carries an upper bound and
// the last carries none, so every base falls in some band.
std::vector<ProfessionalTaxBand> readBands(const QJsonArray& list, const QString& where) {
    std::vector<ProfessionalTaxBand> out;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString w = at(where, i);
        const QJsonObject o = Reader::entry(list[i], w);
        Reader::onlyKeys(o, {"upTo", "below", "amount", "february", "lastMonth"}, w);
        ProfessionalTaxBand b;
        const bool last = i + 1 == list.size();
        if (o.contains("upTo") && o.contains("below")) Reader::fail(w, QStringLiteral("both \"upTo\" and \"below\""));
        if (o.contains("upTo") || o.contains("below")) {
            if (last) Reader::fail(w, QStringLiteral("the last band has no upper bound"));
            // "upTo" includes the bound itself and "below" leaves it out. With "below" 10000, a
            // base of exactly 10000 belongs to the next band.
            b.inclusive = o.contains("upTo");
            b.upTo = Reader::number(o, b.inclusive ? "upTo" : "below", w);
        } else if (!last) {
            Reader::fail(w, QStringLiteral("a band before the last needs \"upTo\" or \"below\""));
        }
        // The last band keeps the default kUnbounded, which is above any finite bound, so it
        // passes this test too. Bounds must differ in value: "below" 10000 followed by "upTo"
        // 10000 is refused, although the two do not overlap.
        if (!out.empty() && !(out.back().upTo < b.upTo)) Reader::fail(w, QStringLiteral("bands must rise"));
        b.amount = Reader::number(o, "amount", w, 0, 100000);
        // Left unset when the key is absent, which differs from 0: an explicit 0 is an amount for
        // that month. A null is refused here, unlike in optionalNumber.
        if (o.contains("february")) b.february = Reader::number(o, "february", w, 0, 100000);
        if (o.contains("lastMonth")) b.lastMonth = Reader::number(o, "lastMonth", w, 0, 100000);
        out.push_back(b);
    }
    if (out.empty()) Reader::fail(where, QStringLiteral("no bands"));
    return out;
}

TaxBasis readBasis(const QJsonObject& o, const QString& where) {
    const QString basis = Reader::text(o, "basis", where);
    if (basis == QLatin1String("month")) return TaxBasis::Month;
    if (basis == QLatin1String("halfYear")) return TaxBasis::HalfYear;
    if (basis == QLatin1String("year")) return TaxBasis::Year;
    if (basis == QLatin1String("incomeTax")) return TaxBasis::IncomeTax;
    Reader::fail(where, QStringLiteral("\"basis\" \"%1\" is none of month, halfYear, year, incomeTax").arg(basis));
}

// The two months a half-yearly tax is deducted in: one in April–September, one in October–March.
std::array<int, 2> readDueMonths(const QJsonObject& so, const QString& sw) {
    const QJsonArray list = Reader::list(so, "dueMonths", sw);
    std::array<int, 2> out{};
    if (list.size() != 2) Reader::fail(sw, QStringLiteral("\"dueMonths\" names two months"));
    for (qsizetype i = 0; i < 2; ++i) {
        // The default of -1 stands in for anything that is not a number. The floor test refuses
        // fractions such as 8.5, so the cast to int below loses nothing.
        const double m = list[i].toDouble(-1);
        if (!list[i].isDouble() || m != std::floor(m) || m < 1 || m > 12)
            Reader::fail(at(sw + ".dueMonths", i), QStringLiteral("a month is a whole number from 1 to 12"));
        out[std::size_t(i)] = int(m);
    }
    const auto firstHalf = [](int m) { return m >= 4 && m <= 9; };
    // The order matters, because dueMonths[0] belongs to April–September and dueMonths[1] to
    // October–March. [8, 2] passes; [2, 8] and [8, 9] are refused.
    if (!firstHalf(out[0]) || firstHalf(out[1]))
        Reader::fail(sw, QStringLiteral("\"dueMonths\" names a month of April–September, then one of October–March"));
    return out;
}

ProfessionalTaxSchedule readSchedule(const QJsonObject& so, const QString& sw) {
    ProfessionalTaxSchedule sch;
    sch.from = Reader::date(so, "from", sw);
    sch.basis = readBasis(so, sw);
    // For the other bases dueMonths keeps the default of its struct, which has no meaning there;
    // naming months in the file for such a schedule is an error rather than ignored.
    if (sch.basis == TaxBasis::HalfYear)
        sch.dueMonths = readDueMonths(so, sw);
    else if (so.contains("dueMonths"))
        Reader::fail(sw, QStringLiteral("only a half-yearly schedule names its months"));
    sch.source = Reader::text(so, "source", sw);
    sch.bands = readBands(Reader::list(so, "bands", sw), sw + ".bands");
    // A missing "women" leaves the vector empty, which splitsByGender() reads as one set of bands
    // for all. An empty list is refused, so leaving the key out is the only way to say so.
    if (so.contains("women")) sch.women = readBands(Reader::list(so, "women", sw), sw + ".women");
    return sch;
}

std::vector<ProfessionalTaxState> readProfessionalTax(const QJsonArray& list) {
    // Shared by all the states through the lambda's reference capture, so a name or code is unique
    // across the whole section and can point to one state only.
    QSet<QString> names;
    const QStringList keys{"state", "names", "schedules"};
    return readEntries(
        list, QStringLiteral("professionalTax.states"), keys, [&](const QJsonObject& o, const QString& w) {
            ProfessionalTaxState s;
            s.state = Reader::text(o, "state", w);
            for (const QJsonValue& n : Reader::list(o, "names", w)) {
                const QString name = n.toString();
                // An entry that is not a string turns into empty text and is refused here as well.
                // Keeping the names in lower case lets a lookup in any case work by lowering the
                // text it is given.
                if (name.isEmpty() || name != name.trimmed().toLower() || names.contains(name))
                    Reader::fail(w,
                                 QStringLiteral("a name must be lower case, trimmed and used once: \"%1\"").arg(name));
                names.insert(name);
                s.names << name;
            }
            // Ensures that the state can be found by its own name and not only by its codes;
            // "state" keeps its capitals, so it is lowered for the comparison.
            if (!s.names.contains(s.state.toLower()))
                Reader::fail(w, QStringLiteral("the state's own name is not a name"));
            // The dates must ascend within one state only; schedules of different states are
            // independent.
            s.schedules = readDated(Reader::list(o, "schedules", w), w + ".schedules",
                                    {"from", "basis", "dueMonths", "source", "bands", "women"}, readSchedule);
            return s;
        });
}

std::vector<StateInsurance> readStateInsurance(const QJsonArray& list) {
    const QStringList keys{"from",  "wageCeiling", "employeePercent", "employerPercent", "employeeExemptUpToDailyWage",
                           "source"};
    return readDated(list, QStringLiteral("stateInsurance"), keys, [](const QJsonObject& o, const QString& w) {
        // The braces fill the members in the order the struct declares them. The two rates have
        // the same type, so a swap here or in StateInsurance would still compile.
        return StateInsurance{Reader::date(o, "from", w),
                              Reader::number(o, "wageCeiling", w, 1),
                              Reader::percent(o, "employeePercent", w),
                              Reader::percent(o, "employerPercent", w),
                              Reader::number(o, "employeeExemptUpToDailyWage", w),
                              Reader::text(o, "source", w)};
    });
}

std::vector<ProvidentFund> readProvidentFund(const QJsonArray& list) {
    const QStringList keys{"from",       "wageCeiling",      "employeePercent", "pensionPercent",
                           "pensionMax", "insurancePercent", "insuranceMax",    "excludedAllowancesAbovePercentOfPay",
                           "source"};
    return readDated(list, QStringLiteral("providentFund"), keys, [](const QJsonObject& o, const QString& w) {
        ProvidentFund pf;
        pf.from = Reader::date(o, "from", w);
        pf.wageCeiling = Reader::number(o, "wageCeiling", w, 1);
        pf.employeeRate = Reader::percent(o, "employeePercent", w);
        pf.pensionRate = Reader::percent(o, "pensionPercent", w);
        pf.pensionMax = Reader::number(o, "pensionMax", w);
        pf.insuranceRate = Reader::percent(o, "insurancePercent", w);
        pf.insuranceMax = Reader::number(o, "insuranceMax", w);
        // Compares the entry's own two rates, both already fractions. Equal rates pass.
        if (pf.pensionRate > pf.employeeRate) Reader::fail(w, QStringLiteral("the pension share exceeds the 12 %"));
        if (const auto cap = Reader::optionalNumber(o, "excludedAllowancesAbovePercentOfPay", w)) {
            // optionalNumber has the wide default range of number(), so the limit for a percentage
            // is set here. A cap of 50 is stored as 0.5; an absent one leaves the field unset,
            // which is not the same as a cap of 0.
            if (*cap > 100) Reader::fail(w, QStringLiteral("a share of the pay above 100 %"));
            pf.excludedAllowancesCap = *cap / 100.0;
        }
        pf.source = Reader::text(o, "source", w);
        return pf;
    });
}

// Serves sections that hold one figure per date. `key` is the figure's field name; `percent`
// chooses between a fraction from 0 to 1 and a plain amount of at least 1.
std::vector<DatedAmount> readAmounts(const QJsonArray& list, const QString& name, const QString& key, bool percent) {
    return readDated(list, name, {"from", key, "source"}, [&](const QJsonObject& o, const QString& w) {
        return DatedAmount{Reader::date(o, "from", w),
                           percent ? Reader::percent(o, key, w) : Reader::number(o, key, w, 1),
                           Reader::text(o, "source", w)};
    });
}

// Unlike the rates read by Reader::percent, these stay in percent as written: 18 is kept as 18,
// not 0.18. Code that computes with them must divide by 100 itself.
std::vector<double> readRates(const QJsonObject& o, const QString& key, const QString& where, bool mayBeEmpty) {
    std::vector<double> out;
    const QJsonArray list = Reader::list(o, key, where, mayBeEmpty);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString w = at(where + u'.' + key, i);
        if (!list[i].isDouble() || !std::isfinite(list[i].toDouble()) || list[i].toDouble() < 0 ||
            list[i].toDouble() > 100)
            Reader::fail(w, QStringLiteral("a rate must be a number from 0 to 100"));
        // Strictly rising, so the list comes out sorted and without duplicates.
        if (!out.empty() && !(out.back() < list[i].toDouble())) Reader::fail(w, QStringLiteral("rates must rise"));
        out.push_back(list[i].toDouble());
    }
    return out;
}

std::vector<GstRateSet> readGstRates(const QJsonArray& list) {
    const QStringList keys{"from", "rates", "cessOnlyRates", "source"};
    return readDated(list, QStringLiteral("gstRates"), keys, [](const QJsonObject& o, const QString& w) {
        GstRateSet set{Reader::date(o, "from", w), readRates(o, "rates", w, false),
                       readRates(o, "cessOnlyRates", w, true), Reader::text(o, "source", w)};
        // The two lists must not overlap, as a rate in both would be at once open to all goods and
        // kept for goods with cess. Comparing doubles exactly works here because the same number
        // in the file is parsed to the same value.
        for (double r : set.cessOnlyRates)
            if (std::find(set.rates.begin(), set.rates.end(), r) != set.rates.end())
                Reader::fail(w, QStringLiteral("%1 % is both a rate and a cess-only rate").arg(r));
        return set;
    });
}

} // namespace

// Works on the bytes alone, without touching the resource or the shared result. It either returns
// complete tables or throws TablesError; a half-filled Tables never leaves it.
Tables parseTables(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // No field path exists for text that does not parse, so the failure names the byte offset the
    // JSON parser gives.
    if (error.error != QJsonParseError::NoError)
        Reader::fail(QStringLiteral("offset %1").arg(error.offset), error.errorString());
    if (!doc.isObject()) Reader::fail(QStringLiteral("top level"), QStringLiteral("not an object"));
    const QJsonObject root = doc.object();
    const QString top = QStringLiteral("top level");
    Reader::onlyKeys(root,
                     {"version", "incomeTax", "professionalTax", "stateInsurance", "providentFund", "gratuity",
                      "gstRates", "b2clLimit"},
                     top);
    Tables t;
    t.version = Reader::text(root, "version", top);
    t.incomeTax = readIncomeTax(Reader::list(root, "incomeTax", top));
    const QJsonObject pt = Reader::object(root, "professionalTax", top);
    Reader::onlyKeys(pt, {"levyingWithoutSchedule", "states"}, QStringLiteral("professionalTax"));
    // Has to come before the loop below, which checks each name against the states read here.
    t.professionalTax = readProfessionalTax(Reader::list(pt, "states", QStringLiteral("professionalTax")));
    // States listed here levy the tax but have no schedule. The list may be empty, but a state on
    // it must not also match a name or code above, in any case, or it would be both with and
    // without a schedule. An entry that is not a string becomes empty text and is refused.
    for (const QJsonValue& v : Reader::list(pt, "levyingWithoutSchedule", QStringLiteral("professionalTax"), true)) {
        const QString state = v.toString();
        for (const ProfessionalTaxState& s : t.professionalTax)
            if (state.isEmpty() || s.names.contains(state.toLower()))
                Reader::fail(QStringLiteral("professionalTax.levyingWithoutSchedule"),
                             QStringLiteral("\"%1\" is empty or has a schedule").arg(state));
        t.professionalTaxWithoutSchedule << state;
    }
    t.stateInsurance = readStateInsurance(Reader::list(root, "stateInsurance", top));
    t.providentFund = readProvidentFund(Reader::list(root, "providentFund", top));
    t.gratuity = readAmounts(Reader::list(root, "gratuity", top), "gratuity", "percentOfWages", true);
    t.gstRates = readGstRates(Reader::list(root, "gstRates", top));
    t.b2clLimit = readAmounts(Reader::list(root, "b2clLimit", top), "b2clLimit", "limit", false);
    return t;
}

// The reference stays valid until the program's static objects are destroyed. If reading or
// parsing throws, the static does not count as made: the exception reaches the caller, and the
// next call tries again from the start.
const Tables& tables() {
    // A function-local static is made once, whichever thread asks first; the others wait for it.
    static const Tables loaded = [] {
        QFile file(QString::fromLatin1(kTablesResource));
        if (!file.open(QIODevice::ReadOnly))
            throw TablesError(QStringLiteral("Statutory tables: the program's data file %1 cannot be read")
                                  .arg(QString::fromLatin1(kTablesResource)));
        return parseTables(file.readAll());
    }();
    return loaded;
}

} // namespace statutory
