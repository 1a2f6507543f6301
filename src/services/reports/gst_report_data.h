#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

// One HSN code at one rate of a period's sales, and the returns of that code and rate.
struct HsnWiseSummary {
    QString hsnCode; // "N/A" for lines without a code
    double gstRate = 0;
    QString description; // what `describe` makes of `products` and `productCount`
    // Its lines' products in name order (see inNameOrder), each once: all of them while a period's
    // lines are added, then cut to the first kListed (keepFirstNames), as many as a description of
    // any union of periods can name, so a month that covers a whole shelf of medicines under one
    // code is kept and merged into its year at the cost of three names.
    QStringList products;
    int productCount = 0; // how many products its lines named, each once
    // False once merged from periods whose lists were cut short: the same product may be among
    // both periods' unlisted ones, so productCount is then only the least there can be.
    bool productCountExact = true;
    QString uqc;         // the first line's unit, as the return codes it
    double quantity = 0;
    double totalValue = 0; // taxable value plus tax
    double taxableValue = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    double returnQuantity = 0;
    double returnTotalValue = 0;
    double returnTaxableValue = 0;
    double returnCgst = 0;
    double returnSgst = 0;
    double returnIgst = 0;

    double netTaxable() const { return taxableValue - returnTaxableValue; }
    double totalTax() const { return (cgst - returnCgst) + (sgst - returnSgst) + (igst - returnIgst); }
    void mergeFrom(const HsnWiseSummary& other);
    // Counts a line of `product` under this code and rate, and describes the code by all of them.
    void addProduct(const QString& product);
    // The same for many lines at once (in any order, repeats allowed): one sort and one pass over
    // the list, so a code that covers a hundred thousand products is not searched and shifted
    // once per line.
    void addProducts(QStringList names);
    // Cuts `products` to the first kListed; productCount and the description stay.
    void keepFirstNames();
    // Adds products of which `names` are the first in name order, each once, out of `count`
    // (only the least there can be unless `exact`).
    void unite(const QStringList& names, int count, bool exact);
    // The names a description may list: with more products it names the first two and a count.
    static constexpr qsizetype kListed = 3;
    // Name order: letter case ignored, then by case so that two names differing only in case keep
    // one order whatever the order their lines were met in.
    static bool inNameOrder(const QString& a, const QString& b);
    // One product by its name; two or three by theirs ("A, B and C"); more by the first two and how
    // many others, so a code that covers a shelf of medicines is not named after one of them. A
    // count that is only the least there can be is not written: "A, B and other products".
    static QString describe(const QStringList& listed, int count, bool exact = true);

    // "<code or N/A>_<rate with at least one decimal>": 3004 at 12 % is "3004_12.0".
    static QString keyOf(const QString& hsnCode, double gstRate);
    // The rate as the key writes it: 12 gives "12.0", 2.5 "2.5".
    static QString rateText(double gstRate);
};

// The HSN entries of a period in the order first met, found by key.
class HsnSummaryMap {
public:
    struct Entry {
        QString key;
        HsnWiseSummary summary;
    };
    // The entry of `key`, made at the end with the code and rate when missing.
    HsnWiseSummary& findOrAdd(const QString& key, const QString& hsnCode, double gstRate);
    // The entry of keyOf(hsnCode, gstRate), made at the end under the code shown ("N/A" for none)
    // when missing. A period's lines share a few codes, so each code and rate builds its key once.
    HsnWiseSummary& findOrAddCode(const QString& hsnCode, double gstRate);
    const HsnWiseSummary* find(const QString& key) const;
    // The entry of findOrAddCode, with `product` noted for it: the noted names join the entries'
    // lists at settleProducts, all of an entry's at once.
    HsnWiseSummary& addLine(const QString& hsnCode, double gstRate, const QString& product);
    void settleProducts();
    // HsnWiseSummary::keepFirstNames for every entry.
    void keepFirstNames();
    const std::vector<Entry>& entries() const { return m_entries; }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

private:
    // The place in m_entries of findOrAddCode's entry, made when missing.
    size_t indexOfCode(const QString& hsnCode, double gstRate);

    std::vector<Entry> m_entries;
    QHash<QString, size_t> m_index;
    // By code and the rate's bits (keyOf tells 0.0 from -0.0 apart), the entries findOrAddCode met.
    QHash<std::pair<QString, quint64>, size_t> m_byCode;
    // By entry, the names addLine noted and settleProducts has not yet added.
    std::vector<QStringList> m_noted;
};

// An amount per tax head, in paise.
struct GstHeads {
    enum Head { igst, cgst, sgst, cess, count };
    qint64 paise[count] = {0, 0, 0, 0};

    qint64& operator[](int head) { return paise[head]; }
    qint64 operator[](int head) const { return paise[head]; }
    qint64 total() const { return paise[igst] + paise[cgst] + paise[sgst] + paise[cess]; }
    bool operator==(const GstHeads& o) const = default;
};

// A period's output tax paid out of the input tax credit, head by head, in the order the CGST Act
// (ss. 49, 49A, 49B) sets: the IGST credit first and wholly, against IGST, then CGST, then SGST;
// the CGST credit against CGST, then IGST; the SGST credit against SGST, then IGST; the cess
// credit against cess. CGST credit never pays SGST nor SGST credit CGST. What no credit pays is
// paid in cash; the credit left carries to the next month.
struct GstSetOff {
    GstHeads creditIn; // carried from the month before
    GstHeads credit;   // the period's own credit, net of purchase returns
    GstHeads output;   // the period's own output tax, net of sales returns
    // used[from][against]: credit of head `from` set against the output tax of head `against`.
    qint64 used[GstHeads::count][GstHeads::count] = {};
    GstHeads cash;      // output tax left to pay in cash
    GstHeads creditOut; // credit carried to the next month

