#pragma once

#include <QString>

// Why the spreadsheet writer cannot be loaded; empty when it can.
QString spreadsheetWriterFailure();
