/*
 * Turns lines read from a list into catalogue matches by trying ever looser search texts until one
 * query returns a row. matchAll hands each line to matchOne, which takes its texts from
 * buildCandidates, asks the DAO for a single row per text, then has sellingQuantity convert the
 * count with the found product's units. No state is kept between lines, so equal lines are
 * searched again and get their own results.
 */
#include "services/ai/product_matcher_service.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

#include "database/daos/product_dao.h"
#include "database/mappers/product_mapper.h"

QString ProductMatcherService::stripDosageForm(const QString& text) {
    // The word boundary keeps names that merely begin with a form: "Gelusil" stays whole, while
    // "Tab. Dolo 650" becomes "Dolo 650". It also makes the regex try the longer alternatives, so
    // "tablets" is not cut after "tab".
    static const QRegularExpression form(
        QStringLiteral("^\\s*(tab|tabs|tablet|tablets|cap|caps|capsule|capsules|syp|syrup|inj|injection|amp|ampoule|"
                       "oint|ointment|susp|suspension|gel|sol|solution|drops|cream|lotion|spray|patch|sachet|pdr|"
                       "powder|eye\\s*drops|ear\\s*drops)\\b\\.?\\s*"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QString out = text;
    const QRegularExpressionMatch m = form.match(out);
    if (m.hasMatch()) out.remove(0, m.capturedLength(0));
    return out.trimmed();
}

// "Tab. Paracetamol 500 mg" gives only "Paracetamol": "Tab" is a stop word, "500" is all digits
// and "mg" is too short. A joined "500mg" would stay.
QStringList ProductMatcherService::keyWords(const QString& name) {
    static const QRegularExpression separators(QStringLiteral("[\\s\\.,/\\-\\(\\)]+"));
    static const QRegularExpression digitsOnly(QStringLiteral("^\\d+$"));
    static const QSet<QString> stopWords{
        QStringLiteral("tab"),  QStringLiteral("tabs"), QStringLiteral("cap"),  QStringLiteral("caps"),
        QStringLiteral("syp"),  QStringLiteral("inj"),  QStringLiteral("oint"), QStringLiteral("gel"),
        QStringLiteral("sol"),  QStringLiteral("the"),  QStringLiteral("and"),  QStringLiteral("for"),
        QStringLiteral("with"), QStringLiteral("pcs"),  QStringLiteral("pkt"),  QStringLiteral("pkg")};
    QStringList words;
    for (const QString& piece : name.split(separators, Qt::SkipEmptyParts)) {
        if (piece.size() < 3 || stopWords.contains(piece.toLower())) continue;
        if (digitsOnly.match(piece).hasMatch()) continue;
        words << piece;
    }
    std::stable_sort(words.begin(), words.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return words;
}

QStringList ProductMatcherService::buildCandidates(const AiScannedItem& item) {
    QSet<QString> seen;
    QStringList out;
    // Candidates are searched in the order offered, so the calls below must run from most to least
    // specific. A text stripped down to nothing, such as a bare "Tablet", is dropped by the length
    // test.
    const auto offer = [&](const QString& text) {
        const QString trimmed = text.trimmed();
        if (trimmed.size() < 2) return;
        const QString key = trimmed.toLower();
        if (seen.contains(key)) return;
        seen.insert(key);
        out << trimmed;
    };
    offer(item.name);
    for (const QString& alias : item.aliases) offer(alias);
    const QString stripped = stripDosageForm(item.name);
    if (stripped != item.name) offer(stripped);
    for (const QString& alias : item.aliases) offer(stripDosageForm(alias));
    for (const QString& word : keyWords(item.name)) offer(word);
    return out;
}

// 2.1 gives 3. NaN and infinities give 0, and the limits are checked before the cast because
// converting an out-of-range double to int is undefined.
int ProductMatcherService::roundedQuantity(double quantity) {
    if (!std::isfinite(quantity)) return 0;
    const double up = std::ceil(quantity);
    if (up >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (up <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(up);
}

namespace {

// Whether a unit written on a list names `unit`: the same word in any case, or its plural.
bool namesUnit(const QString& written, const QString& unit) {
    const QString a = written.trimmed().toLower();
    const QString b = unit.trimmed().toLower();
    // Without this, two missing units would count as the same unit.
    if (a.isEmpty() || b.isEmpty()) return false;
    for (const QString& plural : {QStringLiteral("s"), QStringLiteral("es")})
        if (a == b + plural || b == a + plural) return true;
    return a == b;
}

} // namespace

ProductMatcherService::SellingQuantity ProductMatcherService::sellingQuantity(const AiScannedItem& item,
                                                                              const Product& product) {
    SellingQuantity out;
    out.quantity = roundedQuantity(item.quantity);
    const QString unit = item.unit.trimmed();
    if (unit.isEmpty() || unit.compare(QStringLiteral("pcs"), Qt::CaseInsensitive) == 0) return out;
    // Tested before the selling unit, so a word naming both is divided. The unrounded count is
    // divided and rounded once: 15 tablets in strips of 10 give 1.5, hence 2 strips.
    if (namesUnit(unit, product.packSizeUnit) && product.packSize > 1) {
        out.quantity = roundedQuantity(item.quantity / product.packSize);
        return out;
    }
    if (namesUnit(unit, product.unit) || namesUnit(unit, product.packSizeUnit)) return out;
    // Shows the quantity as read, before rounding. The two-argument arg() fills both places in one
    // pass, so a "%1" inside the unit text is left alone.
    out.check = QStringLiteral("Check the quantity: the list says %1 %2").arg(QString::number(item.quantity), unit);
    return out;
}

AiMatchedItem ProductMatcherService::matchOne(const AiScannedItem& item, const QString& vendorId,
                                              ProductDao& products) {
    AiMatchedItem matched;
    matched.scannedItem = item;
    // Stands when no candidate finds a product; a match replaces it below.
    matched.quantity = roundedQuantity(item.quantity);
    for (const QString& text : buildCandidates(item)) {
        const std::vector<ProductRow> rows = products.searchProductsContaining(vendorId, text, 1);
        if (rows.empty()) continue;
        matched.product = ProductRowMapper::toModel(rows.front());
        const SellingQuantity selling = sellingQuantity(item, *matched.product);
        matched.quantity = selling.quantity;
        matched.quantityCheck = selling.check;
        if (const auto batch = products.getNearestExpiryBatch(vendorId, matched.product->productId))
            matched.batch = ProductBatchRowMapper::toModel(*batch);
        break;
    }
    return matched;
}

std::vector<AiMatchedItem> ProductMatcherService::matchAll(const std::vector<AiScannedItem>& items,
                                                           const QString& vendorId, ProductDao& products) {
    std::vector<AiMatchedItem> out;
    out.reserve(items.size());
    // A query that throws ends the whole call, so the caller gets no partial list.
    for (const AiScannedItem& item : items) out.push_back(matchOne(item, vendorId, products));
    return out;
}
