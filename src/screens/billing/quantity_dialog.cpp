/*
 * Collects a quantity and a refill period for one batch and reports them by signal. The
 * constructor fills in one unit and its refill days, then wires the fields: each edit of the
 * quantity runs updateRefill, and Enter or the confirm button runs submit. submit reads both texts
 * afresh, checks the quantity against the stock seen when the dialog was built, and either emits
 * refused and stays open or closes and emits submitted.
 */
#include "screens/billing/quantity_dialog.h"

#include <QFrame>
#include <QLineEdit>
#include <QVBoxLayout>

#include "screens/billing/batch_choice.h"
#include "screens/billing/quantity_fields.h"
#include "widgets/plain_label.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace billing {

QuantityDialog::QuantityDialog(const Product& product, const ProductBatch& batch, QWidget* context)
    : QDialog(context ? context->window() : nullptr), m_available(batch.quantityAvailable),
      m_perUnit(refillDaysPerUnit(product)) {
    setObjectName(QStringLiteral("quantityDialog"));
    setModal(true);
    setWindowTitle(product.name);
    auto* column = new QVBoxLayout(this);
    auto* title = plainLabel(QString(), this, Role::title);
    title->setObjectName(QStringLiteral("dialogTitle"));
    // The label is created empty because the name is shortened with the label's own font metrics,
    // to 320 pixels; the tooltip keeps the full name.
    title->setText(title->fontMetrics().elidedText(product.name, Qt::ElideRight, 320));
    title->setToolTip(product.name);
    column->addWidget(title);

    auto* stock = new QFrame(this);
    theme::setRole(stock, Role::panel, tone::fill);
    auto* stockColumn = new QVBoxLayout(stock);
    stockColumn->addWidget(plainLabel(QStringLiteral("AVAILABLE STOCK"), stock, Role::overline));
    auto* available = plainLabel(QStringLiteral("%1 %2").arg(batch.quantityAvailable).arg(product.unit), stock,
                                       Role::sectionTitle);
    available->setObjectName(QStringLiteral("availableStock"));
    stockColumn->addWidget(available);
    column->addWidget(stock);

    column->addWidget(plainLabel(QStringLiteral("QUANTITY TO ADD"), this, Role::overline));
    m_quantity = quantity_fields::unitField(QStringLiteral("quantityField"), product.unit, column, this,
                                           quantity_fields::Keys::asTyped);
    column->addWidget(plainLabel(QStringLiteral("REFILL REQUIRED IN"), this, Role::overline));
    m_refill = quantity_fields::unitField(QStringLiteral("refillField"), QStringLiteral("days"), column, this);
    auto* help = plainLabel(QStringLiteral("Auto-calculated based on quantity"), this, Role::caption);
    column->addWidget(help);

    auto* add = quantity_fields::footButtons(this, column, QStringLiteral("ADD TO BILL"));

    // Both texts are set before textChanged is connected, so updateRefill does not run for the
    // starting values.
    m_quantity->setText(QStringLiteral("1"));
    m_refill->setText(QString::number(m_perUnit));
    connect(m_quantity, &QLineEdit::textChanged, this, &QuantityDialog::updateRefill);
    connect(m_refill, &QLineEdit::returnPressed, this, &QuantityDialog::submit);
    quantity_fields::submitFrom(this, m_quantity, add, &QuantityDialog::submit);
}

void QuantityDialog::updateRefill() {
    int units = 1;
    // A fraction, an empty text and a non-number all count as one unit. At 10 days per unit, "3"
    // gives 30, while "1.5" and an empty field give 10.
    if (quantity_fields::readQuantity(m_quantity->text(), units) != quantity_fields::Typed::whole) units = 1;
    // Widened before multiplying, since a large typed quantity times the days could overflow an
    // int.
    m_refill->setText(QString::number(qint64(units) * m_perUnit));
}

void QuantityDialog::submit() {
    int quantity = 0;
    const quantity_fields::Typed typed = quantity_fields::readQuantity(m_quantity->text(), quantity);
    // An empty refill field, or a number too large for an int, is submitted as 0 days.
    const int refill = quantity_fields::wholeNumber(m_refill->text(), 0);
    // Tested before the range, because readQuantity leaves 0 for a fraction and the range check
    // would then blame the stock.
    if (typed == quantity_fields::Typed::fraction) {
        Q_EMIT refused(QString::fromLatin1(quantity_fields::kWholeUnitsOnly));
        return;
    }
    // Text that is no number also left 0 and is refused here. With 5 in stock, 5 passes and 6 does
    // not.
    if (quantity < 1 || quantity > m_available) {
        Q_EMIT refused(kRefused);
        return;
    }
    // The dialog is closed first, so receivers of submitted find it already accepted.
    accept();
    Q_EMIT submitted(quantity, refill);
}

} // namespace billing
