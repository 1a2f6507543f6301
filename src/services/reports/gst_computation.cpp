/*
 * Works out GST figures from a month's bills, sales returns, stock receipts and purchase returns.
 * `addMonth` adds them to a running report, while `gstr1` lays out the sheets of the return; both
 * read the same `GstPeriodDocuments` and `GstLookups` and change neither. They share the rules for
 * which lines count for GST, when a supply crosses states and how lines are summed by HSN code, so
 * a change to one of those helpers moves both results. Bills have to go in through `addInvoice`,
 * which keeps the index that finds a returned bill again. `gstr1` throws when a taxed line lacks
 * its code or its place of supply, where `addMonth` only counts bills with a missing code.
 */
#include <QLocale>
#include <algorithm>
#include <QTime>
#include <stdexcept>

#include "services/reports/gst_period.h"
#include "services/gst/gst_places.h"
#include "services/gst/gst_rules.h"
#include "utils/app_exception.h"
#include "utils/round.h"

QDateTime GstPeriodDocuments::monthStart(int month, int year) { return QDateTime(QDate(year, month, 1), QTime(0, 0)); }

// Going to the first of the next month and back one day finds the month's length: for February
// 2024 it goes to 1 March and back to the 29th, closing at 23:59:59.999.
QDateTime GstPeriodDocuments::monthEnd(int month, int year) {
    const QDate first(year, month, 1);
    return QDateTime(first.addMonths(1).addDays(-1), QTime(23, 59, 59, 999));
}

// Cells are placed by heading, so their order in the call does not matter and a heading left out
// stays an empty cell. A heading the sheet does not have throws instead of losing the value, and
// since the row is pushed last, the table is then unchanged.
void Gstr1Table::add(std::initializer_list<std::pair<const char*, Cell>> cells) {
    std::vector<Cell> row(size_t(headings.size()));
    for (const auto& [name, value] : cells) {
        const qsizetype at = headings.indexOf(QString::fromUtf8(name));
        if (at < 0) throw std::logic_error(std::string("no column ") + name + " in sheet " + sheet.toStdString());
        row[size_t(at)] = value;
    }
    rows.push_back(std::move(row));
}

// An unknown heading or a row past the end gives an empty cell, not an error.
Gstr1Table::Cell Gstr1Table::cell(size_t row, const QString& heading) const {
    const qsizetype at = headings.indexOf(heading);
    if (at < 0 || row >= rows.size()) return {};
    return rows[row][size_t(at)];
}

// Moves the texts out of the invoice, so the caller must not read them from it afterwards. The
// lines are not part of an `Invoice` here and have to be put into `lines` separately.
GstBill GstBill::of(Invoice&& i) {
    GstBill bill;
    bill.invoiceId = std::move(i.invoiceId);
    bill.invoiceNo = std::move(i.invoiceNo);
    bill.invoiceDate = i.invoiceDate;
    bill.customerId = std::move(i.customerId);
    bill.customerName = std::move(i.customerName);
    bill.customerGst = std::move(i.customerGst);
    bill.deliveryState = std::move(i.deliveryState);
    bill.totalAmount = i.totalAmount;
    return bill;
}

void GstPeriodDocuments::addInvoice(GstBill&& bill) {
    // The size before the push is the position the bill is about to take. When an id comes twice,
    // both bills stay in the list but lookups by id keep finding the first.
    if (!invoiceAt.contains(bill.invoiceId)) invoiceAt.insert(bill.invoiceId, qsizetype(invoices.size()));
    invoices.push_back(std::move(bill));
}

// Looks among the bills kept for returns first, then among the month's own. The pointer leads into
// this object's containers, so it must not be held across a later `addInvoice`, which can move the
// bills. An empty id gives null.
const GstBill* GstPeriodDocuments::bill(const QString& invoiceId) const {
    if (invoiceId.isEmpty()) return nullptr;
    if (const auto it = returnedInvoices.constFind(invoiceId); it != returnedInvoices.constEnd()) return &*it;
    const auto at = invoiceAt.constFind(invoiceId);
    return at == invoiceAt.constEnd() ? nullptr : &invoices[std::size_t(*at)];
}

// The month's own bills carry their lines themselves; those of other returned bills are in
// `returnedLines`. An unknown id gives a shared empty list, static so that the reference stays
// valid.
const std::vector<GstSaleLine>& GstPeriodDocuments::linesOf(const QString& invoiceId) const {
    static const std::vector<GstSaleLine> none;
    if (const auto at = invoiceAt.constFind(invoiceId); at != invoiceAt.constEnd())
        return invoices[std::size_t(*at)].lines;
    const auto it = returnedLines.constFind(invoiceId);
    return it == returnedLines.constEnd() ? none : *it;
}

