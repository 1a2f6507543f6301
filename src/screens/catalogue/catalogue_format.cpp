/*
 * Turns product figures into the colours and texts the catalogue screens show, and builds the
 * widgets they have in common. stockLevel() sorts a product by its total and its reorder trigger,
 * and stockColour() gives the tone for that level. The export calls only pass a table on, with the
 * export sources taken from the context. The buttons come back unconnected, so each screen wires
 * them itself.
 */
#include "screens/catalogue/catalogue_format.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>

#include "models/product.h"
#include "providers/app_context.h"
#include "widgets/access_denied_page.h"
#include "widgets/back_button.h"
#include "utils/number_forms.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"
#include "widgets/plain_label.h"

namespace catalogue {

// With a trigger of 10, a total of 11 is healthy, 10 and -2 are low and 0 is out. Zero is tested
// first, so it is out whatever the trigger is.
StockLevel stockLevel(const Product& product) {
    if (product.totalStock == 0) return StockLevel::out;
    if (product.totalStock > product.reorderPolicy.triggerQuantity) return StockLevel::healthy;
    return StockLevel::low;
}

QColor stockColour(StockLevel level) {
    switch (level) {
    case StockLevel::out: return tone::danger;
    case StockLevel::low: return tone::warning;
    case StockLevel::healthy: return tone::success;
    }
    // Reached only by a value outside the enum, and gives an invalid colour.
    return {};
}

QString rupees(double value) { return NumberForms::screenMoney(value); }

QString decimal(double value) {
    // The shortest form of 18 is "18", which gets ".0" added. Texts with an exponent, such as
    // "1e+20", and "nan" or "inf" stay as they are, since a suffix would spoil them.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

void exportTable(QWidget* screen, AppContext& context, const WorkbookTable& table, std::function<void()> done) {
    ExportTables::write(screen, context.exportSources(), table, std::move(done));
}

void exportTable(QWidget* screen, AppContext& context, const PdfTable& table, std::function<void()> done) {
    ExportTables::write(screen, context.exportSources(), table, std::move(done));
}

ExportButtons exportButtons(QWidget* parent) {
    const auto button = [parent](const QString& text, const QString& name, const QString& tip) {
        auto* b = new QPushButton(text, parent);
        b->setObjectName(name);
        b->setToolTip(tip);
        return b;
    };
    return {button(QStringLiteral("⊞"), QStringLiteral("exportExcel"), QStringLiteral("Export Excel")),
            button(QStringLiteral("⎙"), QStringLiteral("exportPdf"), QStringLiteral("Export PDF"))};
}

ExportBar exportBar(QWidget* screen, const QString& title, const QString& refreshTip) {
    auto* row = new QHBoxLayout;
    row->addWidget(backButton(screen));
    auto* heading = plainLabel(title, screen, Role::title);
    row->addWidget(heading, 1);
    const ExportButtons exports = exportButtons(screen);
    auto* refresh = new QPushButton(QStringLiteral("⟳"), screen);
    refresh->setObjectName(QStringLiteral("refresh"));
    refresh->setToolTip(refreshTip);
    for (QPushButton* b : {exports.excel, exports.pdf, refresh}) row->addWidget(b);
    // The row has no parent yet, so the caller must add it to a layout of the screen.
    return {row, exports.excel, exports.pdf, refresh};
}

QWidget* accessDenied(QWidget* parent, const QString& line) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("accessDenied"));
    layOutAccessDenied(page, line);
    return page;
}

} // namespace catalogue
