#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>
#include <vector>

#include "models/ai_scan.h"
#include "services/ai/ai_scanner_core.h"

// Reads the product lines of a photographed sale list, prescription or receipt. One model request
// per scan; the reply is read as it comes (no code fence is removed). Blocking: never on the GUI
// thread.
class AiScanService {
public:
    static const AiScannerProfile& profile();

    AiScanService(std::shared_ptr<const AiScanEnvironment> environment, std::shared_ptr<AiUsageQueue> usage);

    // The lines read, in the reply's order; empty when the reply could not be read. Throws when
    // the configuration, the photo or the model request fails, or when `cancel` is set.
    std::vector<AiScannedItem> scanImage(const QString& imagePath, const std::shared_ptr<HttpCancelToken>& cancel = {});

    // The lines of a decoded model answer whose name is not empty; none at all when any line is
    // not what was asked for.
    static std::vector<AiScannedItem> parseGeminiResponse(const QJsonObject& reply);

    // The lines matched to the signed-in shop's catalogue (ProductMatcherService), in order. Throws
    // the not-initialized failure without an open database, and a failing query's error.
    std::vector<AiMatchedItem> matchProducts(const std::vector<AiScannedItem>& items);
    // The product's active batch with stock that expires first (undated last); none when it has
    // none. Throws as matchProducts does.
    std::optional<ProductBatch> nearestExpiryBatch(const QString& productId);

    AiScanner& core() { return m_core; }

private:
    std::shared_ptr<const AiScanEnvironment> m_env;
    AiScanner m_core;
};
