/*
 * Lets the cashier replace the quantity of one bill line, starting from the current one. The
 * constructor keeps only the line's id and the input field; submit reads the field and passes id
 * and number on through a signal, so the line itself is not changed here.
 */
#include "screens/billing/quantity_edit_dialog.h"

#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "screens/billing/quantity_fields.h"
#include "widgets/plain_label.h"
#include "widgets/theme_roles.h"

namespace billing {

QuantityEditDialog::QuantityEditDialog(const InvoiceLineItem& line, QWidget* context)
    : QDialog(context ? context->window() : nullptr), m_lineItemId(line.lineItemId) {
    setObjectName(QStringLiteral("quantityEditDialog"));
    setModal(true);
    setWindowTitle(line.productName);
    // Decimals are cut off, not rounded: 2.75 is shown as 2.
    const QString current = QString::number(qint64(std::trunc(line.orderedQuantity)));
    auto* column = new QVBoxLayout(this);
    auto* title = plainLabel(line.productName, this, Role::title);
    column->addWidget(title);
    auto* now = new QLabel(QStringLiteral("Current: %1 %2").arg(current, line.unit), this);
    now->setObjectName(QStringLiteral("currentQuantity"));
    column->addWidget(now);
    column->addWidget(plainLabel(QStringLiteral("NEW QUANTITY"), this, Role::overline));
    m_quantity = quantity_fields::unitField(QStringLiteral("quantityField"), line.unit, column, this,
                                           quantity_fields::Keys::asTyped);
    m_quantity->setText(current);
    auto* update = quantity_fields::footButtons(this, column, QStringLiteral("UPDATE QTY"));
    quantity_fields::submitFrom(this, m_quantity, update, &QuantityEditDialog::submit);
}

void QuantityEditDialog::submit() {
    int quantity = 0;
    if (quantity_fields::readQuantity(m_quantity->text(), quantity) == quantity_fields::Typed::fraction) {
        Q_EMIT refused(QString::fromLatin1(quantity_fields::kWholeUnitsOnly));
        return;
    }
    accept();
    // Empty or non-numeric text leaves 0, so it closes the dialog without a signal, as do zero and
    // negative numbers. No stock limit is applied here; a receiver of updated can get any positive
    // int.
    if (quantity > 0) Q_EMIT updated(m_lineItemId, quantity);
}

} // namespace billing
