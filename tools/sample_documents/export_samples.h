#pragma once

class QDir;

// Writes the export samples (a table PDF, a workbook, a voucher and the two reports) into `dir`,
// printing each path. False, after saying why, when one could not be written.
bool writeExportSamples(const QDir& dir);
