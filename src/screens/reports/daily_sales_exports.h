#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

#include "services/documents/workbook.h"
#include "services/reports/daily_sales_service.h"

// The daily sales report's two export tables, built from the rows shown without any widget.
namespace DailySalesExports {

struct PdfTable {
    QString title;
    QString subtitle;
    QString footer;
    QStringList headers;
    std::vector<QStringList> rows;
    std::vector<double> columnWidths;
};

struct SheetTable {
    QString title;
    QString summary;
    QStringList headers;
    std::vector<WorkbookRow> rows;
};

// An amount as the screen shows it: the rupee sign, Indian grouping, two decimals ("₹1,23,456.50").
QString rupees(double value);

// Every bucket has its column (the Other one too), so each row adds up to its Total.
PdfTable pdf(const std::vector<UserSalesRow>& rows, const QDate& day);
SheetTable sheet(const std::vector<UserSalesRow>& rows, const QDate& day);

} // namespace DailySalesExports
