#pragma once

#include <QDialog>

#include "models/product.h"
#include "models/product_batch.h"

class QLineEdit;

namespace billing {

// Asks how many units of the chosen batch go on the bill, and in how many days the customer will
// need the product again. The refill field follows the quantity (units × the days one unit lasts)
// until the cashier types over it; a later change of the quantity overwrites it again.
class QuantityDialog : public QDialog {
    Q_OBJECT
public:
    static inline const QString kRefused = QStringLiteral("Insufficient stock or invalid quantity");

    QuantityDialog(const Product& product, const ProductBatch& batch, QWidget* context);

    // The refill text for the quantity typed (1 unit when it is not a number).
    void updateRefill();
    // Closes with `submitted` when the quantity is from 1 to the batch's stock; else `refused`, open
    // (a fraction is refused as such: stock is counted in whole units).
    void submit();

Q_SIGNALS:
    void submitted(int quantity, int refillDays);
    void refused(const QString& message);

private:
    int m_available;
    int m_perUnit;
    QLineEdit* m_quantity;
    QLineEdit* m_refill;
};

} // namespace billing
