#pragma once

#include <QMutex>
#include <QString>
#include <functional>
#include <optional>

#include "models/print_settings.h"
#include "utils/printing_service.h"

class Preferences;

// A page in points (1/72 inch) with its four margins.
struct PdfPageFormat {
    double width = 0;
    double height = 0;
    double marginTop = 0;
    double marginBottom = 0;
    double marginLeft = 0;
    double marginRight = 0;
};

// The installation's print settings (kept in the preferences, cached once read) and the road of every
// print job to the chosen printer or the system dialog. One per application context; safe to call
// from any thread but the GUI thread (a print may wait for the dialog there).
class PrintSettingsService {
public:
    static constexpr const char* kStoreKey = "print_settings_v1";
    static constexpr double kPointsPerMm = 72.0 / 25.4;

    // `printing` gives the registered printing service, or null when none is.
    PrintSettingsService(Preferences& preferences, std::function<PrintingService*()> printing);

    // The cached record, or the stored one (the default record when nothing is stored). Throws
    // PrintSettingsFormatException on damaged stored text, and caches nothing then.
    PrintSettings load();
    // Writes the store first and caches the record only once the write succeeded; throws
    // PreferencesException when it did not.
    void save(const PrintSettings& settings);

    static PdfPageFormat toPdfPageFormat(const PrintSettings& settings);
    static std::optional<PrinterDescription> resolveSelectedPrinter(const PrintSettings& settings);

    // Sends the document to the selected printer, or to the system dialog when none is selected, with
    // the settings' number of copies (at least one). A cancelled dialog is not a failure; a printer
    // that is gone or refuses the job throws an AppException, and so does the lack of a printing
    // service.
    void printPdfWith(const QString& jobName, const PrintableDocument& document, const PrintSettings& settings);

private:
    Preferences& m_preferences;
    std::function<PrintingService*()> m_printing;
    QMutex m_mutex;
    std::optional<PrintSettings> m_cached;
};
