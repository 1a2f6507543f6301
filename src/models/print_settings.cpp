/*
 * Turns the print settings record into JSON and back, copies it with changes, and names its
 * enumeration values. Reading starts from a default record and lets each reader overwrite one
 * field, so a missing or null key leaves the default in place. A value of the wrong kind ends in
 * one throwing helper, so a half-read record never reaches the caller. Enumerations are stored as
 * numbers; the name tables serve printEnumName and play no part in reading or writing. A new field
 * has to be added to reading, writing and copying alike, or one of them silently drops it.
 */
#include "models/print_settings.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <cmath>

namespace {

// The bound is deduced from the table, so it follows when a name is added. A value outside the
// table gives a null string; a negative one becomes a huge std::size_t and fails the same test.
template <typename E, std::size_t N>
QString nameOf(E value, const char* const (&names)[N]) {
    const auto index = std::size_t(value);
    return index < N ? QString::fromLatin1(names[index]) : QString();
}

// A name's position is its enumerator's number, so each table must keep the order of its
// enumeration: PrinterType::DotMatrix is 1 and picks "dotMatrix".
constexpr const char* kPrinterTypes[] = {"thermal", "dotMatrix", "inkjet", "laser"};
constexpr const char* kThermalWidths[] = {"mm58", "mm80"};
constexpr const char* kDotMatrixColumns[] = {"col80", "col132"};
constexpr const char* kPaperSizes[] = {"a4", "a5", "letter", "legal"};
constexpr const char* kOrientations[] = {"portrait", "landscape"};
constexpr const char* kQualities[] = {"draft", "normal", "high"};
constexpr const char* kColorModes[] = {"fullColor", "grayscale", "monochrome"};
constexpr const char* kFontSizes[] = {"small", "medium", "large"};

// Being noreturn, it lets the readers carry on after a failed test without a return of their own.
// `expected` ends the sentence "... is not ...", so it is worded like "a number".
[[noreturn]] void fail(const QString& key, const char* expected) {
    throw PrintSettingsFormatException(
        QStringLiteral("The print settings are damaged: \"%1\" is not %2.").arg(key, QLatin1String(expected)));
}

// Null counts as missing because toJson writes null for a printer that is not set.
bool absent(const QJsonObject& json, const QString& key) {
    const auto it = json.constFind(key);
    return it == json.constEnd() || it->isNull();
}

// JSON has one kind of number; a whole number is one without a fraction.
std::optional<qint64> readInteger(const QJsonObject& json, const QString& key) {
    if (absent(json, key)) return std::nullopt;
    const QJsonValue value = json.value(key);
    const double number = value.toDouble();
    if (!value.isDouble() || !std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 1e15)
        fail(key, "a whole number");
    return qint64(number);
}

// `count` must equal the number of enumerators of E, since the cast itself checks nothing: with 4,
// the indexes 0 to 3 pass and 4 throws. An absent key leaves `out` as it was.
template <typename E>
void readEnum(const QJsonObject& json, const QString& key, int count, E& out) {
    const auto index = readInteger(json, key);
    if (!index) return;
    if (*index < 0 || *index >= count) fail(key, "a known choice");
    out = E(*index);
}

void readReal(const QJsonObject& json, const QString& key, double& out) {
    if (absent(json, key)) return;
    const QJsonValue value = json.value(key);
    // No range is applied here; whole numbers such as 15 are accepted too, as JSON does not tell
    // them from 15.0.
    if (!value.isDouble()) fail(key, "a number");
    out = value.toDouble();
}

void readBool(const QJsonObject& json, const QString& key, bool& out) {
    if (absent(json, key)) return;
    const QJsonValue value = json.value(key);
    // Only a JSON boolean will do; 0, 1 and "true" are refused rather than converted.
    if (!value.isBool()) fail(key, "true or false");
    out = value.toBool();
}

// An empty text is a value and is stored as such; only a missing or null key leaves the field at
// none.
void readText(const QJsonObject& json, const QString& key, std::optional<QString>& out) {
    if (absent(json, key)) return;
    const QJsonValue value = json.value(key);
    if (!value.isString()) fail(key, "a text");
    out = value.toString();
}

OrderedJson textOrNull(const std::optional<QString>& text) { return text ? OrderedJson(*text) : OrderedJson(); }

// For the printer pair T is itself an optional, so `change` has two layers: an empty outer one
// keeps the field, while an outer one holding none is assigned and clears it.
template <typename T>
void take(T& field, const std::optional<T>& change) {
    if (change) field = *change;
}

} // namespace

