#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <functional>

#include "models/invoice.h"
#include "models/invoice_line_item.h"
#include "models/returns.h"

// The readers of invoices, their lines, sales returns and status changes as change sets, the
// cloud's history and its invoice search carry them. Each starts from the record at its defaults
// and sets its fields key by key; the first key that cannot be read refuses the whole record
// (RecordRefused). Nested lists ("items") are left to the caller. `now` fills the dates that may
// be missing.
struct InvoiceReaders {
    using Now = std::function<QDateTime()>;
    static Invoice jsonToInvoice(const QJsonObject& json, const Now& now);
    static InvoiceLineItem jsonToInvoiceLineItem(const QJsonObject& json, const Now& now);
    static SalesReturn jsonToSalesReturn(const QJsonObject& json, const Now& now);
    static InvoiceStatusHistory jsonToStatusHistory(const QJsonObject& json, const Now& now);
};
