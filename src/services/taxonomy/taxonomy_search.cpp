// TaxonomyService's search over the cached cloud tree: a match anywhere in a category brings that
// category's whole tree of live product types. The text travels as a bound LIKE pattern only.
#include <QDebug>
#include <QJsonArray>
#include <set>

#include "database/app_database.h"
#include "database/daos/misc_dao.h"
#include "services/taxonomy/taxonomy_service.h"
#include "utils/app_exception.h"

namespace {

// An absent text becomes JSON null, not a missing key, so every entry keeps its "description" key.
QJsonValue textOrNull(const std::optional<QString>& text) { return text ? QJsonValue(*text) : QJsonValue(); }

// Going through a set gives the DAO each id once, in ascending order, however many rows named it.
std::vector<qint64> listOf(const std::set<qint64>& ids) { return {ids.begin(), ids.end()}; }

// The sub-categories a text touches: those whose name matches, those above a matching product
// type, and every live one of a category that a match touches (by its own name or below it).
std::set<qint64> touchedSubCategories(MiscDao& dao, const QString& text) {
    // The wildcards on both sides match the text anywhere in a name: "tea" becomes "%tea%" and
    // finds "Green tea bags".
    const QString pattern = u'%' + text + u'%';
    const auto categories = dao.findLiveCategoriesLike(pattern);
    const auto subCategories = dao.findLiveSubCategoriesLike(pattern);
    const auto productTypes = dao.findLiveProductTypesLike(pattern);

    // Matches at all three levels are first lifted to their category, because a match anywhere
    // opens the category's whole tree.
    std::set<qint64> touchedCategories;
    for (const CategoryRow& c : categories) touchedCategories.insert(c.remoteId);
    for (const SubCategoryRow& s : subCategories) touchedCategories.insert(s.categoryId);
    // A product type row gives only its sub-category's id, so its category takes one more lookup.
    // When that parent isn't found, the type adds no category, but its sub-category id still joins
    // the set below.
    for (const ProductTypeRow& t : productTypes)
        if (const auto parent = dao.findAnySubCategoryByRemoteId(t.subCategoryId))
            touchedCategories.insert(parent->categoryId);

    // Going back down from the categories adds the siblings. With category 1 holding
    // sub-categories 10 and 11, a match on a type under 10 gives {1} above, then {10} here, and
    // the last loop widens it to {10, 11}.
    std::set<qint64> touchedSubs;
    for (const SubCategoryRow& s : subCategories) touchedSubs.insert(s.remoteId);
    for (const ProductTypeRow& t : productTypes) touchedSubs.insert(t.subCategoryId);
    for (const SubCategoryRow& s : dao.findLiveSubCategoriesOfCategories(listOf(touchedCategories)))
        touchedSubs.insert(s.remoteId);

    // Ids taken from product types are not checked here for a live sub-category, so callers must
    // pass the result through the live-only queries, as both searches below do.
    return touchedSubs;
}

} // namespace

// All three keys are present even when nothing was found, so a reader can take the arrays without
// testing for them.
QJsonObject TaxonomyService::emptySearchAnswer() {
    return QJsonObject{{QStringLiteral("categories"), QJsonArray()},
                       {QStringLiteral("subCategories"), QJsonArray()},
                       {QStringLiteral("productTypes"), QJsonArray()}};
}