// Null when the month has no such sheet, as with "docs" for a month before May 2025. The pointer
// is valid only as long as `tables` is left alone.
const Gstr1Table* Gstr1Data::table(const QString& sheet) const {
    for (const Gstr1Table& t : tables)
        if (t.sheet == sheet) return &t;
    return nullptr;
}

namespace GstComputation {

namespace {

// Named objects because `linesOf` returns a reference: a temporary empty list passed in its place
// would be gone before the caller's loop ran.
const std::vector<SalesReturnLineItem> kNoReturnLines;
const std::vector<PurchaseReturnLineItem> kNoPurchaseReturnLines;

// A document without an entry is treated as one with no lines, so it adds nothing to the sums.
template <class Map, class List>
const List& linesOf(const Map& map, const QString& id, const List& none) {
    const auto it = map.constFind(id);
    return it == map.constEnd() ? none : *it;
}

bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

// The lines of one bill or one credit note that share a rate. A taxed group of a b2b or b2cl
// document becomes one row of its sheet.
struct RateGroup {
    double rate = 0;
    double taxable = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
};

// Groups stay in the order their rates are first met. Lines of 100 at 5%, 200 at 12% and 50 at 5%
// give two groups, 150 at 5% and 200 at 12%. The rates are compared exactly, which works because
// they arrive as stored and are not calculated here.
void addToGroups(std::vector<RateGroup>& groups, double rate, double taxable, double cgst, double sgst, double igst) {
    RateGroup* group = nullptr;
    for (auto& g : groups)
        if (g.rate == rate) group = &g;
    if (!group) {
        groups.push_back({rate, 0, 0, 0, 0});
        group = &groups.back();
    }
    group->taxable += taxable;
    group->cgst += cgst;
    group->sgst += sgst;
    group->igst += igst;
}

// Null for a customer who is not in the lookups, so callers have to allow for that.
const Customer* customerOf(const GstLookups& k, const QString& id) {
    const auto it = k.customers.constFind(id);
    return it == k.customers.constEnd() ? nullptr : &*it;
}

// A bill as the return sees it: its table, its place and whether it crossed states.
struct BillSupply {
    SupplyKind kind = SupplyKind::b2cs;
    bool interState = false;
    std::optional<QString> place;
};

BillSupply supplyOf(const GstBill& invoice, const std::vector<GstSaleLine>& lines, const GstLookups& k) {
    BillSupply s;
    // The crossing comes first because both the kind and the place are worked out from it.
    s.interState = isInterState(lines, k.nonGstProductIds);
    s.kind = kindOf(invoice, s.interState);
    s.place = GstRules::placeOfSupply(invoice.deliveryState, customerOf(k, invoice.customerId), invoice.customerGst,
                                      s.interState, k.shop);
    return s;
}

QString placeUnknown(const QString& number) {
    return QStringLiteral("Place of supply unknown for invoice ") + number + QStringLiteral(".");
}

// The four rows of the nil-rated, exempt and non-GST table.
struct ExemptRows {
    double nil[4] = {0, 0, 0, 0};
    double nonGst[4] = {0, 0, 0, 0};
    // Gives 0 for registered across states, 1 for registered within the state, 2 and 3 for the
    // same two cases of unregistered buyers. The descriptions in `gstr1` are listed in this order
    // and have to change together with it.
    static int rowOf(bool registered, bool interState) { return (registered ? 0 : 2) + (interState ? 0 : 1); }
};

// Sums per key in the order first met.
template <class Key>
struct Ordered {
    std::vector<std::pair<Key, double>> entries;
    // A new key starts at zero, so a return without a matching sale leaves a negative sum. The
    // reference is good only until the next new key, which may move the entries.
    double& operator[](const Key& key) {
        for (auto& e : entries)
            if (e.first == key) return e.second;
        entries.emplace_back(key, 0.0);
        return entries.back().second;
    }
};

// Returns are summed in fields of their own and not taken off here; `hsnTable` subtracts them when
// it writes the row.
void addHsn(HsnSummaryMap& map, const QString& code, double rate, const QString& name, const QString& unit,
            double quantity, double taxable, double cgst, double sgst, double igst, bool isReturn) {
    HsnWiseSummary& s = map.addLine(code, rate, name);
    // The entry keeps the first unit code it gets; later lines do not replace it.
    if (s.uqc.isEmpty()) s.uqc = GstRules::uqcOf(unit);
    const double total = taxable + cgst + sgst + igst;
    if (isReturn) {
        s.returnQuantity += quantity;
        s.returnTotalValue += total;
        s.returnTaxableValue += taxable;
        s.returnCgst += cgst;
        s.returnSgst += sgst;
        s.returnIgst += igst;
    } else {
        s.quantity += quantity;
        s.totalValue += total;
        s.taxableValue += taxable;
        s.cgst += cgst;
        s.sgst += sgst;
        s.igst += igst;
    }
}

// A bill's line that counts for GST, into its code and rate.
void addLineHsn(HsnSummaryMap& map, const GstSaleLine& l) {
    // Reads the rate without checking it, so the line must have passed `isGstLine` first.
    addHsn(map, l.hsnCode, *l.gstRate, l.productName, l.unit, l.deliveredQuantity, l.amount, l.cgst, l.sgst, l.igst,
           false);
}

// The HSN code a returned line is reported under: its bill's line of the same product, else the product's.
QString returnedCode(const GstPeriodDocuments& d, const GstLookups& k, const SalesReturn& ret,
                     const SalesReturnLineItem& line) {
    // The code on the bill comes first, so that a return lowers the entry its sale went into even
    // if the product's code has been changed since. With no code on either side the result is
    // empty.
    for (const GstSaleLine& l : d.linesOf(ret.originalInvoiceId))
        if (l.productId == line.productId && !l.hsnCode.isEmpty()) return l.hsnCode;
    const auto product = k.products.constFind(line.productId);
    return product != k.products.constEnd() ? product->hsnCode.value_or(QString()) : QString();
}

// A sales return as the return sees it: the table, place and crossing of the bill it was made
// against (the month's or an earlier one), else — for a bill not stored — of its customer.
struct ReturnSupply {
    BillSupply supply;
    std::optional<QString> gstin;
};

// Through the bill, a note takes the kind its bill had: a small return against a b2cl bill is
// still b2cl, because the bill's total decides and not the note's.
ReturnSupply supplyOfReturn(const GstPeriodDocuments& d, const GstLookups& k, const SalesReturn& ret,
                            const std::vector<SalesReturnLineItem>& lines) {
    ReturnSupply out;
    if (const GstBill* bill = d.bill(ret.originalInvoiceId)) {
        out.supply = supplyOf(*bill, d.linesOf(bill->invoiceId), k);
        out.gstin = bill->customerGst;
        return out;
    }
    // Without the bill its total is not known, so the kind can only be b2b or b2cs here, never
    // b2cl. The crossing is read from the return's own IGST.
    const Customer* customer = customerOf(k, ret.customerId);
    out.supply.interState = isInterState(lines);
    const bool registered = customer && GstRules::isRegistered(customer->gstNumber);
    out.supply.kind = registered ? SupplyKind::b2b : SupplyKind::b2cs;
    // Trimmed and in capitals, unlike a GSTIN taken from a bill, which is passed on as it stands.
    if (registered) out.gstin = customer->gstNumber->trimmed().toUpper();
    // No bill means no delivery state to pass on, so the place has to come from the customer, the
    // GSTIN, the crossing and the shop.
    out.supply.place = GstRules::placeOfSupply(std::nullopt, customer, out.gstin, out.supply.interState, k.shop);
    return out;
}

// The month's returned lines into their codes and rates, after its bills' (with `registered` set,
// only the notes to registered buyers, or only the others).
void addReturnsHsn(HsnSummaryMap& map, const GstPeriodDocuments& d, const GstLookups& k,
                   std::optional<bool> registered = std::nullopt) {
    for (const SalesReturn& ret : d.salesReturns) {
        const auto& lines = linesOf(d.salesReturnLines, ret.returnId, kNoReturnLines);
        // Without a value in `registered` each return is taken. The `false` half holds both b2cl
        // and b2cs notes, so the two halves together cover the month without overlap.
        if (registered && (supplyOfReturn(d, k, ret, lines).supply.kind == SupplyKind::b2b) != *registered) continue;
        for (const SalesReturnLineItem& l : lines)
            if (!k.nonGstProductIds.contains(l.productId))
                addHsn(map, returnedCode(d, k, ret, l), l.gstRate, l.productName, l.unit, l.quantity, l.amount, l.cgst,
                       l.sgst, l.igst, true);
    }
}

// Writes what is left after returns: 10 sold and 2 returned show a quantity of 8. Amounts are
// rounded after the subtraction, so that two separately rounded figures cannot put the result a
// paisa off.
Gstr1Table hsnTable(const QString& sheet, const HsnSummaryMap& hsn) {
    Gstr1Table table(sheet, {"HSN", "Description", "UQC", "Total Quantity", "Total Value", "Rate", "Taxable Value",
                             "Integrated Tax Amount", "Central Tax Amount", "State/UT Tax Amount", "Cess Amount"});
    for (const HsnSummaryMap::Entry& e : hsn.entries()) {
        const HsnWiseSummary& h = e.summary;
        // The placeholder code "N/A" is written as an empty cell.
        table.add({{"HSN", h.hsnCode == QLatin1String("N/A") ? QString() : h.hsnCode},
                   {"Description", h.description},
                   {"UQC", h.uqc},
                   {"Total Quantity", h.quantity - h.returnQuantity},
                   {"Total Value", round2(h.totalValue - h.returnTotalValue)},
                   {"Rate", h.gstRate},
                   {"Taxable Value", round2(h.netTaxable())},
                   {"Integrated Tax Amount", round2(h.igst - h.returnIgst)},
                   {"Central Tax Amount", round2(h.cgst - h.returnCgst)},
                   {"State/UT Tax Amount", round2(h.sgst - h.returnSgst)},
                   {"Cess Amount", 0.0}});
    }
    return table;
}

// One row per number series of the documents of a kind: the first and last number, how many were
// issued (cancelled ones included, as the return counts them) and how many of those were cancelled.
void addDocumentRows(Gstr1Table& docs, const char* nature, const std::vector<std::pair<QString, bool>>& numbers) {
    struct Series {
        QString key;
        // Pairs of place and full number. They compare by the place first, so INV-9 comes before
        // INV-10, which a comparison of the texts would reverse.
        std::pair<qint64, QString> first, last;
        int total = 0;
        int cancelled = 0;
    };
    std::vector<Series> series;
    for (const auto& [number, cancelled] : numbers) {
        auto [key, place] = seriesOf(number);
        const std::pair<qint64, QString> at{place, number};
        auto it = std::find_if(series.begin(), series.end(), [&key](const Series& s) { return s.key == key; });
        if (it == series.end()) {
            series.push_back({std::move(key), at, at, 0, 0});
            it = series.end() - 1;
        }
        // Numbers may come in any order, and `docsTable` puts the cancelled bills after the
        // others, so the ends are found by comparison and not taken from the first and last number
        // met.
        it->first = std::min(it->first, at);
        it->last = std::max(it->last, at);
        ++it->total;
        if (cancelled) ++it->cancelled;
    }
    // Series are listed by the place of their lowest number, then by its text.
    std::sort(series.begin(), series.end(), [](const Series& a, const Series& b) { return a.first < b.first; });
    for (const Series& s : series)
        docs.add({{"Nature of Document", QString::fromUtf8(nature)},
                  {"Sr. No. From", s.first.second},
                  {"Sr. No. To", s.last.second},
                  {"Total Number", double(s.total)},
                  {"Cancelled", double(s.cancelled)}});
}

// With INV-1, INV-2 and INV-4 stored and INV-3 cancelled, the row runs from INV-1 to INV-4 with a
// total of 4 and 1 cancelled.
Gstr1Table docsTable(const GstPeriodDocuments& d) {
    Gstr1Table docs(QStringLiteral("docs"),
                    {"Nature of Document", "Sr. No. From", "Sr. No. To", "Total Number", "Cancelled"});
    std::vector<std::pair<QString, bool>> numbers;
    for (const GstBill& bill : d.invoices) numbers.emplace_back(bill.invoiceNo, false);
    for (const QString& no : d.cancelledInvoiceNos) numbers.emplace_back(no, true);
    addDocumentRows(docs, "Invoices for outward supply", numbers);
    // Emptied before reuse, or the bills would be counted again as credit notes.
    numbers.clear();
    for (const SalesReturn& ret : d.salesReturns)
        numbers.emplace_back(ret.returnNo, ret.status == QLatin1String("cancelled"));
    addDocumentRows(docs, "Credit Note", numbers);
    return docs;
}

} // namespace

// A line without a rate is outside GST, but one with a rate of 0 is inside: it counts as
// nil-rated. A product in `nonGst` is outside whatever rate its line holds.
bool isGstLine(const GstSaleLine& line, const QSet<QString>& nonGst) {
    return line.gstRate.has_value() && !nonGst.contains(line.productId);
}

// A single GST line with IGST makes the whole bill inter-state. A bill without lines is within the
// state.
bool isInterState(const std::vector<GstSaleLine>& lines, const QSet<QString>& nonGst) {
    for (const GstSaleLine& l : lines)
        if (isGstLine(l, nonGst) && GstRules::sign2(l.igst) > 0) return true;
    return false;
}

// Looks at each returned line, with no set of non-GST products to leave out.
bool isInterState(const std::vector<SalesReturnLineItem>& lines) {
    for (const SalesReturnLineItem& l : lines)
        if (GstRules::sign2(l.igst) > 0) return true;
    return false;
}

// A GSTIN on the bill decides first, whatever the total. The limit is the one for the bill's own
// date, and a total exactly at it stays b2cs. The total is rounded before the comparison so that a
// stray fraction from adding doubles cannot tip it over.
SupplyKind kindOf(const GstBill& invoice, bool interState) {
    if (present(invoice.customerGst)) return SupplyKind::b2b;
    if (interState && round2(invoice.totalAmount) > GstRules::largeInvoiceLimit(invoice.invoiceDate.date()))
        return SupplyKind::b2cl;
    return SupplyKind::b2cs;
}

// With `registered` unset it covers the whole month, with true the b2b bills and notes, with false
// the rest.
HsnSummaryMap hsnOf(const GstPeriodDocuments& d, const GstLookups& k, std::optional<bool> registered) {
    HsnSummaryMap map;
    for (const GstBill& invoice : d.invoices) {
        // Whether a bill is a b2b one depends on its buyer's GSTIN alone.
        if (registered && (kindOf(invoice, false) == SupplyKind::b2b) != *registered) continue;
        for (const GstSaleLine& l : invoice.lines)
            if (isGstLine(l, k.nonGstProductIds)) addLineHsn(map, l);
    }
    addReturnsHsn(map, d, k, registered);
    // Called once the bills and the returns are both in, the same order as in `addMonth`.
    map.settleProducts();
    return map;
}

// April 2025 still gets the single "hsn" sheet and May 2025 the split ones. `gstr1` ties the
// "docs" sheet to the same month.
bool splitsHsn(int month, int year) { return QDate(year, month, 1) >= QDate(2025, 5, 1); }

// Splits off the trailing digits: "INV/24-0012" gives the series "INV/24-" and the place 12, and
// "0042" gives an empty series and 42. Leading zeros do not split a series. `isDigit` also accepts
// digits of other scripts, so the code point is checked to let only ASCII ones into the place.
std::pair<QString, qint64> seriesOf(const QString& number) {
    qsizetype digitsFrom = number.size();
    // At most 18 digits make the place, so that it always fits; any before them stay in the series.
    while (digitsFrom > 0 && number.size() - digitsFrom < 18 && number[digitsFrom - 1].isDigit() &&
           number[digitsFrom - 1].unicode() < 128)
        --digitsFrom;
    // A number that does not end in a digit forms a series of its own, at place 0.
    if (digitsFrom == number.size()) return {number, 0};
    return {number.left(digitsFrom), number.mid(digitsFrom).toLongLong()};
}

// Only adds to `r`, so it can be called for one month after another to build a longer period;
// calling it twice for the same month counts that month twice. Returns go into their own totals
// and are not taken off the output figures here.
void addMonth(GstReportData& r, const GstPeriodDocuments& d, const GstLookups& k) {
    const QString shopState = k.shop ? GstPlaces::normaliseState(k.shop->state) : QString();
    r.totalInvoices += int(d.invoices.size());
    // The month's HSN entries are summed apart and then added, as a month's report holds them; each
    // bill's lines are walked once for its sums, its crossing of states and its codes.
    HsnSummaryMap hsn;
    for (const GstBill& invoice : d.invoices) {
        // Any GSTIN text makes the bill b2b, as in `kindOf`. One that fails validation is counted
        // in both `b2bInvoices` and `b2bMissingGstin`.
        if (present(invoice.customerGst)) {
            ++r.b2bInvoices;
            if (!GstPlaces::isValidGstin(*invoice.customerGst)) ++r.b2bMissingGstin;
        }
        // Summed per bill first, because whether the bill crosses states is known only after its
        // last line.
        double taxable = 0, cgst = 0, sgst = 0, igst = 0, nil = 0;
        bool missingHsn = false, interState = false;
        for (const GstSaleLine& l : invoice.lines) {
            if (!isGstLine(l, k.nonGstProductIds)) continue;
            taxable += l.amount;
            cgst += l.cgst;
            sgst += l.sgst;
            igst += l.igst;
            // A missing code matters only on a taxed line. Nil-rated amounts are in `taxable` as
            // well as in `nil`.
            if (*l.gstRate > 0) {
                if (l.hsnCode.isEmpty()) missingHsn = true;
            } else {
                nil += l.amount;
            }
            // The same test as `isInterState`, done within this walk. The two have to stay alike,
            // or the report and the return would place one bill differently.
            if (GstRules::sign2(l.igst) > 0) interState = true;
            addLineHsn(hsn, l);
        }
        r.totalTaxableValue += taxable;
        r.nilRatedTaxable += nil;
        r.outputCgst += cgst;
        r.outputSgst += sgst;
        r.outputIgst += igst;
        // The split by state leaves the nil-rated part out. A bill within the state with 1000 at
        // 12% and 200 at 0% adds 1200 to the total taxable value, 200 to the nil-rated and 1000 to
        // the intra-state figure.
        if (interState) {
            r.interStateTaxable += taxable - nil;
            r.interStateIgst += igst;
        } else {
            r.intraStateTaxable += taxable - nil;
            r.intraStateCgst += cgst;
            r.intraStateSgst += sgst;
        }
        // Counted once per bill, however many of its lines lack a code.
        if (missingHsn) ++r.invoicesMissingHsn;
    }

    for (const SalesReturn& ret : d.salesReturns)
        for (const SalesReturnLineItem& l : linesOf(d.salesReturnLines, ret.returnId, kNoReturnLines)) {
            if (k.nonGstProductIds.contains(l.productId)) continue;
            r.salesReturnTaxable += l.amount;
            // A nil-rated return is in both `salesReturnTaxable` and `salesReturnNilRated`, just
            // as nil-rated sales are in both of theirs.
            if (!(l.gstRate > 0)) r.salesReturnNilRated += l.amount;
            r.salesReturnCgst += l.cgst;
            r.salesReturnSgst += l.sgst;
            r.salesReturnIgst += l.igst;
        }
    addReturnsHsn(hsn, d, k);
    hsn.settleProducts();
    for (const HsnSummaryMap::Entry& e : hsn.entries())
        r.hsnSummary.findOrAdd(e.key, e.summary.hsnCode, e.summary.gstRate).mergeFrom(e.summary);
    // The month is kept and merged into its quarter and year: its codes keep their counts and the
    // names a description can show, never the whole shelf each covers.
    r.hsnSummary.keepFirstNames();

    for (const GstReceipt& receipt : d.receipts) {
        const auto product = k.products.constFind(receipt.productId);
        // Receipts of unknown products, and of those HSN does not apply to, are left out of every
        // purchase figure, the batch counts included.
        if (product == k.products.constEnd() || !product->hsnApplicable) continue;
        // The rate the receipt was taxed at; the product's only for a batch that stored none.
        const std::optional<double> rate = receipt.gstRate ? receipt.gstRate : product->gstRate;
        // With no rate on the batch or the product the tax cannot be worked out, so the receipt is
        // skipped.
        if (!rate) continue;
        double value = 0, tax = 0;
        // A goods value is taken as being before tax: 1000 at 12% gives a tax of 120 on top.
        // Without one, the amount paid is taken as holding the tax, and the value is what remains
        // after it, so that value and tax add up to the rounded amount.
        if (receipt.goodsValue) {
            value = round2(*receipt.goodsValue);
            tax = round2(*receipt.goodsValue * *rate / 100.0);
        } else {
            tax = GstRules::taxInside(receipt.amount, *rate);
            value = round2(receipt.amount) - tax;
        }
        r.purchaseTaxableValue += value;
        const auto supplier = k.suppliers.constFind(receipt.supplierId);
        const bool found = supplier != k.suppliers.constEnd();
        const bool registered = found && GstRules::isRegistered(supplier->gstNumber);
        // A supplier who is not found, or whose state is blank after normalising, is taken to be
        // in the shop's state.
        const QString supplierState = found && !GstPlaces::normaliseState(supplier->state).isEmpty()
                                          ? GstPlaces::normaliseState(supplier->state)
                                          : shopState;
        // Needs both states to be known. If the shop's is missing, each purchase counts as one
        // within the state.
        const bool inter = !supplierState.isEmpty() && !shopState.isEmpty() && supplierState != shopState;
        if (registered) {
            ++r.registeredBatchCount;
            if (inter) {
                r.itcIgst += tax;
                r.registeredItcIgst += tax;
            } else {
                // Within a state the tax is halved between CGST and SGST: 120 adds 60 to each.
                r.itcCgst += tax / 2;
                r.itcSgst += tax / 2;
                r.registeredItcCgst += tax / 2;
                r.registeredItcSgst += tax / 2;
            }
        } else {
            // Tax on purchases from unregistered suppliers is kept apart from the `itc` sums. Its
            // first field takes the whole tax across states, or the CGST half within the state: a
            // tax of 120 adds 120 in the one case, 60 there and 60 to the SGST field in the other.
            ++r.unregisteredBatchCount;
            r.unregisteredPurchaseValue += value;
            if (inter) {
                r.unregisteredItcCgstOrIgst += tax;
            } else {
                r.unregisteredItcCgstOrIgst += tax / 2;
                r.unregisteredItcSgst += tax / 2;
            }
        }
    }

    for (const PurchaseReturn& ret : d.purchaseReturns)
        for (const PurchaseReturnLineItem& l : linesOf(d.purchaseReturnLines, ret.returnId, kNoPurchaseReturnLines)) {
            // Non-GST products are left out here as they are for sales returns.
            if (k.nonGstProductIds.contains(l.productId)) continue;
            r.purchaseReturnTaxable += l.amount;
            r.purchaseReturnCgst += l.cgst;
            r.purchaseReturnSgst += l.sgst;
            r.purchaseReturnIgst += l.igst;
        }
}

// Goes through the bills, then the returns, and only then writes the b2cs and exempt sheets, since
// both passes change their sums. An exception on the way leaves no partial result. Columns that no
// row fills, such as "Applicable % of Tax Rate", stay empty.
Gstr1Data gstr1(int month, int year, const GstPeriodDocuments& d, const GstLookups& k) {
    using S = QString;
    // The C locale keeps the month names English on any device, as in 05-Mar-2025.
    const auto date = [](const QDateTime& at) {
        return QLocale::c().toString(at.date(), QStringLiteral("dd-MMM-yyyy"));
    };
    // Rounds only when a cell is written; the sums behind it keep their full precision.
    const auto money = [](double v) { return Gstr1Table::Cell(round2(v)); };

    Gstr1Table b2b(S("b2b"), {"GSTIN/UIN of Recipient", "Receiver Name", "Invoice Number", "Invoice date",
                              "Invoice Value", "Place Of Supply", "Reverse Charge", "Applicable % of Tax Rate",
                              "Invoice Type", "E-Commerce GSTIN", "Rate", "Taxable Value", "Cess Amount"});
    Gstr1Table b2cl(S("b2cl"),
                    {"Invoice Number", "Invoice date", "Invoice Value", "Place Of Supply", "Applicable % of Tax Rate",
                     "Rate", "Taxable Value", "Cess Amount", "E-Commerce GSTIN"});
    Gstr1Table b2cs(S("b2cs"), {"Type", "Place Of Supply", "Applicable % of Tax Rate", "Rate", "Taxable Value",
                                "Cess Amount", "E-Commerce GSTIN"});
    Gstr1Table cdnr(S("cdnr"), {"GSTIN/UIN of Recipient", "Receiver Name", "Note Number", "Note Date", "Note Type",
                                "Place Of Supply", "Reverse Charge", "Note Supply Type", "Note Value",
                                "Applicable % of Tax Rate", "Rate", "Taxable Value", "Cess Amount"});
    Gstr1Table cdnur(S("cdnur"), {"UR Type", "Note Number", "Note Date", "Note Type", "Place Of Supply", "Note Value",
                                  "Applicable % of Tax Rate", "Rate", "Taxable Value", "Cess Amount"});
    Gstr1Table exemp(S("exemp"), {"Description", "Nil Rated Supplies", "Exempted(other than nil rated/non GST supply)",
                                  "Non-GST Supplies"});
    Ordered<std::pair<QString, double>> consumer; // (place, rate) → taxable value
    // Sales add to it and returns subtract from it, so it holds net figures by the end.
    ExemptRows exempt;

    for (const GstBill& invoice : d.invoices) {
        const auto& lines = invoice.lines;
        std::vector<RateGroup> groups;
        double nonGst = 0;
        for (const GstSaleLine& l : lines) {
            // Amounts outside GST are only summed for the exempt sheet; these lines need no HSN
            // code.
            if (!isGstLine(l, k.nonGstProductIds)) {
                nonGst += l.amount;
                continue;
            }
            // One taxed line without a code stops the whole export, and the message names the
            // product and the bill. A nil-rated line may lack its code.
            if (*l.gstRate > 0 && l.hsnCode.trimmed().isEmpty())
                throw AppException(QStringLiteral("GSTR-1 cannot be exported: ") + l.productName +
                                   QStringLiteral(" on bill ") + invoice.invoiceNo +
                                   QStringLiteral(" is taxed but has no HSN code."));
            addToGroups(groups, *l.gstRate, l.amount, l.cgst, l.sgst, l.igst);
        }
        const BillSupply supply = supplyOf(invoice, lines, k);
        const bool registered = supply.kind == SupplyKind::b2b;
        const int exemptRow = ExemptRows::rowOf(registered, supply.interState);
        exempt.nonGst[exemptRow] += nonGst;
        for (const RateGroup& g : groups) {
            // Nil-rated groups are dealt with before the place is checked, so a bill with nothing
            // taxed on it can be exported even if its place is unknown.
            if (!(g.rate > 0)) {
                exempt.nil[exemptRow] += g.taxable;
                continue;
            }
            if (!supply.place) throw AppException(placeUnknown(invoice.invoiceNo));
            const QString& place = *supply.place;
            // A b2b or b2cl bill gets one row per taxed rate, each repeating the full invoice
            // value: a bill of 1500 with lines at 5% and 12% makes two rows that both show 1500.
            switch (supply.kind) {
            case SupplyKind::b2b:
                b2b.add({{"GSTIN/UIN of Recipient", invoice.customerGst.value_or(QString())},
                         {"Receiver Name", invoice.customerName},
                         {"Invoice Number", invoice.invoiceNo},
                         {"Invoice date", date(invoice.invoiceDate)},
                         {"Invoice Value", money(invoice.totalAmount)},
                         {"Place Of Supply", place},
                         {"Reverse Charge", S("N")},
                         {"Invoice Type", S("Regular B2B")},
                         {"Rate", g.rate},
                         {"Taxable Value", money(g.taxable)},
                         {"Cess Amount", 0.0}});
                break;
            case SupplyKind::b2cl:
                b2cl.add({{"Invoice Number", invoice.invoiceNo},
                          {"Invoice date", date(invoice.invoiceDate)},
                          {"Invoice Value", money(invoice.totalAmount)},
                          {"Place Of Supply", place},
                          {"Rate", g.rate},
                          {"Taxable Value", money(g.taxable)},
                          {"Cess Amount", 0.0}});
                break;
            // Small consumer bills get no rows of their own; they are pooled by place and rate.
            case SupplyKind::b2cs: consumer[{place, g.rate}] += g.taxable; break;
            }
        }
    }

    for (const SalesReturn& ret : d.salesReturns) {
        const auto& lines = linesOf(d.salesReturnLines, ret.returnId, kNoReturnLines);
        // The note follows its bill: b2b goes to "cdnr", b2cl to "cdnur", and b2cs is taken off
        // the pooled sums.
        const auto [supply, gstin] = supplyOfReturn(d, k, ret, lines);
        std::vector<RateGroup> groups;
        double nonGst = 0;
        for (const SalesReturnLineItem& l : lines) {
            if (k.nonGstProductIds.contains(l.productId)) {
                nonGst += l.amount;
                continue;
            }
            addToGroups(groups, l.gstRate, l.amount, l.cgst, l.sgst, l.igst);
        }
        const int exemptRow = ExemptRows::rowOf(supply.kind == SupplyKind::b2b, supply.interState);
        exempt.nonGst[exemptRow] -= nonGst;
        for (const RateGroup& g : groups) {
            if (!(g.rate > 0)) {
                // Taken off the same row that the bill's kind and crossing select, so a nil-rated
                // return lowers the figure its sale raised.
                exempt.nil[exemptRow] -= g.taxable;
                continue;
            }
            // The message names the original bill and not the note, as the place is that of the
            // supply being returned.
            if (!supply.place) throw AppException(placeUnknown(ret.originalInvoiceNo));
            const QString& place = *supply.place;
            switch (supply.kind) {
            case SupplyKind::b2b:
                cdnr.add({{"GSTIN/UIN of Recipient", gstin.value_or(QString())},
                          {"Receiver Name", ret.customerName},
                          {"Note Number", ret.returnNo},
                          {"Note Date", date(ret.returnDate)},
                          {"Note Type", S("C")},
                          {"Place Of Supply", place},
                          {"Reverse Charge", S("N")},
                          {"Note Supply Type", S("Regular B2B")},
                          {"Note Value", money(ret.totalAmount)},
                          {"Rate", g.rate},
                          {"Taxable Value", money(g.taxable)},
                          {"Cess Amount", 0.0}});
                break;
            case SupplyKind::b2cl:
                cdnur.add({{"UR Type", S("B2CL")},
                           {"Note Number", ret.returnNo},
                           {"Note Date", date(ret.returnDate)},
                           {"Note Type", S("C")},
                           {"Place Of Supply", place},
                           {"Note Value", money(ret.totalAmount)},
                           {"Rate", g.rate},
                           {"Taxable Value", money(g.taxable)},
                           {"Cess Amount", 0.0}});
                break;
            // Sales of 1000 and returns of 300 at one place and rate leave 700. A return of an
            // earlier month's sale can leave the sum below zero, and it is written that way.
            case SupplyKind::b2cs: consumer[{place, g.rate}] -= g.taxable; break;
            }
        }
    }

    // Rows follow the order in which each place and rate was first met, bills before returns.
    for (const auto& [key, taxable] : consumer.entries)
        b2cs.add({{"Type", S("OE")},
                  {"Place Of Supply", key.first},
                  {"Rate", key.second},
                  {"Taxable Value", money(taxable)},
                  {"Cess Amount", 0.0}});

    static const char* const kExemptRows[] = {
        "Inter-State supplies to registered persons", "Intra-State supplies to registered persons",
        "Inter-State supplies to unregistered persons", "Intra-State supplies to unregistered persons"};
    // All four rows are written even when their sums are zero. Amounts at a rate of 0 go under
    // "Nil Rated Supplies", and the exempted column stays 0.
    for (int i = 0; i < 4; ++i)
        exemp.add({{"Description", S(kExemptRows[i])},
                   {"Nil Rated Supplies", money(exempt.nil[i])},
                   {"Exempted(other than nil rated/non GST supply)", 0.0},
                   {"Non-GST Supplies", money(exempt.nonGst[i])}});

    Gstr1Data out;
    out.month = month;
    out.year = year;
    out.tables = {std::move(b2b), std::move(b2cl), std::move(b2cs), std::move(cdnr), std::move(cdnur), std::move(exemp)};
    // The two halves come from separate runs of `hsnOf`, so a code sold to both kinds of buyer
    // appears in both sheets, each with its own share.
    if (splitsHsn(month, year)) {
        out.tables.push_back(hsnTable(S("hsn(b2b)"), hsnOf(d, k, true)));
        out.tables.push_back(hsnTable(S("hsn(b2c)"), hsnOf(d, k, false)));
        out.tables.push_back(docsTable(d));
    } else {
        out.tables.push_back(hsnTable(S("hsn"), hsnOf(d, k)));
    }
    return out;
}

} // namespace GstComputation
