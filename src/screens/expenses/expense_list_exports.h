#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "services/documents/workbook.h"

class ExpenseListFigures;

// The two tables the expense list exports, built from its filtered expenses in their order. They
// differ on purpose: the PDF is a printed summary (no payee, no custom name, dates without the
// year, amounts as text), the workbook the full record (amounts as numbers).
namespace ExpenseListExports {

struct PdfTable {
    QString title;
    QStringList headers;
    std::vector<QStringList> rows;
    std::vector<double> columnWidths;
    QString subtitle;
    QString footer;
};

struct WorkbookTable {
    QString title;
    QStringList headers;
    std::vector<WorkbookRow> rows;
    QString summaryLine;
};

PdfTable pdf(const ExpenseListFigures& figures);
WorkbookTable workbook(const ExpenseListFigures& figures);

} // namespace ExpenseListExports
