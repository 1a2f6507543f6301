/*
 * Works out what is shown and exported for a list of journal entries: filtered and grouped lists,
 * sums, counts per type, labels and the two export tables. The functions keep no state beyond
 * constant lookup tables, leave their input unchanged and return new values. filtered() chooses
 * and orders the entries; the grouping functions then split a list by local date and keep the
 * order they are given, so sorting comes first. The type rankings depend on stable sorts to settle
 * ties by the order in which types are met.
 */
#include "screens/accounting/journal_figures.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <map>

#include "services/statements/financial_year.h"
#include "services/statements/statement_format.h"
#include "widgets/theme_tones.h"

namespace JournalFigures {

namespace {

// A fixed locale, so that month keys and exported dates come out the same whatever the system's
// language is.
const QLocale& english() {
    static const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    return locale;
}

// Groups keyed by `keyOf`, the keys in ascending text order, entries in the given order.
template <class Key>
std::vector<Group> groupAscending(const std::vector<JournalEntry>& entries, Key keyOf) {
    // The map does the sorting, by text, so a key needs a form whose text order is its date order:
    // year first and months with two digits.
    std::map<QString, std::vector<JournalEntry>> map;
    for (const JournalEntry& e : entries) map[keyOf(e)].push_back(e);
    std::vector<Group> out;
    out.reserve(map.size());
    // The entry lists are moved out, but the keys are copied because a map's keys are const.
    for (auto& [key, list] : map) out.emplace_back(key, std::move(list));
    return out;
}

// Counts and debit amounts per type, in first-seen order (the sorts that follow are stable).
std::vector<TypeCount> countTypes(const std::vector<JournalEntry>& entries) {
    std::vector<TypeCount> out;
    // Holds positions in `out` and not pointers, since push_back may move the elements.
    QHash<QString, int> index;
    for (const JournalEntry& e : entries) {
        auto it = index.find(e.referenceType);
        if (it == index.end()) {
            it = index.insert(e.referenceType, int(out.size()));
            out.push_back({e.referenceType, 0, 0});
        }
        TypeCount& t = out[size_t(*it)];
        // An entry counts as many times as its standsFor says, while its debit total is added
        // once, unscaled.
        t.count += e.standsFor;
        t.amount += e.debitTotal();
    }
    return out;
}

} // namespace

// "All" is a marker that choiceLabel() and filtered() test for. The other values are compared with
// an entry's referenceType as they are, so a change in spelling or case would make the filter find
// nothing.
const QStringList& typeChoices() {
    static const QStringList list = {
        QStringLiteral("All"),         QStringLiteral("invoice"),         QStringLiteral("purchase"),
        QStringLiteral("wage"),        QStringLiteral("expense"),         QStringLiteral("paymentReceived"),
        QStringLiteral("paymentMade"), QStringLiteral("refundGiven"),     QStringLiteral("refundReceived"),
        QStringLiteral("contra"),      QStringLiteral("manual"),          QStringLiteral("salesReturn"),
        QStringLiteral("purchaseReturn")};
    return list;
}

QString choiceLabel(const QString& value) {
    return value == QLatin1String("All") ? QStringLiteral("All Types") : styleOf(value).shortLabel;
}

QString glyph(const QString& iconName) {
    static const QHash<QString, QString> glyphs = {
        {QStringLiteral("sell"), QStringLiteral("🏷")},
        {QStringLiteral("shopping_cart"), QStringLiteral("🛒")},
        {QStringLiteral("keyboard_return"), QStringLiteral("↺")},
        {QStringLiteral("assignment_return"), QStringLiteral("↩")},
        {QStringLiteral("arrow_circle_down"), QStringLiteral("⬇")},
        {QStringLiteral("arrow_circle_up"), QStringLiteral("⬆")},
        {QStringLiteral("money_off"), QStringLiteral("⊖")},
        {QStringLiteral("savings"), QStringLiteral("⊕")},
        {QStringLiteral("receipt_long"), QStringLiteral("🧾")},
        {QStringLiteral("people"), QStringLiteral("👥")},
        {QStringLiteral("swap_horiz"), QStringLiteral("⇄")},
        {QStringLiteral("edit_note"), QStringLiteral("✎")},
        {QStringLiteral("tune"), QStringLiteral("⚙")},
    };
    // An icon name that is not in the table gets the same arrows as swap_horiz.
    return glyphs.value(iconName, QStringLiteral("⇄"));
}

const TxStyle& styleOf(const QString& referenceType) {
    // An empty type is looked up as no type at all, not as a key made of empty text.
    return txStyleForKey(referenceType.isEmpty() ? std::nullopt : std::optional<QString>(referenceType));
}

// fromRgba() also takes the alpha from the number, so a style colour needs its top byte set: with
// 0 there it would be fully transparent.
QColor colorOf(const QString& referenceType) { return QColor::fromRgba(styleOf(referenceType).color); }

double sumDr(const std::vector<JournalEntry>& entries) {
    double sum = 0;
    for (const JournalEntry& e : entries) sum += e.debitTotal();
    return sum;
}

double sumCr(const std::vector<JournalEntry>& entries) {
    double sum = 0;
    for (const JournalEntry& e : entries) sum += e.creditTotal();
    return sum;
}

// Compares with a tolerance because sums of doubles seldom meet exactly: 0.1 + 0.2 is not equal to
// 0.3.
bool isBalanced(double debit, double credit) { return StatementFormat::withinPaisa(debit - credit); }

bool isBalanced(const std::vector<JournalEntry>& entries) { return isBalanced(sumDr(entries), sumCr(entries)); }

QString money(double amount) { return StatementFormat::amount(amount); }

QString compact(double amount) { return StatementFormat::compactAmount(amount, StatementFormat::CompactSign::Keep); }

QString shortRef(const QString& reference) {
    // Keeps the end of a long reference. Up to 14 characters stay whole; 15 become an ellipsis and
    // the last 12, so "ABCDEFGHIJKLMNO" reads "…DEFGHIJKLMNO".
    return reference.size() > 14 ? QStringLiteral("…") + reference.right(12) : reference;
}

std::vector<JournalEntry> filtered(const std::vector<JournalEntry>& entries, const Filter& filter) {
    std::vector<JournalEntry> out;
    const bool byType = filter.type != QLatin1String("All");
    // Lowered once before the loop, so matches() is always given lower-case text. An empty search
    // lets every entry of the chosen type through.
    const QString query = filter.search.toLower();
    for (const JournalEntry& e : entries) {
        if (byType && e.referenceType != filter.type) continue;
        if (!query.isEmpty() && !e.matches(query)) continue;
        out.push_back(e);
    }
    // Entries with the same date and time keep their input order in both directions; turning the
    // sort round does not reverse them.
    std::stable_sort(out.begin(), out.end(), [newest = filter.newestFirst](const JournalEntry& a, const JournalEntry& b) {
        return newest ? a.entryDate > b.entryDate : a.entryDate < b.entryDate;
    });
    return out;
}

std::vector<Group> groupByDate(const std::vector<JournalEntry>& entries, bool newestFirst) {
    // The day is the local one: with a local time of UTC+5:30, an entry at 20:00 UTC falls under
    // the next day.
    std::vector<Group> out = groupAscending(
        entries, [](const JournalEntry& e) { return e.entryDate.toLocalTime().date().toString(Qt::ISODate); });
    // Turns only the order of the days. The entries within a day stay as given, so the list should
    // already be sorted newest first.
    if (newestFirst) std::reverse(out.begin(), out.end());
    return out;
}

std::vector<Group> groupByMonth(const std::vector<JournalEntry>& entries) {
    return groupAscending(entries, [](const JournalEntry& e) {
        return english().toString(e.entryDate.toLocalTime().date(), QStringLiteral("yyyy-MM"));
    });
}

std::vector<Group> groupByQuarter(const std::vector<JournalEntry>& entries) {
    // The year in front is the one the financial year starts in, not the calendar year, so a
    // quarter that falls after New Year still sorts with the financial year it belongs to.
    return groupAscending(entries, [](const JournalEntry& e) {
        const QDate d = e.entryDate.toLocalTime().date();
        return QString::number(fyStartYear(d)) + u'-' + quarterName(d);
    });
}

std::vector<Group> groupByFY(const std::vector<JournalEntry>& entries) {
    // A start year of 2024 gives the key "2024-2025".
    return groupAscending(entries, [](const JournalEntry& e) {
        const int y = fyStartYear(e.entryDate.toLocalTime().date());
        return QString::number(y) + u'-' + QString::number(y + 1);
    });
}

// Expects the bare quarter name. A whole key from groupByQuarter(), with the year in front,
// matches none of these and gets the muted ink.
QColor quarterColor(const QString& quarter) {
    if (quarter == QLatin1String("Q1")) return tone::accent;
    if (quarter == QLatin1String("Q2")) return tone::success;
    if (quarter == QLatin1String("Q3")) return tone::warning;
    if (quarter == QLatin1String("Q4")) return tone::purple;
    return tone::inkMuted;
}

int entryCount(const std::vector<JournalEntry>& entries, const std::function<bool(const QString&)>& ofType) {
    int n = 0;
    // `||` binds tighter than `?:`, so the whole test picks between standsFor and 0. An empty
    // function means all types count, and it has to be tested first because calling an empty
    // std::function throws.
    for (const JournalEntry& e : entries) n += !ofType || ofType(e.referenceType) ? e.standsFor : 0;
    return n;
}

int revenueCount(const std::vector<JournalEntry>& entries) {
    return entryCount(entries, [](const QString& t) { return t == u"invoice" || t == u"paymentReceived"; });
}

int costCount(const std::vector<JournalEntry>& entries) {
    static const QStringList costs = {QStringLiteral("expense"), QStringLiteral("wage"), QStringLiteral("purchase"),
                                      QStringLiteral("paymentMade")};
    return entryCount(entries, [](const QString& t) { return costs.contains(t); });
}

// At most three types, the most frequent first. Equal counts keep the first-seen order of
// countTypes(), so the order of the entries affects who makes the cut.
std::vector<TypeCount> topTypes(const std::vector<JournalEntry>& entries) {
    std::vector<TypeCount> out = countTypes(entries);
    std::stable_sort(out.begin(), out.end(), [](const TypeCount& a, const TypeCount& b) { return a.count > b.count; });
    if (out.size() > 3) out.resize(3);
    return out;
}

// Gives the ranking from ready tallies when the entries themselves are not at hand. The amounts
// are left at 0, so the result is not fit for breakdownText().
std::vector<TypeCount> topTypes(const std::map<QString, AccountingService::TypeTally>& tallies, bool newestFirst) {
    // The list meets a type first at its newest entry when newest first, else at its oldest.
    std::vector<std::pair<qint64, TypeCount>> met;
    // Negating the newest time lets one ascending sort serve both orders: newest times of 300 and
    // 100 become −300 and −100, which puts the type with 300 first.
    for (const auto& [type, t] : tallies) met.push_back({newestFirst ? -t.newestMs : t.oldestMs, {type, t.count, 0}});
    std::stable_sort(met.begin(), met.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TypeCount> out;
    for (auto& m : met) out.push_back(std::move(m.second));
    // This second sort has to be stable, as the first one only settles the order among types with
    // equal counts.
    std::stable_sort(out.begin(), out.end(), [](const TypeCount& a, const TypeCount& b) { return a.count > b.count; });
    if (out.size() > 3) out.resize(3);
    return out;
}

// Ranks by debit amount instead of count and keeps all the types; equal amounts stay in first-seen
// order.
std::vector<TypeCount> typeBreakdown(const std::vector<JournalEntry>& entries) {
    std::vector<TypeCount> out = countTypes(entries);
    std::stable_sort(out.begin(), out.end(),
                     [](const TypeCount& a, const TypeCount& b) { return a.amount > b.amount; });
    return out;
}

QString breakdownText(const TypeCount& t) {
    return styleOf(t.type).shortLabel + QStringLiteral(": ") + QString::number(t.count) + QStringLiteral("  ₹") +
           compact(t.amount);
}

// One height per month, relative to the largest debit sum: 500, 1,000 and 250 give 0.5, 1 and
// 0.25. When no sum is above zero, all the heights are 0 instead of the result of a division by
// zero.
std::vector<double> barFractions(const std::vector<Group>& months) {
    std::vector<double> sums;
    double largest = 0;
    for (const Group& g : months) {
        sums.push_back(sumDr(g.second));
        largest = std::max(largest, sums.back());
    }
    for (double& s : sums) s = largest > 0 ? s / largest : 0;
    return sums;
}

QString pdfNarration(const QString& narration) {
    return narration.size() > 28 ? narration.left(28) + QStringLiteral("…") : narration;
}

// Headers, widths and row cells are matched by position, six of each, so a new column has to go
// into all three.
PdfTable pdfTable(const std::vector<JournalEntry>& entries, const QDateTime& from, const QDateTime& to) {
    PdfTable t;
    t.title = QStringLiteral("Journal Entries");
    t.subtitle = FinancialYear::longDay(from.date()) + QStringLiteral(" — ") + FinancialYear::longDay(to.date());
    t.headers = {QStringLiteral("Date"),    QStringLiteral("Narration"), QStringLiteral("Type"),
                 QStringLiteral("Account"), QStringLiteral("Debit (₹)"), QStringLiteral("Credit (₹)")};
    t.widths = {1.0, 2.5, 1.0, 2.0, 1.2, 1.2};
    for (const JournalEntry& e : entries) {
        const QString day = english().toString(e.entryDate.toLocalTime().date(), QStringLiteral("dd/MM/yy"));
        // One row per line of an entry, with the entry's date, narration and type repeated. A side
        // that is zero is left blank, so each amount stands out in its column.
        for (const JournalEntryLine& l : e.lines)
            t.rows.push_back({day, pdfNarration(e.narration), e.referenceType.toUpper(), l.accountName,
                              l.debitAmount > 0 ? money(l.debitAmount) : QString(),
                              l.creditAmount > 0 ? money(l.creditAmount) : QString()});
    }
    // Counts entries, not rows: two entries of three lines each give six rows and "Total Entries:
    // 2". An entry without lines is counted too, though it has no row.
    t.footer = QStringLiteral("Total Entries: ") + QString::number(entries.size());
    return t;
}

ExcelTable excelTable(const std::vector<JournalEntry>& entries, const QDateTime& from, const QDateTime& to) {
    ExcelTable t;
    t.title = QStringLiteral("Journal Entries ") + FinancialYear::longDay(from.date()) + QStringLiteral(" to ") +
              FinancialYear::longDay(to.date());
    t.headers = {QStringLiteral("Date"),    QStringLiteral("Narration"), QStringLiteral("Type"),
                 QStringLiteral("Reference"), QStringLiteral("Account"), QStringLiteral("Debit (₹)"),
                 QStringLiteral("Credit (₹)")};
    for (const JournalEntry& e : entries) {
        const QString day = english().toString(e.entryDate.toLocalTime().date(), QStringLiteral("dd/MM/yyyy"));
        // Differs from the PDF rows in keeping the whole narration, adding the reference, blank
        // when there is none, and passing the amounts as numbers, zeros included, instead of
        // formatted text.
        for (const JournalEntryLine& l : e.lines)
            t.rows.push_back({day, e.narration, e.referenceType.toUpper(), e.referenceId.value_or(QString()),
                              l.accountName, l.debitAmount, l.creditAmount});
    }
    t.summary = QStringLiteral("Total Entries: ") + QString::number(entries.size());
    return t;
}

} // namespace JournalFigures
