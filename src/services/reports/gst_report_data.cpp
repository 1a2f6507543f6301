#include "services/reports/gst_report_data.h"

#include <algorithm>

#include <QDate>
#include <QLocale>
#include <bit>
#include <iterator>
#include <utility>

#include "utils/round.h"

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

void HsnWiseSummary::unite(const QStringList& names, int count, bool exact) {
    // Each side lists its first names, so the first names of both together are among those listed.
    QStringList merged = unionOf(products, names);
    const bool wholeHere = productCountExact && productCount == products.size();
    const bool wholeThere = exact && count == names.size();
    // A side listed whole whose names all come before the other side's last listed one is known
    // name by name against the other: its names not listed there are the ones it adds.
    const auto before = [](const QStringList& whole, const QStringList& listed) {
        return whole.isEmpty() || (!listed.isEmpty() && !inNameOrder(listed.last(), whole.last()));
    };
    if (wholeHere && exact && (wholeThere || before(products, names))) {
        productCount = count + int(merged.size() - names.size());
    } else if (wholeThere && productCountExact && before(names, products)) {
        productCount += int(merged.size() - products.size());
    } else {
        productCount = std::max({int(merged.size()), productCount, count});
        productCountExact = false;
    }
    // Two whole lists make a whole one; once either side was cut, so is what they make.
    if (!(wholeHere && wholeThere) && merged.size() > kListed) merged.resize(kListed);
    products = std::move(merged);
    description = describe(products, productCount, productCountExact);
}

void HsnWiseSummary::addProducts(QStringList names) {
    qsizetype kept = 0;
    for (QString& n : names) {
        QString name = n.trimmed();
        if (!name.isEmpty()) names[kept++] = std::move(name);
    }
    names.resize(kept);
    if (names.isEmpty()) return;
    std::sort(names.begin(), names.end(), &inNameOrder);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    unite(names, int(names.size()), true);
}

void HsnWiseSummary::keepFirstNames() {
    if (products.size() > kListed) products.resize(kListed);
}

QString HsnWiseSummary::describe(const QStringList& listed, int count, bool exact) {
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

void HsnWiseSummary::mergeFrom(const HsnWiseSummary& other) {
    if (!other.products.isEmpty() || other.productCount > 0)
        unite(other.products, other.productCount, other.productCountExact);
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
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

QString HsnWiseSummary::keyOf(const QString& hsnCode, double gstRate) {
    return (hsnCode.isEmpty() ? QStringLiteral("N/A") : hsnCode) + u'_' + rateText(gstRate);
}

HsnWiseSummary& HsnSummaryMap::findOrAdd(const QString& key, const QString& hsnCode, double gstRate) {
    if (const auto it = m_index.constFind(key); it != m_index.constEnd()) return m_entries[*it].summary;
    HsnWiseSummary fresh;
    fresh.hsnCode = hsnCode;
    fresh.gstRate = gstRate;
    m_index.insert(key, m_entries.size());
    m_entries.push_back({key, fresh});
    return m_entries.back().summary;
}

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

HsnWiseSummary& HsnSummaryMap::addLine(const QString& hsnCode, double gstRate, const QString& product) {
    const size_t at = indexOfCode(hsnCode, gstRate);
    if (m_noted.size() <= at) m_noted.resize(at + 1);
    m_noted[at] << product;
    return m_entries[at].summary;
}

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
    if (quarter) {
        static const char* const kMonths[] = {"Apr–Jun", "Jul–Sep", "Oct–Dec", "Jan–Mar"};
        const int q = *quarter;
        const QString months = q >= 1 && q <= 4 ? QString::fromUtf8(kMonths[q - 1]) : QString();
        return QStringLiteral("Q%1 %2  (%3)").arg(q).arg(year).arg(months);
    }
    if (month == 0) return QStringLiteral("FY %1").arg(year);
    return QLocale::c().toString(QDate(year, month, 1), QStringLiteral("MMMM yyyy"));
}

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

std::vector<GstPaymentRow> GstReportData::paymentRows() const {
    const auto row = [](const char* head, double output, double credit) {
        return GstPaymentRow{QString::fromLatin1(head), round2(output), round2(credit), round2(output - credit)};
    };
    std::vector<GstPaymentRow> rows = {
        row("IGST", outputIgst - salesReturnIgst, itcIgst - purchaseReturnIgst),
        row("CGST", outputCgst - salesReturnCgst, itcCgst - purchaseReturnCgst),
        row("SGST/UTGST", outputSgst - salesReturnSgst, itcSgst - purchaseReturnSgst),
    };
    GstPaymentRow total{QStringLiteral("TOTAL"), 0, 0, 0};
    for (const GstPaymentRow& r : rows) {
        total.output += r.output;
        total.credit += r.credit;
        total.net += r.net;
    }
    total.output = round2(total.output);
    total.credit = round2(total.credit);
    total.net = round2(total.net);
    rows.push_back(total);
    return rows;
}
