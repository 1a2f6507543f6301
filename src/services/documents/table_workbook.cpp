/*
 * Writes a list to an xlsx file and, on request, returns that file's bytes. write() appends the
 * rows from top to bottom to a WorkbookBuilder and ends with save(); bytes() runs write() on a
 * file in a temporary folder and reads it back, so both give the same content.
 */
#include "services/documents/table_workbook.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "services/documents/export_names.h"
#include "utils/app_exception.h"

namespace TableWorkbook {

void write(const QString& path, const Content& content, const ExportLetterhead& letterhead, const QDateTime& now) {
    WorkbookBuilder book(path, ExportNames::sheetName(content.title));
    book.appendText(letterhead.shopName);
    if (!letterhead.gstin.isEmpty()) book.appendText(QStringLiteral("GSTIN: ") + letterhead.gstin);
    if (!letterhead.address.isEmpty()) book.appendText(letterhead.address);
    if (!letterhead.phone.isEmpty()) book.appendText(QStringLiteral("Tel: ") + letterhead.phone);
    book.appendEmptyRow();
    book.appendText(content.title);
    book.appendText(QStringLiteral("Exported: ") + QLocale::c().toString(now, QStringLiteral("dd MMM yyyy, hh:mm AP")));
    book.appendEmptyRow();
    WorkbookRow header;
    header.reserve(size_t(content.headers.size()));
    for (const QString& text : content.headers) header.emplace_back(text);
    book.appendRow(header);
    for (const WorkbookRow& row : content.rows) book.appendRow(row);
    if (content.summaryLine) {
        book.appendEmptyRow();
        book.appendText(*content.summaryLine);
    }
    book.appendEmptyRow();
    book.appendText(QStringLiteral("Powered by quarno Business Suite"));
    book.save();
}

QByteArray bytes(const Content& content, const ExportLetterhead& letterhead, const QDateTime& now) {
    // Deletes the folder with the workbook in it on leaving the function, also after a throw. The
    // file object is declared later and therefore closed first.
    QTemporaryDir folder;
    if (!folder.isValid()) throw AppException(QStringLiteral("No temporary folder for the workbook"));
    const QString path = folder.filePath(QStringLiteral("export.xlsx"));
    write(path, content, letterhead, now);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw AppException(QStringLiteral("Cannot read the workbook back"));
    const QByteArray data = file.readAll();
    // readAll() also gives an empty array when reading fails, so this check covers a read error as
    // well as an empty file.
    if (data.isEmpty()) throw AppException(QStringLiteral("Excel serialization returned null"));
    return data;
}

} // namespace TableWorkbook