    // The output tax of `against` that credit paid, whichever head's.
    qint64 setOffAgainst(int against) const;

    // Works the set-off out. A head whose returns exceed its sales owes nothing and adds the excess
    // to its credit; a head whose purchase returns exceed its credit owes the excess, as the books
    // net both.
    static GstSetOff work(const GstHeads& creditIn, const GstHeads& credit, const GstHeads& output);
    // Months in order as one period: the first month's credit carried in, the last's carried out,
    // the rest summed.
    static GstSetOff over(const std::vector<GstSetOff>& months);
};

// One row of the return's table of tax payable: what the head owes, the credit it had, the credit
// set against it, the cash that pays the rest and the credit it carries on.
struct GstPaymentRow {
    QString head; // "IGST", "CGST", "SGST/UTGST", "Cess", "TOTAL"
    double output = 0;
    double creditIn = 0; // the head's credit carried from the month before
    double credit = 0;   // the period's own credit of the head
    // The head's output tax paid by the credit of each head: IGST, CGST, SGST, cess.
    double paidBy[GstHeads::count] = {0, 0, 0, 0};
    double setOff = 0; // their sum
    double cash = 0;
    double creditOut = 0;
    double net = 0; // cash less the credit carried on: negative, a credit carried forward
};

// The GST figures of one month, one financial-year quarter or one financial year. Amounts are summed
// unrounded (only the workbooks round, to two decimals).
struct GstReportData {
    GstReportData() = default;
    GstReportData(int month, int year, std::optional<int> quarter = std::nullopt)
        : month(month), year(year), quarter(quarter) {}

    int month = 0; // 1-12 for a month, 0 for a quarter or a year
    int year = 0;  // the calendar year of a month; the year the financial year starts in otherwise
    std::optional<int> quarter; // 1 = Apr-Jun ... 4 = Jan-Mar

    double totalTaxableValue = 0;
    double outputCgst = 0;
    double outputSgst = 0;
    double outputIgst = 0;
    double purchaseTaxableValue = 0;
    double itcCgst = 0;
    double itcSgst = 0;
    double itcIgst = 0;
    double salesReturnTaxable = 0;
    double salesReturnCgst = 0;
    double salesReturnSgst = 0;
    double salesReturnIgst = 0;
    double purchaseReturnTaxable = 0;
    double purchaseReturnCgst = 0;
    double purchaseReturnSgst = 0;
    double purchaseReturnIgst = 0;
    double intraStateTaxable = 0;
    double intraStateCgst = 0;
    double intraStateSgst = 0;
    double interStateTaxable = 0;
    double interStateIgst = 0;
    double registeredItcCgst = 0;
    double registeredItcSgst = 0;
    double registeredItcIgst = 0;
    double unregisteredItcCgstOrIgst = 0;
    double unregisteredItcSgst = 0;
    // The purchase value of the GST receipts from suppliers without a valid GSTIN: they gave no
    // credit, and their tax is part of the stock's cost.
    double unregisteredPurchaseValue = 0;
    // The 0 % (nil-rated) supplies among the sales, and among their returns; they are part of
    // totalTaxableValue and salesReturnTaxable, but reported apart from the taxed ones.
    double nilRatedTaxable = 0;
    double salesReturnNilRated = 0;

    int registeredBatchCount = 0;
    int unregisteredBatchCount = 0;
    HsnSummaryMap hsnSummary;
    bool hasGstin = false;
    bool hasState = false;
    int totalInvoices = 0;
    int b2bInvoices = 0;
    int invoicesMissingHsn = 0;
    // B2B invoices whose GSTIN is malformed or fails its check digit.
    int b2bMissingGstin = 0;
    // The set-off with the credit carried from the months before, where the service worked it (a
    // report made otherwise is set off as though it carried nothing in).
    std::optional<GstSetOff> setOff;

    double netCgst() const { return (outputCgst - salesReturnCgst) - (itcCgst - purchaseReturnCgst); }
    double netSgst() const { return (outputSgst - salesReturnSgst) - (itcSgst - purchaseReturnSgst); }
    double netIgst() const { return (outputIgst - salesReturnIgst) - (itcIgst - purchaseReturnIgst); }
    // Negative is a credit; nothing is clamped.
    double totalGstLiability() const { return netCgst() + netSgst() + netIgst(); }
    // The taxed outward supplies of 3.1(a) and the nil-rated ones of 3.1(c), net of returns.
    double netTaxedOutward() const { return (totalTaxableValue - salesReturnTaxable) - netNilRated(); }
    double netNilRated() const { return nilRatedTaxable - salesReturnNilRated; }
    // The period's own output tax and credit by head, to the paisa.
    GstHeads outputHeads() const;
    GstHeads creditHeads() const;
    // setOff, or the set-off of the period's own figures with nothing carried in.
    GstSetOff settled() const;
    // The tax payable rows IGST, CGST, SGST/UTGST, Cess and TOTAL from settled(), every cell at two
    // decimals and the TOTAL the sum of the cells above it, as both the screen and the workbook
    // show them.
    std::vector<GstPaymentRow> paymentRows() const;
    // "March 2025", "Q4 2024  (Jan–Mar)" or "FY 2024".
    QString periodLabel() const;

    // Adds every amount and count of `other` and its HSN entries (existing keys summed, new ones
    // appended); the period and the two flags stay.
    void merge(const GstReportData& other);
};
