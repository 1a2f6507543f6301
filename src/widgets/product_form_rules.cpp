/*
 * Turns the texts of a product form into values, and fits names that were read to entries of given
 * lists. The readers trim first and answer nullopt for what they can't use, so a caller can tell a
 * missing value from a zero. The matchers answer with an index into the very vector passed in,
 * good only while that vector keeps its order. They go from the strictest comparison to the
 * loosest, and within a pass the first entry wins.
 */
#include "widgets/product_form_rules.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "services/statutory/statutory_tables.h"
#include "utils/number_forms.h"
#include "widgets/decimal_input_formatter.h"

namespace ProductFormRules {

QString numberText(double value) { return NumberForms::shortestDecimal(value); }

std::optional<double> readDecimal(const QString& text) {
    const QString t = text.trimmed();
    // What the decimal filter lets through (digits and one point), so no sign, exponent or word
    // such as "inf" reads as a number.
    if (t.isEmpty() || !DecimalInputFormatter::accepts(t)) return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// Read as 64 bits so that the range can be checked before narrowing: "3000000000" parses but gives
// nullopt. Unlike readDecimal, this takes a sign.
std::optional<int> readWhole(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    // The product keeps these as int: a larger value would be cut to another number.
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
    return int(value);
}

std::optional<QString> optionalText(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

// Gives equal whole rates one spelling: "18", " 18.0 " and "18.00" all become "18". A fraction
// such as "2.5", or a text that is no number, comes back only trimmed.
QString normalizeGstRate(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    const double value = t.toDouble(&ok);
    // The size limit keeps the cast to qint64 within range.
    if (ok && std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return t;
}

std::vector<QString> gstRateChoices(const QDate& day) {
    std::vector<QString> choices;
    // The rates go through the same normalizing as typed text, so a choice and a normalized entry
    // can be compared as strings.
    for (double rate : statutory::gstRatesInForce(day))
        choices.push_back(normalizeGstRate(QString::number(rate, 'g', 6)));
    return choices;
}

// The comparison is exact and minds case: "kg" is found, "KG" is not.
bool isPackSizeUnit(const QString& unit) {
    static const QStringList units{QStringLiteral("mm"),    QStringLiteral("cm"),     QStringLiteral("meter"),
                                   QStringLiteral("ft"),    QStringLiteral("gauge"),  QStringLiteral("ml"),
                                   QStringLiteral("litre"), QStringLiteral("cc"),     QStringLiteral("cft"),
                                   QStringLiteral("mg"),    QStringLiteral("gram"),   QStringLiteral("kg"),
                                   QStringLiteral("lb"),    QStringLiteral("sqft"),   QStringLiteral("sqm"),
                                   QStringLiteral("piece"), QStringLiteral("tablet"), QStringLiteral("capsule")};
    return units.contains(unit);
}

// Anchoring makes the whole text count; without it "12345" would pass on its first four digits.
// Spaces are not trimmed, so they fail the match.
bool isHsnCode(const QString& text) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}|[0-9]{6}|[0-9]{8}")));
    return pattern.match(text).hasMatch();
}

QString categoryNameOf(const SubCategory& sub, const std::map<qint64, QString>& categoryNames) {
    const auto it = categoryNames.find(sub.categoryId);
    return it == categoryNames.end() ? QStringLiteral("General") : it->second;
}

// An equal subcategory name wins over everything. Next comes the first subcategory whose category
// has the name read, and only then a name that contains the other. The category is thus preferred
// to a merely similar subcategory name.
std::optional<std::size_t> matchSubCategory(const std::vector<SubCategory>& subCategories,
                                            const std::map<qint64, QString>& categoryNames,
                                            const QString& readingCategory, const QString& readingSubCategory) {
    const QString sub = readingSubCategory.toLower().trimmed();
    const QString category = readingCategory.toLower().trimmed();
    for (std::size_t i = 0; i < subCategories.size(); ++i)
        if (subCategories[i].name.toLower().trimmed() == sub) return i;
    for (std::size_t i = 0; i < subCategories.size(); ++i) {
        const auto it = categoryNames.find(subCategories[i].categoryId);
        const QString name = it == categoryNames.end() ? QString() : it->second;
        if (name.toLower().trimmed() == category) return i;
    }
    const QString subLower = readingSubCategory.toLower();
    for (std::size_t i = 0; i < subCategories.size(); ++i) {
        const QString name = subCategories[i].name.toLower();
        // Containment is tried both ways, so "tea" and "green tea" match whichever of them is in
        // the list.
        if (name.contains(subLower) || subLower.contains(name)) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> matchProductType(const std::vector<ProductType>& types, const QString& readingType) {
    const QString wanted = readingType.toLower().trimmed();
    for (std::size_t i = 0; i < types.size(); ++i)
        if (types[i].name.toLower().trimmed() == wanted) return i;
    const QString lower = readingType.toLower();
    for (std::size_t i = 0; i < types.size(); ++i) {
        const QString name = types[i].name.toLower();
        if (name.contains(lower) || lower.contains(name)) return i;
    }
    return std::nullopt;
}

// A kept id that is no longer in the list falls back to the first type, and an empty list gives id
// 0 with the name "General", so there is always a choice to show.
TypeChoice chooseProductType(const std::vector<ProductType>& types, std::optional<qint64> keepId, bool keepSelection) {
    if (keepSelection && keepId)
        for (const ProductType& t : types)
            if (t.remoteId == *keepId) return {t.remoteId, t.name};
    if (types.empty()) return {0, QStringLiteral("General")};
    return {types.front().remoteId, types.front().name};
}

} // namespace ProductFormRules
