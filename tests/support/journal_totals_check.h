#pragma once

#include <QStringList>

class Database;

// The journal's running totals against the journal itself: every live line summed here, per
// vendor, account and local day and month of its entry and over all time, in paise, beside the
// stored rows. Gives one text per disagreement (empty when they agree). A stored row with no lines
// and no amount, left by lines that are gone, agrees with having no row.
QStringList runningTotalsDisagreements(Database& db);