QString printEnumName(PrinterType value) { return nameOf(value, kPrinterTypes); }
QString printEnumName(ThermalPaperWidth value) { return nameOf(value, kThermalWidths); }
QString printEnumName(DotMatrixColumns value) { return nameOf(value, kDotMatrixColumns); }
QString printEnumName(PaperSize value) { return nameOf(value, kPaperSizes); }
QString printEnumName(PageOrientation value) { return nameOf(value, kOrientations); }
QString printEnumName(PrintQuality value) { return nameOf(value, kQualities); }
QString printEnumName(ColorMode value) { return nameOf(value, kColorModes); }
QString printEnumName(PrintFontSize value) { return nameOf(value, kFontSizes); }

PrintSettings PrintSettings::fromJson(const QJsonObject& json) {
    // The member initialisers in the header supply the defaults that the readers below leave
    // alone.
    PrintSettings s;
    // The literal counts here and below go with the enumerations in the header and must grow with
    // them, or a newly added last value is written but refused on reading.
    readEnum(json, QStringLiteral("printerType"), 4, s.printerType);
    readEnum(json, QStringLiteral("thermalPaperWidth"), 2, s.thermalPaperWidth);
    readEnum(json, QStringLiteral("dotMatrixColumns"), 2, s.dotMatrixColumns);
    readEnum(json, QStringLiteral("paperSize"), 4, s.paperSize);
    readEnum(json, QStringLiteral("orientation"), 2, s.orientation);
    readReal(json, QStringLiteral("marginTop"), s.marginTop);
    readReal(json, QStringLiteral("marginRight"), s.marginRight);
    readReal(json, QStringLiteral("marginBottom"), s.marginBottom);
    readReal(json, QStringLiteral("marginLeft"), s.marginLeft);
    readEnum(json, QStringLiteral("quality"), 3, s.quality);
    readEnum(json, QStringLiteral("colorMode"), 3, s.colorMode);
    readEnum(json, QStringLiteral("fontSize"), 3, s.fontSize);
    readBool(json, QStringLiteral("showLogo"), s.showLogo);
    readBool(json, QStringLiteral("showSignatureLine"), s.showSignatureLine);
    readBool(json, QStringLiteral("showQrCode"), s.showQrCode);
    readBool(json, QStringLiteral("showTaxBreakdown"), s.showTaxBreakdown);
    readBool(json, QStringLiteral("showBankDetails"), s.showBankDetails);
    readBool(json, QStringLiteral("autoCut"), s.autoCut);
    readBool(json, QStringLiteral("openCashDrawer"), s.openCashDrawer);
    if (const auto copies = readInteger(json, QStringLiteral("copies"))) {
        // readInteger allows far more than an int holds: 3000000000 passes there and has to be
        // stopped before the narrowing cast.
        if (*copies < INT_MIN || *copies > INT_MAX) fail(QStringLiteral("copies"), "a whole number");
        s.copies = int(*copies);
    }
    readText(json, QStringLiteral("selectedPrinterUrl"), s.selectedPrinterUrl);
    readText(json, QStringLiteral("selectedPrinterName"), s.selectedPrinterName);
    return s;
}

