#pragma once

#include <QColor>
#include <QString>
#include <functional>

#include "screens/catalogue/export_tables.h"

class AppContext;
class QHBoxLayout;
class QPushButton;
class QWidget;
struct Product;

// What the catalogue screens share: the stock colour of a product, their number texts, and the
// tables they hand to the exports.
namespace catalogue {

enum class StockLevel { out, low, healthy };

// No stock at all is out; above the reorder trigger is healthy; anything else (at or below the
// trigger, and a negative total) is low.
StockLevel stockLevel(const Product& product);
QColor stockColour(StockLevel level);

// "₹1,234.50": the rupee sign, digits grouped by threes, two decimals.
QString rupees(double value);
// The shortest text of a decimal that still shows one decimal place: 18 gives "18.0", 12.5 "12.5".
QString decimal(double value);

// The exports' tables, as the shared export helper writes them.
using WorkbookTable = ExportTables::Workbook;
using PdfTable = ExportTables::Pdf;

// Through the shared export helper; `done` runs on the GUI thread when it has ended.
void exportTable(QWidget* screen, AppContext& context, const WorkbookTable& table, std::function<void()> done);
void exportTable(QWidget* screen, AppContext& context, const PdfTable& table, std::function<void()> done);

// The export buttons of a catalogue screen: "⊞" (Excel, named "exportExcel") and "⎙" (PDF, named
// "exportPdf"), which the screen connects and places.
struct ExportButtons {
    QPushButton* excel;
    QPushButton* pdf;
};
ExportButtons exportButtons(QWidget* parent);

// The bar over a stock list: the back button, the bold title, then "⊞" (Excel), "⎙" (PDF) and "⟳"
// (with `refreshTip`), which the screen connects.
struct ExportBar {
    QHBoxLayout* row;
    QPushButton* excel;
    QPushButton* pdf;
    QPushButton* refresh;
};
ExportBar exportBar(QWidget* screen, const QString& title, const QString& refreshTip);

// The page (named "accessDenied") a user without the screen's view right sees in its place: a lock
// over "Access Denied" (named "deniedTitle") and `line` (named "deniedText"), in the middle of it.
QWidget* accessDenied(QWidget* parent, const QString& line);

} // namespace catalogue
