/*
 * Reads sale lines from a photo through the scanner core, and looks up products and batches for
 * them in the local database. A scan goes from the fixed prompt through the model request to
 * parseGeminiResponse; its lines can then be given to matchProducts. The two database lookups take
 * the vendor id from the environment at the time of the call, so they follow the current session.
 */
#include "services/ai/ai_scan_service.h"

#include <QJsonArray>

#include "database/app_database.h"
#include "database/daos/product_dao.h"
#include "database/mappers/product_mapper.h"
#include "services/ai/ai_prompts.h"
#include "services/ai/product_matcher_service.h"
#include "utils/app_exception.h"

const AiScannerProfile& AiScanService::profile() {
    static const AiScannerProfile p{QStringLiteral("AiScanService"), true, true,
                                    QStringLiteral(": flush error (non-critical): "), false};
    return p;
}

AiScanService::AiScanService(std::shared_ptr<const AiScanEnvironment> environment, std::shared_ptr<AiUsageQueue> usage)
    : m_env(environment), m_core(profile(), std::move(environment), std::move(usage)) {}

std::vector<AiMatchedItem> AiScanService::matchProducts(const std::vector<AiScannedItem>& items) {
    // The local shared pointer keeps the database object alive while the matcher uses its DAO.
    const std::shared_ptr<AppDatabase> db = m_env->database();
    return ProductMatcherService::matchAll(items, m_env->vendorId(), db->productDao());
}

std::optional<ProductBatch> AiScanService::nearestExpiryBatch(const QString& productId) {
    const std::shared_ptr<AppDatabase> db = m_env->database();
    const std::optional<ProductBatchRow> row = db->productDao().getNearestExpiryBatch(m_env->vendorId(), productId);
    if (!row) return std::nullopt;
    return ProductBatchRowMapper::toModel(*row);
}

std::vector<AiScannedItem> AiScanService::scanImage(const QString& imagePath,
                                                    const std::shared_ptr<HttpCancelToken>& cancel) {
    // This prompt carries no taxonomy, so the function has nothing to capture.
    return parseGeminiResponse(m_core.requestReply(
        imagePath, [] { return AiPrompts::saleList(); }, cancel));
}

std::vector<AiScannedItem> AiScanService::parseGeminiResponse(const QJsonObject& reply) {
    return AiScanner::parseReply(profile(), reply, std::vector<AiScannedItem>{}, [](const QJsonObject& object) {
        std::vector<AiScannedItem> items;
        const QJsonValue list = object.value(QStringLiteral("items"));
        // An absent or null list means that nothing was read and gives an empty result; another
        // type is treated as an unreadable reply.
        if (list.isUndefined() || list.isNull()) return items;
        if (!list.isArray()) throw AppException(QStringLiteral("\"items\" is not a list"));
        for (const QJsonValue& element : list.toArray()) {
            // Throwing here discards the lines read before it too, so the caller does not get part
            // of a list.
            if (!element.isObject()) throw AppException(QStringLiteral("an item is not an object"));
            AiScannedItem item = AiScannedItem::fromJson(element.toObject());
            // Nameless lines are left out without an error, since the name is what a line is
            // matched by.
            if (!item.name.isEmpty()) items.push_back(std::move(item));
        }
        return items;
    });
}
