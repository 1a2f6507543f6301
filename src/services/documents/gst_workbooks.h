#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "services/reports/gst_period.h"
#include "services/reports/gst_report_data.h"
#include "services/reports/gst_service.h"

class FileServices;

// The two workbooks the shop's accountant files from: the GSTR-1 tables of a month ("GSTR1_yyyy_MM.xlsx")
// and the GSTR-3B tables of any report ("GSTR3B_<period label, cleaned>.xlsx"). Both go to the
// documents folder through the file services: written whole to a temporary file, then given the
// first free name ("_2", "_3", … before ".xlsx"), never over another file. Both need
// "financials_export_gst". Blocking: never on the GUI thread.
class GstWorkbooks {
public:
    GstWorkbooks(GstService& gst, std::function<FileServices*()> files,
                 std::function<bool(const QString& key)> hasPermission);

    // The month's GSTR-1 workbook; gives the path written.
    QString exportGstr1(int month, int year, const GstService::CancelToken* cancel = nullptr);
    // The report's GSTR-3B workbook with the two values the user typed; gives the path written.
    QString exportGstr3B(const GstReportData& report, double compositionValue, double exemptValue);

    // The workbooks as xlsx bytes (the sample documents write these too).
    static QByteArray gstr1Bytes(const Gstr1Data& data);
    static QByteArray gstr3BBytes(const GstReportData& report, double compositionValue, double exemptValue);
    static QString gstr1FileName(int month, int year);
    static QString gstr3BFileName(const GstReportData& report);
    // Two decimals, halves away from zero on the exact value the double holds.
    static double fix2(double value);

private:
    QString write(const QString& fileName, const QByteArray& bytes);

    GstService& m_gst;
    std::function<FileServices*()> m_files;
    std::function<bool(const QString&)> m_hasPermission;
};
