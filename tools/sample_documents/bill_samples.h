#pragma once

#include <QDateTime>
#include <QDir>

// Writes the demo shop's bills on paper into `dir`, printing each path; false after a failed write.
bool writeBillSamples(const QDir& dir, const QDateTime& now);
