#pragma once

#include <QByteArray>
#include <vector>

#include "services/guide/guide_models.h"
#include "utils/app_exception.h"

// A content file of the guide that does not read: the message names the file and the place.
class GuideContentError : public AppException {
public:
    using AppException::AppException;
};

// Reads the guide from its two content files: `moduleList` holds every module (title, summary,
// level, colour, icon, number of topics) and the topics of the first modules; `laterTopics` holds
// the topics of the remaining modules, by module title. Every module must get exactly the number of
// topics the list gives it, from one file only. Throws GuideContentError on anything else.
std::vector<GuideModule> readGuideContent(const QByteArray& moduleList, const QByteArray& laterTopics);

// The resource paths of the two built-in content files.
extern const char* const kGuideModuleListResource;
extern const char* const kGuideLaterTopicsResource;

// The sixteen modules of the built-in guide, in display order: a new list on every call, holding
// the records read (once, on first use) from the built-in content files. Empty, after a logged
// error, when those files do not read.
std::vector<GuideModule> guideModules();
