/*
 * Decides whether a module matches a search text by looking through its own texts and then its
 * topics, stopping at the first hit.
 */
#include "services/guide/guide_search.h"

namespace {

bool holds(const QString& text, const QString& lowered) { return text.toLower().contains(lowered); }

bool anyHolds(const QStringList& texts, const QString& lowered) {
    // Each entry is searched alone, so a query cannot match across the end of one step and the
    // start of the next.
    for (const QString& text : texts)
        if (holds(text, lowered)) return true;
    return false;
}

bool topicMatches(const GuideSubsection& topic, const QString& lowered) {
    return holds(topic.title, lowered) || holds(topic.body, lowered) ||
           (topic.detail && holds(*topic.detail, lowered)) || anyHolds(topic.steps, lowered) ||
           anyHolds(topic.tips, lowered) || anyHolds(topic.warnings, lowered) || anyHolds(topic.constraints, lowered);
}

} // namespace

bool guideModuleMatches(const GuideModule& module, const QString& query) {
    if (query.isEmpty()) return true;
    // Lower-cased once here; the helpers lower only the text they search.
    const QString lowered = query.toLower();
    if (holds(module.title, lowered) || holds(module.summary, lowered)) return true;
    for (const GuideSubsection& topic : module.subsections)
        if (topicMatches(topic, lowered)) return true;
    return false;
}
