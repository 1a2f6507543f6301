/*
 * Builds the prompt for a product photo, sends both through the scanner core and turns the answer
 * into an AiProductScanResult. The prompt is the taxonomy text, a blank line, then the label
 * instructions. Parsing is static and needs no service object, so a reply can be read without a
 * request.
 */
#include "services/ai/ai_product_scan_service.h"

#include "services/ai/ai_prompts.h"
#include "services/ai/ai_taxonomy_prompt.h"

const AiScannerProfile& AiProductScanService::profile() {
    static const AiScannerProfile p{QStringLiteral("AiProductScanService"), false, false,
                                    QStringLiteral(": flush error: "), true};
    return p;
}

AiProductScanService::AiProductScanService(std::shared_ptr<const AiScanEnvironment> environment,
                                           std::shared_ptr<AiUsageQueue> usage, TaxonomyService& taxonomy)
    : m_env(environment), m_taxonomy(taxonomy), m_core(profile(), std::move(environment), std::move(usage)) {}

QString AiProductScanService::buildTaxonomyPromptString() { return ::buildTaxonomyPromptString(m_taxonomy, *m_env); }

std::optional<AiProductScanResult>
AiProductScanService::scanProductImage(const QString& imagePath, const std::shared_ptr<HttpCancelToken>& cancel) {
    // The prompt is passed as a function because the core calls it only once it has a
    // configuration; a failed configuration costs no taxonomy read. Capturing `this` is enough, as
    // the call blocks until the reply is there.
    const QJsonObject reply = m_core.requestReply(
        imagePath,
        [this] { return buildTaxonomyPromptString() + QStringLiteral("\n\n") + AiPrompts::productLabel() + u'\n'; },
        cancel);
    return parseGeminiResponse(reply);
}

std::optional<AiProductScanResult> AiProductScanService::parseGeminiResponse(const QJsonObject& reply) {
    return AiScanner::parseReply(profile(), reply, std::optional<AiProductScanResult>{},
                                 [](const QJsonObject& object) -> std::optional<AiProductScanResult> {
                                     return AiProductScanResult::fromJson(object);
                                 });
}
