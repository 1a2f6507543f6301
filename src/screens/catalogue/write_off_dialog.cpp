/*
 * Builds a modal form around one batch and reports the chosen quantity and reason by signal; it
 * changes no stock itself. The constructor fills the two fields, quantity() reads the number back,
 * and confirm() checks it against the batch copied at construction, so a later change to the
 * caller's batch does not move the limit.
 */
#include "screens/catalogue/write_off_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/form_block.h"
#include "widgets/whole_number_input_formatter.h"
#include "widgets/theme_roles.h"
#include "widgets/plain_label.h"

const QStringList& WriteOffDialog::reasons() {
    static const QStringList list{QStringLiteral("expired"), QStringLiteral("damaged"), QStringLiteral("recalled"),
                                  QStringLiteral("lost")};
    return list;
}

// The dialog belongs to the top-level window of `parent`, so it is not destroyed along with a
// child widget that opened it.
WriteOffDialog::WriteOffDialog(const ProductBatch& batch, QWidget* parent)
    : QDialog(parent ? parent->window() : nullptr), m_batch(batch) {
    setObjectName(QStringLiteral("writeOffDialog"));
    setWindowTitle(QStringLiteral("Inventory Write-off"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    auto* title = plainLabel(QStringLiteral("Inventory Write-off"), this, Role::title);
    column->addWidget(title);
    auto* text = plainLabel(QStringLiteral("Confirm write-off for batch %1. This will permanently remove items from "
                                           "active stock.")
                                .arg(batch.batchNumber),
                            this);
    text->setObjectName(QStringLiteral("message"));
    text->setWordWrap(true);
    column->addWidget(text);

    m_quantity = new QLineEdit(QString::number(batch.quantityAvailable));
    m_quantity->setObjectName(QStringLiteral("quantity"));
    m_quantity->setPlaceholderText(QStringLiteral("Max: %1").arg(batch.quantityAvailable));
    m_quantity->setInputMethodHints(Qt::ImhDigitsOnly);
    m_quantity->setValidator(new WholeNumberInputFormatter(m_quantity));
    m_reason = new QComboBox;
    m_reason->setObjectName(QStringLiteral("reason"));
    // The box shows the reason in capitals, while the item's data keeps the lower-case word that
    // confirm() sends.
    for (const QString& r : reasons()) m_reason->addItem(r.toUpper(), r);
    m_reason->setCurrentIndex(0);
    column->addWidget(new FormBlock({{QStringLiteral("quantity"), QStringLiteral("Quantity to Remove"), m_quantity},
                                     {QStringLiteral("reason"), QStringLiteral("Reason for Loss"), m_reason}},
                                    this));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    auto* confirmButton = new QPushButton(QStringLiteral("CONFIRM WRITE-OFF"), this);
    confirmButton->setObjectName(QStringLiteral("confirm"));
    theme::setRole(confirmButton, Role::primaryAction, tone::danger);
    // Push buttons in a QDialog are auto-default; with that off for both, Enter in the quantity
    // field presses neither.
    confirmButton->setAutoDefault(false);
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(confirmButton);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirmButton, &QPushButton::clicked, this, &WriteOffDialog::confirm);
}

int WriteOffDialog::quantity() const {
    bool ok = false;
    const int value = m_quantity->text().toInt(&ok);
    // Text too large for an int also gives 0, which confirm() turns down.
    return ok ? value : 0;
}

void WriteOffDialog::confirm() {
    const int q = quantity();
    // With 12 units available, 1 and 12 pass while 0 and 13 return with the dialog still open.
    if (q <= 0 || q > m_batch.quantityAvailable) return;
    const QString reason = m_reason->currentData().toString();
    // Closing comes first, so `accepted` and `finished` are emitted before `confirmed`; the
    // quantity and reason were read beforehand.
    accept();
    Q_EMIT confirmed(q, reason);
}
