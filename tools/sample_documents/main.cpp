// sample_documents DIR: writes the documents the terminal prints, as PDF files, into DIR.
#include <openssl/crypto.h>
#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QGuiApplication>
#include <cstdio>

#include "bill_samples.h"
#include "models/print_settings.h"
#include "export_samples.h"
#include "gst_samples.h"
#include "services/documents/engine/test_print.h"

namespace {

struct Sample {
    const char* file;
    PrintSettings settings;
};

// Sets only the type and leaves the rest at the defaults. The 80 mm and 80 column test pages
// depend on that: a changed default would no longer match their file names.
PrintSettings with(PrinterType type) {
    PrintSettings s;
    s.printerType = type;
    return s;
}

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    // Qt picks its platform while QGuiApplication is constructed, so this has to come first.
    // Offscreen lets the tool run without a display; a value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Tested after the application object exists, because Qt removes the options it recognises
    // from argc and argv. A wrong count exits with 2, a failed step with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: sample_documents DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "sample_documents: cannot make %s\n", argv[1]);
        return 1;
    }
    PrintSettings thermal58 = with(PrinterType::Thermal);
    thermal58.thermalPaperWidth = ThermalPaperWidth::Mm58;
    PrintSettings dotMatrix132 = with(PrinterType::DotMatrix);
    dotMatrix132.dotMatrixColumns = DotMatrixColumns::Col132;
    const std::vector<Sample> samples{
        {"test_page_thermal_58mm.pdf", thermal58},
        {"test_page_thermal_80mm.pdf", with(PrinterType::Thermal)},
        {"test_page_dot_matrix_80col.pdf", with(PrinterType::DotMatrix)},
        {"test_page_dot_matrix_132col.pdf", dotMatrix132},
        {"test_page_inkjet.pdf", with(PrinterType::Inkjet)},
        {"test_page_laser.pdf", with(PrinterType::Laser)},
    };
    // One moment serves the test pages, the bills and the GST month; the export samples read the
    // clock themselves.
    const QDateTime now = QDateTime::currentDateTime();
    for (const Sample& sample : samples) {
        const QString path = dir.filePath(QString::fromLatin1(sample.file));
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(TestPrint::build(sample.settings, now).toPdf()) < 0 ||
            !file.commit()) {
            std::fprintf(stderr, "sample_documents: cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    // The groups run in turn and the first failure ends the program, leaving the files written so
    // far in place.
    if (!writeBillSamples(dir, now)) return 1;
    if (!writeGstSamples(dir, now)) return 1;
    return writeExportSamples(dir) ? 0 : 1;
}
