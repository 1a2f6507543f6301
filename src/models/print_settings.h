#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "utils/app_exception.h"
#include "utils/ordered_json.h"

// The stored print settings could not be read: text that is not a JSON object, a value of the wrong
// kind or an enumeration index out of range.
class PrintSettingsFormatException : public AppException {
public:
    using AppException::AppException;
};

// Each enumeration is stored by its position, so the order of the values is part of the stored form.
enum class PrinterType { Thermal, DotMatrix, Inkjet, Laser };
enum class ThermalPaperWidth { Mm58, Mm80 };
enum class DotMatrixColumns { Col80, Col132 };
enum class PaperSize { A4, A5, Letter, Legal };
enum class PageOrientation { Portrait, Landscape };
enum class PrintQuality { Draft, Normal, High };
enum class ColorMode { FullColor, Grayscale, Monochrome };
enum class PrintFontSize { Small, Medium, Large };

// The value's own name ("fullColor"), which the test page prints.
QString printEnumName(PrinterType value);
QString printEnumName(ThermalPaperWidth value);
QString printEnumName(DotMatrixColumns value);
QString printEnumName(PaperSize value);
QString printEnumName(PageOrientation value);
QString printEnumName(PrintQuality value);
QString printEnumName(ColorMode value);
QString printEnumName(PrintFontSize value);

// How this installation prints: one record per installation, kept in the preferences as JSON.
struct PrintSettings {
    PrinterType printerType = PrinterType::Laser;
    ThermalPaperWidth thermalPaperWidth = ThermalPaperWidth::Mm80;
    DotMatrixColumns dotMatrixColumns = DotMatrixColumns::Col80;
    PaperSize paperSize = PaperSize::A4;
    PageOrientation orientation = PageOrientation::Portrait;
    double marginTop = 15.0; // millimetres
    double marginRight = 15.0;
    double marginBottom = 15.0;
    double marginLeft = 15.0;
    PrintQuality quality = PrintQuality::Normal;
    ColorMode colorMode = ColorMode::FullColor;
    PrintFontSize fontSize = PrintFontSize::Medium;
    bool showLogo = true;
    bool showSignatureLine = true;
    bool showQrCode = true;
    bool showTaxBreakdown = true;
    bool showBankDetails = false;
    bool autoCut = true;
    bool openCashDrawer = false;
    int copies = 1;
    // None: every job goes through the system print dialog.
    std::optional<QString> selectedPrinterUrl;
    std::optional<QString> selectedPrinterName;

    // Missing or null keys take the defaults; unknown keys are ignored. Throws
    // PrintSettingsFormatException on a value of the wrong kind or an index out of range.
    static PrintSettings fromJson(const QJsonObject& json);
    // Decodes stored text; throws PrintSettingsFormatException when it is not a JSON object.
    static PrintSettings fromJsonText(const QByteArray& text);
    // The 22 keys in their stored order; margins always with a fraction (15.0).
    OrderedJson toJson() const;

    // The fields to replace. For every field but the printer pair, none keeps the old value; the
    // printer pair tells "not given" (keep) from "given as none" (clear, back to the dialog).
    struct Changes {
        std::optional<PrinterType> printerType{};
        std::optional<ThermalPaperWidth> thermalPaperWidth{};
        std::optional<DotMatrixColumns> dotMatrixColumns{};
        std::optional<PaperSize> paperSize{};
        std::optional<PageOrientation> orientation{};
        std::optional<double> marginTop{};
        std::optional<double> marginRight{};
        std::optional<double> marginBottom{};
        std::optional<double> marginLeft{};
        std::optional<PrintQuality> quality{};
        std::optional<ColorMode> colorMode{};
        std::optional<PrintFontSize> fontSize{};
        std::optional<bool> showLogo{};
        std::optional<bool> showSignatureLine{};
        std::optional<bool> showQrCode{};
        std::optional<bool> showTaxBreakdown{};
        std::optional<bool> showBankDetails{};
        std::optional<bool> autoCut{};
        std::optional<bool> openCashDrawer{};
        std::optional<int> copies{};
        std::optional<std::optional<QString>> selectedPrinterUrl{};
        std::optional<std::optional<QString>> selectedPrinterName{};
    };
    PrintSettings copyWith(const Changes& changes) const;

    // The base text size of documents in points: 8, 10 or 12.
    double baseFontSize() const;

    bool operator==(const PrintSettings&) const = default;
};
