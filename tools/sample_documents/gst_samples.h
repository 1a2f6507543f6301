#pragma once

#include <QDateTime>
#include <QDir>

// Writes the GSTR-1 and GSTR-3B workbooks of the demo shop's month into `dir`, printing each path;
// false after a failed write.
bool writeGstSamples(const QDir& dir, const QDateTime& now);
