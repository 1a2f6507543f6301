#pragma once

#include <QString>

#include "services/guide/guide_models.h"

// Whether the guide shows `module` for the search text `query`, exactly as typed: an empty query
// shows every module; otherwise the lower-cased query must occur in the lower-cased title or
// summary, or in a topic's title, body, detail (shown or not) or any one step, tip, warning or
// constraint. Shortcuts are not searched. The query is not trimmed, so a blank matches every module
// whose texts hold a blank.
bool guideModuleMatches(const GuideModule& module, const QString& query);