// Goes down from the touched sub-categories to their live types, then back up from those types to
// their parents. Each level is built from the one below it, so a matching sub-category without a
// live type does not appear, nor does a category left with none.
QJsonObject TaxonomyService::searchTaxonomy(const QString& query) {
    try {
        const auto db = openDatabase();
        if (!db) return emptySearchAnswer();
        const QString text = query.trimmed();
        if (text.isEmpty()) return emptySearchAnswer();
        MiscDao& dao = db->miscDao();
        const std::set<qint64> touchedSubs = touchedSubCategories(dao, text);
        const auto types = dao.findLiveProductTypesOfSubCategories(listOf(touchedSubs));
        std::set<qint64> typeSubs;
        for (const ProductTypeRow& t : types) typeSubs.insert(t.subCategoryId);
        const auto subs = dao.findLiveSubCategoriesByRemoteIds(listOf(typeSubs));
        // Despite its name, this set holds category ids: the parents of the sub-categories just
        // read.
        std::set<qint64> subCategoriesOfTypes;
        for (const SubCategoryRow& s : subs) subCategoriesOfTypes.insert(s.categoryId);
        const auto cats = dao.findLiveCategoriesByRemoteIds(listOf(subCategoriesOfTypes));

        QJsonArray outCategories, outSubs, outTypes;
        // Ids are written as JSON numbers through double, which holds whole numbers exactly up to
        // 2^53.
        for (const CategoryRow& c : cats)
            outCategories.append(QJsonObject{{QStringLiteral("id"), double(c.remoteId)},
                                             {QStringLiteral("name"), c.name},
                                             {QStringLiteral("description"), textOrNull(c.description)}});
        for (const SubCategoryRow& s : subs)
            outSubs.append(QJsonObject{{QStringLiteral("id"), double(s.remoteId)},
                                       {QStringLiteral("categoryId"), double(s.categoryId)},
                                       {QStringLiteral("name"), s.name},
                                       {QStringLiteral("description"), textOrNull(s.description)}});
        for (const ProductTypeRow& t : types)
            outTypes.append(QJsonObject{{QStringLiteral("id"), double(t.remoteId)},
                                        {QStringLiteral("subCategoryId"), double(t.subCategoryId)},
                                        {QStringLiteral("name"), t.name},
                                        {QStringLiteral("description"), textOrNull(t.description)}});
        return QJsonObject{{QStringLiteral("categories"), outCategories},
                           {QStringLiteral("subCategories"), outSubs},
                           {QStringLiteral("productTypes"), outTypes}};
    } catch (const std::exception& e) {
        // An AppException carries its text as a QString, which is logged directly; for others
        // what() is read as UTF-8.
        const auto* app = dynamic_cast<const AppException*>(&e);
        qDebug().noquote() << QStringLiteral("Error searching taxonomy locally: ") +
                                  (app ? app->message() : QString::fromUtf8(e.what()));
        return emptySearchAnswer();
    }
}

// Stops at the touched sub-categories and never asks for product types, so a sub-category with
// nothing under it is still listed here while searchTaxonomy leaves it out.
QJsonObject TaxonomyService::searchSubcategories(const QString& query) {
    // Built before the try so that the early returns and the catch can all hand back the same
    // two-key answer.
    const QJsonObject empty{{QStringLiteral("categories"), QJsonArray()}, {QStringLiteral("subCategories"), QJsonArray()}};
    try {
        const auto db = openDatabase();
        if (!db) return empty;
        const QString text = query.trimmed();
        if (text.isEmpty()) return empty;
        MiscDao& dao = db->miscDao();
        const std::set<qint64> touched = touchedSubCategories(dao, text);
        if (touched.empty()) return empty;
        const auto subs = dao.findLiveSubCategoriesByRemoteIds(listOf(touched));
        std::set<qint64> categoryIds;
        for (const SubCategoryRow& s : subs) categoryIds.insert(s.categoryId);
        // The touched ids may all belong to sub-categories that are no longer live; then there are
        // no parents to ask for and the category query is skipped.
        const auto cats = subs.empty() ? std::vector<CategoryRow>() : dao.findLiveCategoriesByRemoteIds(listOf(categoryIds));
        QJsonArray outCategories, outSubs;
        for (const CategoryRow& c : cats)
            outCategories.append(QJsonObject{{QStringLiteral("id"), double(c.remoteId)},
                                             {QStringLiteral("name"), c.name},
                                             {QStringLiteral("description"), textOrNull(c.description)}});
        for (const SubCategoryRow& s : subs)
            outSubs.append(QJsonObject{{QStringLiteral("id"), double(s.remoteId)},
                                       {QStringLiteral("categoryId"), double(s.categoryId)},
                                       {QStringLiteral("name"), s.name},
                                       {QStringLiteral("description"), textOrNull(s.description)}});
        return QJsonObject{{QStringLiteral("categories"), outCategories}, {QStringLiteral("subCategories"), outSubs}};
    } catch (const std::exception& e) {
        const auto* app = dynamic_cast<const AppException*>(&e);
        qDebug().noquote() << QStringLiteral("Error searching subcategories locally: ") +
                                  (app ? app->message() : QString::fromUtf8(e.what()));
        return empty;
    }
}
