/*
 * Pulls the XML parts of a workbook out of the archive with the external `unzip` program and
 * parses each with a streaming reader, so tests can compare what was written. `read` goes through
 * workbook, shared strings and styles before the sheet, because the sheet's cells hold only
 * indexes into the string and style lists. Those lists live just for the call; the caller gets a
 * `Book` of resolved cells. Trouble is reported as a non-fatal test failure, so a `Book` is
 * returned even then.
 */
#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <vector>

// Reads an xlsx file back as a spreadsheet program would: the sheet names of the workbook, and the
// cells of its first sheet with their kind, value and number format.
namespace XlsxReader {

// Starts afresh for each cell element, so nothing carries over from the cell before.
struct Cell {
    QString type;   // "s" shared text, "n" number, "str"/"inlineStr" other texts
    QString value;  // the text (shared strings resolved) or the number as written
    QString format; // the number format code, empty for the general one
    bool formula = false;
};

struct Book {
    QStringList sheets;
    QMap<QString, Cell> cells; // by reference, "A1"
    int lastRow = 0;

    bool has(const QString& ref) const { return cells.contains(ref); }
    // An absent cell and an empty one both give an empty text; `has` tells them apart.
    QString text(const QString& ref) const { return cells.value(ref).value; }
};

// Returns the raw bytes of one archive part, which `-p` sends to standard output. Waits at most 30
// seconds. Empty bytes make the XML reader stop at once with an error, so the list being read
// stays empty.
inline QByteArray member(const QString& file, const QString& name) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, name});
    if (!unzip.waitForFinished(30000)) {
        unzip.kill();
        ADD_FAILURE() << "unzip did not finish";
        return {};
    }
    return unzip.readAllStandardOutput();
}

inline Book read(const QString& file, int sheet = 1) {
    Book book;
    {
        QXmlStreamReader xml(member(file, QStringLiteral("xl/workbook.xml")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"sheet")
                book.sheets << xml.attributes().value(QLatin1String("name")).toString();
        }
    }
    QStringList shared;
    {
        QXmlStreamReader xml(member(file, QStringLiteral("xl/sharedStrings.xml")));
        QString current;
        bool inItem = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"si") {
                inItem = true;
                current.clear();
            } else if (xml.isStartElement() && xml.name() == u"t" && inItem) {
                // Adds rather than assigns, since one item may split its text over several runs:
                // "Tot" and "al" become "Total".
                current += xml.readElementText();
            } else if (xml.isEndElement() && xml.name() == u"si") {
                shared << current;
                inItem = false;
            }
        }
    }
    QMap<int, QString> formatCodes;
    std::vector<int> cellFormats;
    {
        QXmlStreamReader xml(member(file, QStringLiteral("xl/styles.xml")));
        // `xf` elements also occur outside `cellXfs`, and counting those would shift every style
        // index.
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"numFmt")
                formatCodes[xml.attributes().value(QLatin1String("numFmtId")).toInt()] =
                    xml.attributes().value(QLatin1String("formatCode")).toString();
            else if (xml.isStartElement() && xml.name() == u"cellXfs")
                inCellXfs = true;
            else if (xml.isEndElement() && xml.name() == u"cellXfs")
                inCellXfs = false;
            else if (xml.isStartElement() && xml.name() == u"xf" && inCellXfs)
                cellFormats.push_back(xml.attributes().value(QLatin1String("numFmtId")).toInt());
        }
    }
    QXmlStreamReader xml(member(file, QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet)));
    QString ref;
    Cell cell;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"c") {
            ref = xml.attributes().value(QLatin1String("r")).toString();
            cell = Cell{};
            cell.type = xml.attributes().hasAttribute(QLatin1String("t"))
                            ? xml.attributes().value(QLatin1String("t")).toString()
                            : QStringLiteral("n");
            const int style = xml.attributes().value(QLatin1String("s")).toInt();
            // A cell's style is a position in `cellFormats`, which gives the id to look up. With
            // ids 0 and 164, style 1 leads to 164 and its code. Ids without a declared code leave
            // the format empty.
            if (style > 0 && size_t(style) < cellFormats.size())
                cell.format = formatCodes.value(cellFormats[size_t(style)]);
        } else if (xml.isStartElement() && xml.name() == u"f") {
            cell.formula = true;
        } else if (xml.isStartElement() && (xml.name() == u"v" || xml.name() == u"t")) {
            const QString v = xml.readElementText();
            // For shared text the element holds a position, not the text itself.
            cell.value = cell.type == u"s" ? shared.value(v.toInt()) : v;
        } else if (xml.isEndElement() && xml.name() == u"c") {
            book.cells.insert(ref, cell);
            // Skips the column letters: "AB12" has two, so row 12 is left.
            qsizetype digits = 0;
            while (digits < ref.size() && !ref.at(digits).isDigit()) ++digits;
            book.lastRow = std::max(book.lastRow, ref.mid(digits).toInt());
        }
    }
    // Also fails when the sheet part came back empty, as that is no complete document.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return book;
}

} // namespace XlsxReader
