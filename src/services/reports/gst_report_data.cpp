/*
 * Does the summing behind a GST report and lays out its texts and payment table. Sale lines reach
 * an HSN entry by code and rate, their product names are noted aside, and settleProducts later
 * folds those names into the entries. Reports are merged field by field and entry by entry. For
 * payment, the output and credit amounts are netted of returns, turned into whole paise and set
 * off against each other in a fixed order, and the result is spread over rows in rupees.
 */
#include "services/reports/gst_report_data.h"

#include <algorithm>

#include <QDate>
#include <QLocale>
#include <bit>
#include <iterator>
#include <utility>

#include "utils/money.h"
#include "utils/round.h"

// Case is ignored first and only breaks ties, so "Soap" and "soap" sort side by side yet stay two
// names. Sorting, the unions and the comparisons in unite all rely on this one order.
bool HsnWiseSummary::inNameOrder(const QString& a, const QString& b) {
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

void HsnWiseSummary::addProduct(const QString& product) { addProducts({product}); }

namespace {

// The names of `a` and `b` (each in name order, each name once) together, in name order, each once.
QStringList unionOf(const QStringList& a, const QStringList& b) {
    QStringList merged;
    merged.reserve(a.size() + b.size());
    std::set_union(a.cbegin(), a.cend(), b.cbegin(), b.cend(), std::back_inserter(merged), &HsnWiseSummary::inNameOrder);
    return merged;
}

} // namespace

// Joins another side's names, given in name order and each once, where count is how many names
// that side stands for and exact tells whether that number is certain. The new count is worked
// from the full union, so the list may be cut only afterwards.
void HsnWiseSummary::unite(const QStringList& names, int count, bool exact) {
    // Each side lists its first names, so the first names of both together are among those listed.
    QStringList merged = unionOf(products, names);
    // A list is whole when it holds as many names as its exact count says.
    const bool wholeHere = productCountExact && productCount == products.size();
    const bool wholeThere = exact && count == names.size();
    // A side listed whole whose names all come before the other side's last listed one is known
    // name by name against the other: its names not listed there are the ones it adds.
    const auto before = [](const QStringList& whole, const QStringList& listed) {
        // Beyond the last listed name nothing is known of a cut list, so a whole list reaching
        // past it cannot be compared name by name.
        return whole.isEmpty() || (!listed.isEmpty() && !inNameOrder(listed.last(), whole.last()));
    };
    // With A, C whole here and A, B, D listed there out of 10, the union has 4 names, one more
    // than the 3 listed there. C sorts before D and is not listed, so it is new, and the count
    // becomes 10 + 1 = 11.
    if (wholeHere && exact && (wholeThere || before(products, names))) {
        productCount = count + int(merged.size() - names.size());
    } else if (wholeThere && productCountExact && before(names, products)) {
        productCount += int(merged.size() - products.size());
    } else {
        // The overlap cannot be known here, so the largest of the three numbers is kept as a lower
        // bound and the count stays inexact from then on.
        productCount = std::max({int(merged.size()), productCount, count});
        productCountExact = false;
    }
    // Two whole lists make a whole one; once either side was cut, so is what they make.
    if (!(wholeHere && wholeThere) && merged.size() > kListed) merged.resize(kListed);
    products = std::move(merged);
    description = describe(products, productCount, productCountExact);
}

// Blank names are dropped and the rest trimmed, packed into the front of the same list; kept never
// runs ahead of the name being read. If none are left, the summary is not touched.
void HsnWiseSummary::addProducts(QStringList names) {
    qsizetype kept = 0;
    for (QString& n : names) {
        QString name = n.trimmed();
        if (!name.isEmpty()) names[kept++] = std::move(name);
    }
    names.resize(kept);
    if (names.isEmpty()) return;
    // Sorting has to come first, as unique drops only neighbouring repeats and unite expects name
    // order.
    std::sort(names.begin(), names.end(), &inNameOrder);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    unite(names, int(names.size()), true);
}

// productCount is left alone, so a list cut here falls short of its count and unite no longer
// takes it as whole.
void HsnWiseSummary::keepFirstNames() {
    if (products.size() > kListed) products.resize(kListed);
}

QString HsnWiseSummary::describe(const QStringList& listed, int count, bool exact) {
    // For an exact count of 12 above kListed this gives "A, B and 10 other products"; an inexact
    // count gives no number. The size check guards the two names read below.
    if (count > kListed && listed.size() >= 2) {
        const QString firstTwo = listed[0] + QStringLiteral(", ") + listed[1];
        return exact ? firstTwo + QStringLiteral(" and %1 other products").arg(count - 2)
                     : firstTwo + QStringLiteral(" and other products");
    }
    switch (listed.size()) {
    case 0: return QString();
    case 1: return listed[0];
    case 2: return listed[0] + QStringLiteral(" and ") + listed[1];
    default: return listed[0] + QStringLiteral(", ") + listed[1] + QStringLiteral(" and ") + listed[2];
    }
}

// The code and rate are not merged, as they identify the entry. A side without products skips
// unite, which leaves the names and description as they were.
void HsnWiseSummary::mergeFrom(const HsnWiseSummary& other) {
    if (!other.products.isEmpty() || other.productCount > 0)
        unite(other.products, other.productCount, other.productCountExact);
    // The first unit found is kept, so the order of merging decides between differing units.
    if (uqc.isEmpty()) uqc = other.uqc;
    quantity += other.quantity;
    totalValue += other.totalValue;
    returnQuantity += other.returnQuantity;
    returnTotalValue += other.returnTotalValue;
    returnIgst += other.returnIgst;
    taxableValue += other.taxableValue;
    cgst += other.cgst;
    sgst += other.sgst;
    igst += other.igst;
    returnTaxableValue += other.returnTaxableValue;
    returnCgst += other.returnCgst;
    returnSgst += other.returnSgst;
}

QString HsnWiseSummary::rateText(double gstRate) {
    // The shortest text that reads back as the same double, with ".0" for whole numbers.
    QString text = QString::number(gstRate, 'g', QLocale::FloatingPointShortest);
    // 18 becomes "18.0" while 0.25 stays as it is. The letters looked for belong to exponents,
    // "nan" and "inf", which must not get a decimal part.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

// Code 8471 at 18 gives "8471_18.0", and an empty code at 5 gives "N/A_5.0".
QString HsnWiseSummary::keyOf(const QString& hsnCode, double gstRate) {
    return (hsnCode.isEmpty() ? QStringLiteral("N/A") : hsnCode) + u'_' + rateText(gstRate);
}

// An entry already under the key is returned as it stands, and the code and rate passed in are
// then ignored. New entries go to the end, so the order is that of first meeting.
HsnWiseSummary& HsnSummaryMap::findOrAdd(const QString& key, const QString& hsnCode, double gstRate) {
    if (const auto it = m_index.constFind(key); it != m_index.constEnd()) return m_entries[*it].summary;
    HsnWiseSummary fresh;
    fresh.hsnCode = hsnCode;
    fresh.gstRate = gstRate;
    // The size before the push is the position the new entry is about to take.
    m_index.insert(key, m_entries.size());
    m_entries.push_back({key, fresh});
    return m_entries.back().summary;
}

// Remembers the position for each code and exact rate, so repeated lines need not build the text
// key. Two pairs may share an entry: an empty code and "N/A" at the same rate lead to the same
// key.
size_t HsnSummaryMap::indexOfCode(const QString& hsnCode, double gstRate) {
    const std::pair<QString, quint64> code(hsnCode, std::bit_cast<quint64>(gstRate));
    if (const auto it = m_byCode.constFind(code); it != m_byCode.constEnd()) return *it;
    const QString key = HsnWiseSummary::keyOf(hsnCode, gstRate);
    findOrAdd(key, hsnCode.isEmpty() ? QStringLiteral("N/A") : hsnCode, gstRate);
    const size_t at = m_index.value(key);
    m_byCode.insert(code, at);
    return at;
}

HsnWiseSummary& HsnSummaryMap::findOrAddCode(const QString& hsnCode, double gstRate) {
    return m_entries[indexOfCode(hsnCode, gstRate)].summary;
}

// Only notes the product name; the entry's names, count and description do not show it until
// settleProducts runs.
HsnWiseSummary& HsnSummaryMap::addLine(const QString& hsnCode, double gstRate, const QString& product) {
    const size_t at = indexOfCode(hsnCode, gstRate);
    // Entries made by the other lookups get no slot here, so the list of notes may lag behind the
    // entries by more than one.
    if (m_noted.size() <= at) m_noted.resize(at + 1);
    m_noted[at] << product;
    return m_entries[at].summary;
}

// Each entry's noted names are sorted and joined in one go rather than line by line. The exchange
// empties the notes, so a second call adds nothing twice.
void HsnSummaryMap::settleProducts() {
    for (size_t i = 0; i < m_noted.size(); ++i)
        if (!m_noted[i].isEmpty()) m_entries[i].summary.addProducts(std::exchange(m_noted[i], QStringList()));
}

void HsnSummaryMap::keepFirstNames() {
    for (Entry& e : m_entries) e.summary.keepFirstNames();
}

const HsnWiseSummary* HsnSummaryMap::find(const QString& key) const {
    const auto it = m_index.constFind(key);
    return it == m_index.constEnd() ? nullptr : &m_entries[*it].summary;
}

QString GstReportData::periodLabel() const {
    // A quarter takes precedence over the month, and month 0 stands for the whole year. Quarter 1
    // of 2025 reads "Q1 2025  (Apr–Jun)"; a quarter outside 1 to 4 gets empty brackets.
    if (quarter) {
        static const char* const kMonths[] = {"Apr–Jun", "Jul–Sep", "Oct–Dec", "Jan–Mar"};
        const int q = *quarter;
        const QString months = q >= 1 && q <= 4 ? QString::fromUtf8(kMonths[q - 1]) : QString();
        return QStringLiteral("Q%1 %2  (%3)").arg(q).arg(year).arg(months);
    }
    if (month == 0) return QStringLiteral("FY %1").arg(year);
    // The C locale keeps month names in English whatever the system language.
    return QLocale::c().toString(QDate(year, month, 1), QStringLiteral("MMMM yyyy"));
}

// Adds amounts, counts and HSN entries only; the period and any set-off held by this report stay
// as they are. A new field that is to be summed must be added here as well.
void GstReportData::merge(const GstReportData& o) {
    totalTaxableValue += o.totalTaxableValue;
    outputCgst += o.outputCgst;
    outputSgst += o.outputSgst;
    outputIgst += o.outputIgst;
    purchaseTaxableValue += o.purchaseTaxableValue;
    itcCgst += o.itcCgst;
    itcSgst += o.itcSgst;
    itcIgst += o.itcIgst;
    salesReturnTaxable += o.salesReturnTaxable;
    salesReturnCgst += o.salesReturnCgst;
    salesReturnSgst += o.salesReturnSgst;
    salesReturnIgst += o.salesReturnIgst;
    purchaseReturnTaxable += o.purchaseReturnTaxable;
    purchaseReturnCgst += o.purchaseReturnCgst;
    purchaseReturnSgst += o.purchaseReturnSgst;
    purchaseReturnIgst += o.purchaseReturnIgst;
    intraStateTaxable += o.intraStateTaxable;
    intraStateCgst += o.intraStateCgst;
    intraStateSgst += o.intraStateSgst;
    interStateTaxable += o.interStateTaxable;
    interStateIgst += o.interStateIgst;
    registeredItcCgst += o.registeredItcCgst;
    registeredItcSgst += o.registeredItcSgst;
    registeredItcIgst += o.registeredItcIgst;
    unregisteredItcCgstOrIgst += o.unregisteredItcCgstOrIgst;
    unregisteredItcSgst += o.unregisteredItcSgst;
    unregisteredPurchaseValue += o.unregisteredPurchaseValue;
    nilRatedTaxable += o.nilRatedTaxable;
    salesReturnNilRated += o.salesReturnNilRated;
    registeredBatchCount += o.registeredBatchCount;
    unregisteredBatchCount += o.unregisteredBatchCount;
    totalInvoices += o.totalInvoices;
    b2bInvoices += o.b2bInvoices;
    invoicesMissingHsn += o.invoicesMissingHsn;
    b2bMissingGstin += o.b2bMissingGstin;
    for (const HsnSummaryMap::Entry& e : o.hsnSummary.entries())
        hsnSummary.findOrAdd(e.key, e.summary.hsnCode, e.summary.gstRate).mergeFrom(e.summary);
}

namespace {
// Rounded to two decimals first, so that the set-off runs on whole paise and its subtractions are
// exact.
qint64 toPaise(double rupees) { return Money::of(round2(rupees)).paise(); }
double rupeesOf(qint64 paise) { return double(paise) / 100.0; }
} // namespace

// The first index of used is the head whose credit pays, the second the head being paid.
qint64 GstSetOff::setOffAgainst(int against) const {
    qint64 sum = 0;
    for (int from = 0; from < GstHeads::count; ++from) sum += used[from][against];
    return sum;
}

GstSetOff GstSetOff::work(const GstHeads& creditIn, const GstHeads& credit, const GstHeads& output) {
    GstSetOff s;
    s.creditIn = creditIn;
    s.credit = credit;
    s.output = output;
    GstHeads available, owed;
    for (int h = 0; h < GstHeads::count; ++h) {
        // A negative output, when returns exceed sales, acts as credit, and a negative credit acts
        // as tax owed. An output of -500 therefore makes 500 available and leaves nothing owed on
        // that side.
        available[h] = creditIn[h] + std::max<qint64>(credit[h], 0) + std::max<qint64>(-output[h], 0);
        owed[h] = std::max<qint64>(output[h], 0) + std::max<qint64>(-credit[h], 0);
    }
    // Takes the smaller of what is available and what is owed and lowers both, so each later call
    // sees only what earlier ones left.
    const auto use = [&](int from, int against) {
        const qint64 amount = std::max<qint64>(0, std::min(available[from], owed[against]));
        available[from] -= amount;
        owed[against] -= amount;
        s.used[from][against] += amount;
    };
    // The order decides the result. With IGST credit 1000, CGST and SGST credit 100 each, and
    // output of 600 IGST, 300 CGST and 300 SGST, the IGST credit pays 600, 300 and 100. SGST
    // credit pays another 100, leaving 100 in cash, while the CGST credit of 100 is carried on, as
    // CGST and SGST credit are not used against each other.
    use(GstHeads::igst, GstHeads::igst);
    use(GstHeads::igst, GstHeads::cgst);
    use(GstHeads::igst, GstHeads::sgst);
    use(GstHeads::cgst, GstHeads::cgst);
    use(GstHeads::cgst, GstHeads::igst);
    use(GstHeads::sgst, GstHeads::sgst);
    use(GstHeads::sgst, GstHeads::igst);
    use(GstHeads::cess, GstHeads::cess);
    s.cash = owed;
    s.creditOut = available;
    return s;
}

// Expects the months in date order. Credit brought in comes from the first month and credit
// carried out from the last, because adding up balances that pass from month to month would count
// the same credit repeatedly; the other amounts are summed.
GstSetOff GstSetOff::over(const std::vector<GstSetOff>& months) {
    GstSetOff s;
    if (months.empty()) return s;
    s.creditIn = months.front().creditIn;
    s.creditOut = months.back().creditOut;
    for (const GstSetOff& m : months)
        for (int h = 0; h < GstHeads::count; ++h) {
            s.credit[h] += m.credit[h];
            s.output[h] += m.output[h];
            s.cash[h] += m.cash[h];
            for (int against = 0; against < GstHeads::count; ++against) s.used[h][against] += m.used[h][against];
        }
    return s;
}

// Netted of sales returns before rounding. A head may come out negative, which GstSetOff::work
// treats as credit.
GstHeads GstReportData::outputHeads() const {
    GstHeads h;
    h[GstHeads::igst] = toPaise(outputIgst - salesReturnIgst);
    h[GstHeads::cgst] = toPaise(outputCgst - salesReturnCgst);
    h[GstHeads::sgst] = toPaise(outputSgst - salesReturnSgst);
    return h;
}

GstHeads GstReportData::creditHeads() const {
    GstHeads h;
    h[GstHeads::igst] = toPaise(itcIgst - purchaseReturnIgst);
    h[GstHeads::cgst] = toPaise(itcCgst - purchaseReturnCgst);
    h[GstHeads::sgst] = toPaise(itcSgst - purchaseReturnSgst);
    return h;
}

// A set-off already stored in the report wins; otherwise one is worked from this report's figures
// alone, with a default GstHeads as the credit brought in.
GstSetOff GstReportData::settled() const {
    return setOff ? *setOff : GstSetOff::work(GstHeads{}, creditHeads(), outputHeads());
}

std::vector<GstPaymentRow> GstReportData::paymentRows() const {
    const GstSetOff s = settled();
    // The names must follow the order of the GstHeads indices, as the loop pairs them by position.
    static const char* const kHeads[GstHeads::count] = {"IGST", "CGST", "SGST/UTGST", "Cess"};
    std::vector<GstPaymentRow> rows;
    GstPaymentRow total;
    total.head = QStringLiteral("TOTAL");
    for (int h = 0; h < GstHeads::count; ++h) {
        GstPaymentRow r;
        r.head = QString::fromLatin1(kHeads[h]);
        r.output = rupeesOf(s.output[h]);
        r.creditIn = rupeesOf(s.creditIn[h]);
        r.credit = rupeesOf(s.credit[h]);
        // Read down the column: the row is the head being paid, and paidBy tells which head's
        // credit paid it.
        for (int from = 0; from < GstHeads::count; ++from) r.paidBy[from] = rupeesOf(s.used[from][h]);
        r.setOff = rupeesOf(s.setOffAgainst(h));
        r.cash = rupeesOf(s.cash[h]);
        r.creditOut = rupeesOf(s.creditOut[h]);
        // Negative when more credit is carried on than cash is due.
        r.net = rupeesOf(s.cash[h] - s.creditOut[h]);
        total.output += r.output;
        total.creditIn += r.creditIn;
        total.credit += r.credit;
        for (int from = 0; from < GstHeads::count; ++from) total.paidBy[from] += r.paidBy[from];
        total.setOff += r.setOff;
        total.cash += r.cash;
        total.creditOut += r.creditOut;
        total.net += r.net;
        rows.push_back(r);
    }
    // Sums of whole paise: round2 takes away the crumbs of adding doubles.
    for (double* cell : {&total.output, &total.creditIn, &total.credit, &total.setOff, &total.cash, &total.creditOut,
                         &total.net})
        *cell = round2(*cell);
    for (double& cell : total.paidBy) cell = round2(cell);
    rows.push_back(total);
    return rows;
}
