#pragma once

#include <QDateTime>
#include <QString>

// The names an export gets: its file (from the title and the device's local time) and its worksheet.
// A name never comes raw from data, so a title holding "/" or ".." cannot point into another folder.
namespace ExportNames {

// The title as the stem of a file name: every character that is not an ASCII letter, an ASCII digit
// or "_" becomes one "_" (a character outside the basic plane, such as an emoji, counts once).
QString safeStem(const QString& title);
// "<safe stem>_yyyyMMdd_HHmm<extension>", for example "Sales_20261214_1530.pdf".
QString fileName(const QString& title, const QDateTime& now, const QString& extension);
// A print job's name ("Invoice_V1/0007.pdf") as a file name: the part before ".pdf" made safe.
QString jobFileName(const QString& jobName);
// The title as a worksheet name the spreadsheet writer and spreadsheet programs accept: the
// characters sheet names may not hold and control characters become blanks, apostrophes at either
// end go, nothing left gives "Sheet1", and at most 31 characters are kept.
QString sheetName(const QString& title);

} // namespace ExportNames