PrintSettings PrintSettings::fromJsonText(const QByteArray& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // Valid JSON with another top level, such as a list, is refused like broken text. Empty text
    // is refused too and does not give the defaults.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw PrintSettingsFormatException(QStringLiteral("The print settings are damaged: not a JSON object."));
    return fromJson(document.object());
}

OrderedJson PrintSettings::toJson() const {
    // Insertion order is the stored order, so moving a line changes the stored text.
    OrderedJson json = OrderedJson::object();
    json.insert(QStringLiteral("printerType"), int(printerType));
    json.insert(QStringLiteral("thermalPaperWidth"), int(thermalPaperWidth));
    json.insert(QStringLiteral("dotMatrixColumns"), int(dotMatrixColumns));
    json.insert(QStringLiteral("paperSize"), int(paperSize));
    json.insert(QStringLiteral("orientation"), int(orientation));
    // The margins go in as doubles, not cast like the enumerations, which is what keeps their
    // fraction in the text.
    json.insert(QStringLiteral("marginTop"), marginTop);
    json.insert(QStringLiteral("marginRight"), marginRight);
    json.insert(QStringLiteral("marginBottom"), marginBottom);
    json.insert(QStringLiteral("marginLeft"), marginLeft);
    json.insert(QStringLiteral("quality"), int(quality));
    json.insert(QStringLiteral("colorMode"), int(colorMode));
    json.insert(QStringLiteral("fontSize"), int(fontSize));
    json.insert(QStringLiteral("showLogo"), showLogo);
    json.insert(QStringLiteral("showSignatureLine"), showSignatureLine);
    json.insert(QStringLiteral("showQrCode"), showQrCode);
    json.insert(QStringLiteral("showTaxBreakdown"), showTaxBreakdown);
    json.insert(QStringLiteral("showBankDetails"), showBankDetails);
    json.insert(QStringLiteral("autoCut"), autoCut);
    json.insert(QStringLiteral("openCashDrawer"), openCashDrawer);
    json.insert(QStringLiteral("copies"), copies);
    json.insert(QStringLiteral("selectedPrinterUrl"), textOrNull(selectedPrinterUrl));
    json.insert(QStringLiteral("selectedPrinterName"), textOrNull(selectedPrinterName));
    return json;
}

PrintSettings PrintSettings::copyWith(const Changes& c) const {
    // Works on a copy; the record it is called on stays unchanged.
    PrintSettings s = *this;
    take(s.printerType, c.printerType);
    take(s.thermalPaperWidth, c.thermalPaperWidth);
    take(s.dotMatrixColumns, c.dotMatrixColumns);
    take(s.paperSize, c.paperSize);
    take(s.orientation, c.orientation);
    take(s.marginTop, c.marginTop);
    take(s.marginRight, c.marginRight);
    take(s.marginBottom, c.marginBottom);
    take(s.marginLeft, c.marginLeft);
    take(s.quality, c.quality);
    take(s.colorMode, c.colorMode);
    take(s.fontSize, c.fontSize);
    take(s.showLogo, c.showLogo);
    take(s.showSignatureLine, c.showSignatureLine);
    take(s.showQrCode, c.showQrCode);
    take(s.showTaxBreakdown, c.showTaxBreakdown);
    take(s.showBankDetails, c.showBankDetails);
    take(s.autoCut, c.autoCut);
    take(s.openCashDrawer, c.openCashDrawer);
    take(s.copies, c.copies);
    take(s.selectedPrinterUrl, c.selectedPrinterUrl);
    take(s.selectedPrinterName, c.selectedPrinterName);
    return s;
}

double PrintSettings::baseFontSize() const {
    switch (fontSize) {
    case PrintFontSize::Small: return 8.0;
    case PrintFontSize::Large: return 12.0;
    // Medium leaves the switch for the common return, which also gives 10 for a number outside the
    // enumeration.
    case PrintFontSize::Medium: break;
    }
    return 10.0;
}
