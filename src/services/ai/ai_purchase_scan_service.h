#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "models/ai_purchase_scan.h"
#include "services/ai/ai_scanner_core.h"

class TaxonomyService;

// Reads a supplier's bill from a photo (the supplier and the product lines, each placed in the
// shop's taxonomy) and matches its lines to the catalogue. Blocking: never on the GUI thread.
class AiPurchaseScanService {
public:
    static const AiScannerProfile& profile();

    AiPurchaseScanService(std::shared_ptr<const AiScanEnvironment> environment, std::shared_ptr<AiUsageQueue> usage,
                          TaxonomyService& taxonomy);

    // None when the reply could not be read. Throws as the label scan does.
    std::optional<AiPurchaseScanResponse> scanPurchaseImage(const QString& imagePath,
                                                            const std::shared_ptr<HttpCancelToken>& cancel = {});

    // One editable line per scanned line, in order. A line's product is the catalogue product the
    // matcher finds (active and not deleted), whether it has stock or not. Throws the
    // not-initialized failure without an open database, and a failing query's error.
    std::vector<AiMatchedPurchaseItem> matchProducts(const std::vector<AiScannedPurchaseItem>& items,
                                                     const QString& vendorId);

    static std::optional<AiPurchaseScanResponse> parseGeminiResponse(const QJsonObject& reply);

    AiScanner& core() { return m_core; }

private:
    std::shared_ptr<const AiScanEnvironment> m_env;
    TaxonomyService& m_taxonomy;
    AiScanner m_core;
};
