#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

#include "models/ai_scan.h"
#include "services/ai/ai_scanner_core.h"

class TaxonomyService;

// Reads a product's catalogue fields from a photo of its package, placing it in the shop's own
// taxonomy, which the prompt carries. Blocking: never on the GUI thread.
class AiProductScanService {
public:
    static const AiScannerProfile& profile();

    AiProductScanService(std::shared_ptr<const AiScanEnvironment> environment, std::shared_ptr<AiUsageQueue> usage,
                         TaxonomyService& taxonomy);

    // None when the reply could not be read. Throws when the configuration, the taxonomy (no open
    // database), the photo or the model request fails, or when `cancel` is set.
    std::optional<AiProductScanResult> scanProductImage(const QString& imagePath,
                                                        const std::shared_ptr<HttpCancelToken>& cancel = {});

    static std::optional<AiProductScanResult> parseGeminiResponse(const QJsonObject& reply);
    static QString mimeTypeFromPath(const QString& path) { return aiMimeTypeFromPath(path); }
    QString buildTaxonomyPromptString();

    AiScanner& core() { return m_core; }

private:
    std::shared_ptr<const AiScanEnvironment> m_env;
    TaxonomyService& m_taxonomy;
    AiScanner m_core;
};
