#pragma once

#include <QDialog>
#include <QStringList>

#include "models/product_batch.h"

class QComboBox;
class QLineEdit;

// "Inventory Write-off" for one batch: the quantity to remove (whole units, prefilled with what the
// batch holds) and the reason. "CONFIRM WRITE-OFF" takes a quantity from 1 to the batch's available
// units and closes with `confirmed`; anything else leaves the dialog open and says nothing.
class WriteOffDialog : public QDialog {
    Q_OBJECT
public:
    // In this order; "expired" is chosen when the dialog opens.
    static const QStringList& reasons();

    WriteOffDialog(const ProductBatch& batch, QWidget* parent);

    const ProductBatch& batch() const { return m_batch; }
    // The field's whole number; empty or unreadable text is 0.
    int quantity() const;

Q_SIGNALS:
    void confirmed(int quantity, const QString& reason);

private:
    void confirm();

    ProductBatch m_batch;
    QLineEdit* m_quantity;
    QComboBox* m_reason;
};
