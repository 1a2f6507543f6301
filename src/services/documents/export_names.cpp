/*
 * Turns titles and job names into names that a file system or a worksheet accepts. File names pass
 * through safeStem, which replaces whole characters, while sheetName works on UTF-16 units, which
 * its length limit counts.
 */
#include "services/documents/export_names.h"

#include <QLocale>

namespace ExportNames {

namespace {

constexpr qsizetype kSheetNameLimit = 31;

// The ranges are spelled out because QChar's own letter and digit tests accept other scripts too.
// Only ASCII passes, so the cast to char16_t in safeStem loses nothing.
bool safeCharacter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_';
}

QString trimApostrophes(QString name) {
    while (name.startsWith(u'\'')) name.remove(0, 1);
    while (name.endsWith(u'\'')) name.chop(1);
    return name;
}

} // namespace

QString safeStem(const QString& title) {
    QString stem;
    stem.reserve(title.size());
    for (const char32_t c : title.toUcs4()) stem.append(safeCharacter(c) ? QChar(char16_t(c)) : QChar(u'_'));
    return stem;
}

QString fileName(const QString& title, const QDateTime& now, const QString& extension) {
    // The C locale keeps the digits ASCII whatever the system's language.
    return safeStem(title) + u'_' + QLocale::c().toString(now, QStringLiteral("yyyyMMdd_HHmm")) + extension;
}

QString jobFileName(const QString& jobName) {
    const QString suffix = QStringLiteral(".pdf");
    // The suffix keeps its own case: "A/1.PDF" becomes "A_1.PDF".
    if (jobName.endsWith(suffix, Qt::CaseInsensitive))
        return safeStem(jobName.left(jobName.size() - suffix.size())) + jobName.right(suffix.size());
    return safeStem(jobName);
}

QString sheetName(const QString& title) {
    QString name;
    name.reserve(title.size());
    for (const QChar c : title) {
        const bool refused = c == u':' || c == u'\\' || c == u'/' || c == u'?' || c == u'*' || c == u'[' || c == u']' ||
                             c.category() == QChar::Other_Control;
        name.append(refused ? QChar(u' ') : c);
    }
    // After this the first character is no apostrophe, so the trim that follows the cut cannot
    // empty the name.
    name = trimApostrophes(name);
    if (name.isEmpty()) return QStringLiteral("Sheet1");
    if (name.size() > kSheetNameLimit) {
        qsizetype cut = kSheetNameLimit;
        // Never half of a surrogate pair.
        if (name.at(cut - 1).isHighSurrogate()) --cut;
        // The cut may leave an apostrophe at the end, which the writer refuses as well.
        name = trimApostrophes(name.left(cut));
    }
    return name;
}

} // namespace ExportNames
