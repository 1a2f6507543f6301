#pragma once

#include <QByteArray>

#include "services/statutory/statutory_tables.h"

// The data file read into memory, and the reading itself: the look-ups of statutory_tables.h stand
// on it, and the tests read malformed files through it.
namespace statutory {

struct DatedAmount {
    QDate from;
    double value = 0;
    QString source;
};

struct Tables {
    QString version;
    std::vector<IncomeTaxTable> incomeTax;
    std::vector<ProfessionalTaxState> professionalTax;
    QStringList professionalTaxWithoutSchedule; // states that levy it, not in these tables
    std::vector<StateInsurance> stateInsurance;
    std::vector<ProvidentFund> providentFund;
    std::vector<DatedAmount> gratuity;
    std::vector<GstRateSet> gstRates;
    std::vector<DatedAmount> b2clLimit;
};

// Reads and checks a whole file; anything missing, misspelt, out of order or out of range is
// refused with TablesError naming the place.
Tables parseTables(const QByteArray& json);

// The file compiled into the program, read on first use (from any thread) and kept.
const Tables& tables();
inline constexpr const char* kTablesResource = ":/statutory/statutory_tables.json";

} // namespace statutory
