#pragma once

#include <QDialog>

#include "models/invoice_line_item.h"

class QLineEdit;

namespace billing {

// Changes the quantity of a line already on the bill. A whole number above 0 is handed on with
// `updated`; the dialog closes on "UPDATE QTY" or Enter whatever was typed, except a fraction, which
// it refuses with `refused` and stays open.
class QuantityEditDialog : public QDialog {
    Q_OBJECT
public:
    QuantityEditDialog(const InvoiceLineItem& line, QWidget* context);

    void submit();

Q_SIGNALS:
    void updated(const QString& lineItemId, int quantity);
    void refused(const QString& message);

private:
    QString m_lineItemId;
    QLineEdit* m_quantity;
};

} // namespace billing
