#pragma once

#include <QString>

struct AiScanEnvironment;
class TaxonomyService;

// The shop's own taxonomy as the label and bill prompts carry it: a header line, each live
// category, its live sub-categories and their live product types by name, and a closing line,
// every line ending with "\n". Throws the not-initialized failure when no database is open.
QString buildTaxonomyPromptString(TaxonomyService& taxonomy, const AiScanEnvironment& environment);
