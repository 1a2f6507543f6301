#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// The poppler tools over a PDF file, for tests that check what a real reader finds in a document.
namespace PdfTools {

inline QString run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000)) {
        process.kill();
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return {};
    }
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline QString write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The text, with every run of blanks (line ends included) collapsed into one space.
inline QString text(const QString& file) {
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")})
        .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "))
        .trimmed()
        // Ligatures ("ﬁ") come back as their letters.
        .normalized(QString::NormalizationForm_KC);
}

inline QString fonts(const QString& file) { return run(QStringLiteral("pdffonts"), {file}); }

// Page sizes in points, in page order, as pdfinfo reads them.
inline std::vector<QSizeF> pageSizes(const QString& file) {
    const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                         QStringLiteral("-l"), QStringLiteral("9999"), file});
    std::vector<QSizeF> sizes;
    static const QRegularExpression line(QStringLiteral("Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    for (auto it = line.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        sizes.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return sizes;
}

// The number of pixels darker than light grey in an area of a page rendered at 72 dpi.
inline int inkedPixels(const QString& file, int page, const QRect& area) {
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-gray"), QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                   QString::number(page), QStringLiteral("-l"), QString::number(page), QStringLiteral("-x"),
                   QString::number(area.x()), QStringLiteral("-y"), QString::number(area.y()), QStringLiteral("-W"),
                   QString::number(area.width()), QStringLiteral("-H"), QString::number(area.height()), file});
    if (!process.waitForFinished(60000)) return -1;
    const QByteArray pgm = process.readAllStandardOutput();
    // P5 header: magic, width, height, maximum, then one byte a pixel.
    qsizetype pos = 0;
    for (int fields = 0; fields < 4 && pos < pgm.size(); ++fields) {
        while (pos < pgm.size() && !QChar(pgm[pos]).isSpace()) ++pos;
        ++pos;
    }
    int inked = 0;
    for (; pos < pgm.size(); ++pos)
        if (uchar(pgm[pos]) < 160) ++inked;
    return inked;
}

} // namespace PdfTools
