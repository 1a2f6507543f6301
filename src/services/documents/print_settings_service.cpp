/*
 * Keeps one print settings record in memory in front of its stored JSON text, turns such a record
 * into a page measured in points, and hands finished documents to the printing service. Loading
 * and saving share m_cached under m_mutex, while the page format and the printer choice are static
 * and depend on nothing but the record passed in. printPdfWith also works from the settings it is
 * given and not from the cache, so a caller can lay out and print with one and the same record.
 */
#include "services/documents/print_settings_service.h"

#include <QMutexLocker>
#include <algorithm>

#include "utils/app_exception.h"
#include "utils/preferences.h"

PrintSettingsService::PrintSettingsService(Preferences& preferences, std::function<PrintingService*()> printing)
    : m_preferences(preferences), m_printing(std::move(printing)) {}

PrintSettings PrintSettingsService::load() {
    {
        QMutexLocker lock(&m_mutex);
        if (m_cached) return *m_cached;
    }
    const std::optional<QString> stored = m_preferences.getString(QString::fromLatin1(kStoreKey));
    // An empty stored text counts as nothing stored and gives the default record, so it does not
    // reach the JSON parser.
    const PrintSettings settings =
        stored && !stored->isEmpty() ? PrintSettings::fromJsonText(stored->toUtf8()) : PrintSettings{};
    QMutexLocker lock(&m_mutex);
    m_cached = settings;
    return settings;
}

void PrintSettingsService::save(const PrintSettings& settings) {
    m_preferences.setString(QString::fromLatin1(kStoreKey), QString::fromUtf8(settings.toJson().toJson()));
    QMutexLocker lock(&m_mutex);
    m_cached = settings;
}

PdfPageFormat PrintSettingsService::toPdfPageFormat(const PrintSettings& s) {
    PdfPageFormat format;
    const auto storedMargins = [&] {
        format.marginTop = s.marginTop * kPointsPerMm;
        format.marginBottom = s.marginBottom * kPointsPerMm;
        format.marginLeft = s.marginLeft * kPointsPerMm;
        format.marginRight = s.marginRight * kPointsPerMm;
    };
    switch (s.printerType) {
    case PrinterType::Thermal:
        // 58 mm is about 164.4 points and 80 mm about 226.8.
        format.width = (s.thermalPaperWidth == ThermalPaperWidth::Mm58 ? 58.0 : 80.0) * kPointsPerMm;
        // A roll has no fixed page end, so the page gets a height of 2000 mm, about 5669 points.
        // Returning here leaves the four margins at 0 and ignores paper size and orientation.
        format.height = 2000.0 * kPointsPerMm;
        return format;
    case PrinterType::DotMatrix:
        // The 132-column sheet is 360 mm wide, about 1020.5 points. The stored margins apply here,
        // the stored paper size and orientation do not.
        format.width = (s.dotMatrixColumns == DotMatrixColumns::Col132 ? 360.0 : 210.0) * kPointsPerMm;
        format.height = 297.0 * kPointsPerMm;
        storedMargins();
        return format;
    case PrinterType::Inkjet:
    case PrinterType::Laser: break;
    }
    switch (s.paperSize) {
    case PaperSize::A4:
        format.width = 210.0 * kPointsPerMm;
        format.height = 297.0 * kPointsPerMm;
        break;
    case PaperSize::A5:
        format.width = 148.0 * kPointsPerMm;
        format.height = 210.0 * kPointsPerMm;
        break;
    case PaperSize::Letter:
        format.width = 612.0;
        format.height = 792.0;
        break;
    case PaperSize::Legal:
        format.width = 612.0;
        format.height = 1008.0;
        break;
    }
    // Only a page still taller than wide is turned: A5 goes from about 419.5 by 595.3 points to
    // 595.3 by 419.5.
    if (s.orientation == PageOrientation::Landscape && format.width < format.height)
        std::swap(format.width, format.height);
    // After the turn, so the stored top margin is the top of the page as printed.
    storedMargins();
    return format;
}

std::optional<PrinterDescription> PrintSettingsService::resolveSelectedPrinter(const PrintSettings& settings) {
    if (!settings.selectedPrinterUrl) return std::nullopt;
    return PrinterDescription{*settings.selectedPrinterUrl, settings.selectedPrinterName.value_or(QString()), false};
}

void PrintSettingsService::printPdfWith(const QString& jobName, const PrintableDocument& document,
                                        const PrintSettings& settings) {
    // Asked for again on each job; an unset function counts the same as one that returns null.
    PrintingService* printing = m_printing ? m_printing() : nullptr;
    if (!printing) throw AppException(QStringLiteral("No printing service is available."));
    const int copies = std::max(1, settings.copies);
    if (const auto printer = resolveSelectedPrinter(settings))
        printing->printDirect(*printer, jobName, document, copies);
    else
        printing->printWithDialog(jobName, document, copies);
}
