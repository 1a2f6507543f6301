#pragma once

#include <QDate>
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "models/taxonomy_models.h"

// The readings and choices of the product form that depend on nothing but their inputs: how a
// number is written into an input and read back, which GST rate a text shows, which pack size
// units are known, and how a shop category or product type is found for a name.
namespace ProductFormRules {

// The shortest text that reads back as the value, with ".0" when it is whole (120 gives "120.0").
QString numberText(double value);

// The trimmed text as a decimal number; none when it does not read as one (empty included).
std::optional<double> readDecimal(const QString& text);
// The trimmed text as a whole number; none when it does not read as one or does not fit the
// product's whole-number fields (a 30-digit text, for instance).
std::optional<int> readWhole(const QString& text);
// The trimmed text, none when that is empty.
std::optional<QString> optionalText(const QString& text);

// The GST dropdown's value for a rate text: a whole number without its decimal part ("18.0" gives
// "18"), else the trimmed text as it is ("12.5").
QString normalizeGstRate(const QString& text);
// The rates the dropdown offers on the day: those in force, in rising order.
std::vector<QString> gstRateChoices(const QDate& day);

// One of the 18 known pack size units, matched exactly.
bool isPackSizeUnit(const QString& unit);
// 4, 6 or 8 digits.
bool isHsnCode(const QString& text);

// The category name of a shop category: its category's name, or "General" when there is none.
QString categoryNameOf(const SubCategory& sub, const std::map<qint64, QString>& categoryNames);

// The shop category a label reading names, in three passes over the list: the sub-category's name,
// then the category's name, then one name containing the other (all compared lower-cased, the
// first two also trimmed). None when no pass finds one.
std::optional<std::size_t> matchSubCategory(const std::vector<SubCategory>& subCategories,
                                            const std::map<qint64, QString>& categoryNames,
                                            const QString& readingCategory, const QString& readingSubCategory);
// The product type of that name (lower-cased, trimmed), else one whose name contains it or is
// contained in it; none when neither finds one.
std::optional<std::size_t> matchProductType(const std::vector<ProductType>& types, const QString& readingType);

// The product type a shop category's list leads to: the one of `keepId` when `keepSelection` is set
// and the list holds it, else the first of the list, else "General" with the id 0.
struct TypeChoice {
    qint64 id = 0;
    QString name;
};
TypeChoice chooseProductType(const std::vector<ProductType>& types, std::optional<qint64> keepId, bool keepSelection);

} // namespace ProductFormRules
