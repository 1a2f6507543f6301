#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "models/financial_transaction.h"
#include "models/vendor.h"
#include "services/documents/export_sources.h"
#include "services/documents/workbook.h"

class Clock;
class QWidget;

// The exports every list screen offers: its table as a PDF handed to the user, or as a workbook saved
// in the documents folder and opened. Both return at once and do their work on a worker; they never
// throw. A failure is shown in the red snack bar of `screen`, only while the screen lives. `done`, when
// given, is called on the GUI thread once the export has ended, whatever happened (tests wait on it).
// The screen hands over what the export needs of the terminal (`sources`); a shop profile that cannot
// be read leaves the letterhead plain.
class ExportHelper {
public:
    using Done = std::function<void()>;

    static inline const QString kPdfFailed = QStringLiteral("PDF export failed: ");
    static inline const QString kExcelFailed = QStringLiteral("Excel export failed: ");

    // Landscape A4 pages of the table under the shop's letterhead; `columnWidths` are relative
    // weights by column. The user chooses where the file goes (cancelling writes nothing).
    static void exportPdf(QWidget* screen, ExportSources sources, const QString& title, const QStringList& headers,
                          const std::vector<QStringList>& rows, const std::vector<double>& columnWidths,
                          const QString& subtitle = {}, const std::optional<QString>& footer = std::nullopt,
                          Done done = {});
    // One worksheet; numbers stay numbers. The file never replaces another of the same name.
    static void exportExcel(QWidget* screen, ExportSources sources, const QString& title, const QStringList& headers,
                            const std::vector<WorkbookRow>& rows,
                            const std::optional<QString>& summaryLine = std::nullopt, Done done = {});

    // The one-page A5 voucher of a transaction as PDF bytes, stamped with the clock's time. Blocking;
    // failures of the document builder are thrown to the caller.
    static QByteArray transactionVoucherBytes(const Clock& clock, const FinancialTransaction& transaction,
                                              const std::optional<Vendor>& vendor);
    // The heading of a transaction type ("PAYMENT RECEIVED").
    static QString txLabel(FinancialTransactionType type);
};
