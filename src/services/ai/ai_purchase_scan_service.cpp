/*
 * Sends a photographed bill with the taxonomy and the bill instructions to the model, then reads
 * the supplier and the lines from the answer. Matching to the catalogue is a separate step, which
 * takes the scanned lines and needs an open database, while parsing needs neither a service object
 * nor a database. The reply is read strictly on structure: a part of the wrong JSON type rejects
 * it, while a part that is absent or null is left out.
 */
#include "services/ai/ai_purchase_scan_service.h"

#include <QJsonArray>

#include "database/app_database.h"
#include "database/daos/product_dao.h"
#include "services/ai/ai_prompts.h"
#include "services/ai/ai_taxonomy_prompt.h"
#include "services/ai/product_matcher_service.h"
#include "utils/app_exception.h"

const AiScannerProfile& AiPurchaseScanService::profile() {
    static const AiScannerProfile p{QStringLiteral("AiPurchaseScanService"), true, true,
                                    QStringLiteral(": flush error: "), true};
    return p;
}

// The shared pointer is copied into m_env and moved only into m_core. That relies on m_env being
// declared before m_core, since members are initialised in the order of declaration.
AiPurchaseScanService::AiPurchaseScanService(std::shared_ptr<const AiScanEnvironment> environment,
                                             std::shared_ptr<AiUsageQueue> usage, TaxonomyService& taxonomy)
    : m_env(environment), m_taxonomy(taxonomy), m_core(profile(), std::move(environment), std::move(usage)) {}

std::optional<AiPurchaseScanResponse>
AiPurchaseScanService::scanPurchaseImage(const QString& imagePath, const std::shared_ptr<HttpCancelToken>& cancel) {
    const QJsonObject reply = m_core.requestReply(
        imagePath,
        [this] {
            return buildTaxonomyPromptString(m_taxonomy, *m_env) + QStringLiteral("\n\n") + AiPrompts::purchaseBill() +
                   u'\n';
        },
        cancel);
    return parseGeminiResponse(reply);
}

std::optional<AiPurchaseScanResponse> AiPurchaseScanService::parseGeminiResponse(const QJsonObject& reply) {
    return AiScanner::parseReply(profile(), reply, std::optional<AiPurchaseScanResponse>{},
                                 [](const QJsonObject& object) -> std::optional<AiPurchaseScanResponse> {
                                     AiPurchaseScanResponse response;
                                     const QJsonValue supplier = object.value(QStringLiteral("supplier"));
                                     // No supplier is a normal answer and leaves the response's
                                     // field as it was constructed. A text or a list in its place
                                     // is an error.
                                     if (!supplier.isUndefined() && !supplier.isNull()) {
                                         if (!supplier.isObject())
                                             throw AppException(QStringLiteral("\"supplier\" is not an object"));
                                         response.supplier = AiScannedSupplier::fromJson(supplier.toObject());
                                     }
                                     const QJsonValue items = object.value(QStringLiteral("items"));
                                     if (!items.isUndefined() && !items.isNull()) {
                                         if (!items.isArray())
                                             throw AppException(QStringLiteral("\"items\" is not a list"));
                                         for (const QJsonValue& element : items.toArray()) {
                                             // One malformed element gives up the lines already
                                             // collected as well, so that a bill is not taken in
                                             // half read.
                                             if (!element.isObject())
                                                 throw AppException(QStringLiteral("an item is not an object"));
                                             AiScannedPurchaseItem item =
                                                 AiScannedPurchaseItem::fromJson(element.toObject());
                                             // A line without a name is dropped silently: three
                                             // elements of which one has an empty name give two
                                             // items, so an index here need not be the line's
                                             // place in the reply.
                                             if (!item.name.isEmpty()) response.items.push_back(std::move(item));
                                         }
                                     }
                                     return response;
                                 });
}

std::vector<AiMatchedPurchaseItem> AiPurchaseScanService::matchProducts(const std::vector<AiScannedPurchaseItem>& items,
                                                                        const QString& vendorId) {
    // Holding the shared pointer for the whole loop keeps the database object alive until the last
    // query is done.
    const std::shared_ptr<AppDatabase> db = m_env->database();
    std::vector<AiMatchedPurchaseItem> out;
    out.reserve(items.size());
    for (const AiScannedPurchaseItem& line : items) {
        // The matcher takes the sale list's item type, so the fields the two types share here are
        // copied over. The rest of the bill line reaches the result through `line` itself.
        AiScannedItem asScanned;
        asScanned.name = line.name;
        asScanned.quantity = line.quantity;
        asScanned.unit = line.unit;
        asScanned.aliases = line.aliases;
        // A product the shop stocks is the same product when it has run out: the bill restocks it.
        AiMatchedItem match = ProductMatcherService::matchOne(asScanned, vendorId, db->productDao());
        // An entry is added whatever the matcher found, so out[i] belongs to items[i].
        out.push_back(AiMatchedPurchaseItem::of(line, std::move(match.product)));
    }
    return out;
}
