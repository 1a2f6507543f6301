#include "services/ai/ai_taxonomy_prompt.h"

#include "services/ai/ai_scanner_core.h"
#include "services/taxonomy/taxonomy_service.h"

QString buildTaxonomyPromptString(TaxonomyService& taxonomy, const AiScanEnvironment& environment) {
    // The reads below answer empty lists without a database; the prompt must not claim the shop has
    // no taxonomy then.
    environment.database();
    QString text = QStringLiteral("=== SHOP ACTIVE TAXONOMY TREE ===\n");
    for (const Category& category : taxonomy.getLocalCategories()) {
        text += QStringLiteral("- Category: ") + category.name + u'\n';
        for (const SubCategory& sub : taxonomy.getLocalSubCategoriesOfCategory(category.remoteId)) {
            text += QStringLiteral("  * Subcategory: ") + sub.name + u'\n';
            for (const ProductType& type : taxonomy.getProductTypesForSubCategory(sub.remoteId))
                text += QStringLiteral("    > Product Type: ") + type.name + u'\n';
        }
    }
    text += QStringLiteral("=================================\n");
    return text;
}
