/*
 * Builds the batch picker and turns a picked row into a batch. The list asks rowData() for what
 * each card shows, and a chosen row comes back to choose() as an index into the sheet's own
 * vector. The product, batches and time are copied in at construction, so the rows stay the same
 * while the sheet is open.
 */
#include "screens/billing/batch_sheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "screens/billing/batch_choice.h"
#include "widgets/card_row_delegate.h"
#include "utils/number_forms.h"
#include "widgets/paged_list_model.h"
#include "widgets/plain_label.h"
#include "widgets/theme_roles.h"

namespace billing {

BatchSheet::BatchSheet(const Product& product, std::vector<ProductBatch> batches, const QDateTime& deviceNow,
                       bool desktop, QWidget* context)
    : BottomSheet(context, QStringLiteral("batchSheet"),
                  {.name = QStringLiteral("batchSheetCard"), .heightShare = 0.8}),
      m_product(product), m_batches(std::move(batches)), m_now(deviceNow) {
    QVBoxLayout* column = this->column();
    column->setContentsMargins(20, 16, 20, 16);
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* label = new QLabel(QStringLiteral("Select Batch for"), card());
    theme::setRole(label, Role::muted);
    auto* name = plainLabel(product.name, card(), Role::title);
    name->setObjectName(QStringLiteral("productName"));
    titles->addWidget(label);
    titles->addWidget(name);
    header->addLayout(titles, 1);
    if (desktop) {
        auto* hint = new QLabel(QStringLiteral("↑↓ Navigate  ·  ↵ Select"), card());
        hint->setObjectName(QStringLiteral("keyHint"));
        theme::setRole(hint, Role::muted);
        header->addWidget(hint, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
    column->addLayout(header);
    auto* rows = new PagedRowsModel<ProductBatch>(
        {}, [this](const ProductBatch& b, int role) { return rowData(b, role); }, this);
    m_list = new PagedListView(card());
    m_list->setObjectName(QStringLiteral("batchList"));
    m_list->setItemDelegate(new CardRowDelegate(m_list, desktop));
    m_list->setModel(rows);
    connect(m_list, &PagedListView::chosen, this, &BatchSheet::choose);
    column->addWidget(m_list, 1);
    // The rows must go in with the order of m_batches, because choose() uses the row number as an
    // index into that vector.
    rows->setRows(m_batches);
    m_list->setFocus(Qt::OtherFocusReason);
}

QVariant BatchSheet::rowData(const ProductBatch& b, int role) const {
    switch (role) {
    case Qt::DisplayRole: return QStringLiteral("BATCH: ") + b.batchNumber;
    case CardRowDelegate::DetailRole: {
        // The C locale keeps the month names in English whatever the device's language, as in "Mar
        // 2026".
        const QString expiry = b.expiryDate ? QLocale::c().toString(b.expiryDate->date(), QStringLiteral("MMM yyyy"))
                                            : QStringLiteral("No expiry");
        return QStringLiteral("EXP: ") + expiry;
    }
    // Colour and label both come from expiryStatus() with the same stored time, so they cannot
    // disagree.
    case CardRowDelegate::DetailColourRole: return expiryStatus(b, m_now).colour;
    case CardRowDelegate::TagRole: return expiryStatus(b, m_now).label;
    case CardRowDelegate::AmountRole: return NumberForms::screenMoney(b.mrp);
    case CardRowDelegate::AmountDetailRole:
        return QStringLiteral("Stock: %1 %2").arg(b.quantityAvailable).arg(m_product.unit);
    default: return {};
    }
}

void BatchSheet::keyPressEvent(QKeyEvent* event) {
    // The list is the sheet's only control: keys that reach the sheet are the list's.
    if (m_list->takeKey(*event)) return;
    BottomSheet::keyPressEvent(event);
}

// The index must be a valid row, as it is not checked here. The batch is copied before the sheet
// closes, and the signal goes out after accept(), so listeners run once the sheet has been
// accepted and get a batch that does not point into its vector.
void BatchSheet::choose(int index) {
    const ProductBatch batch = m_batches[size_t(index)];
    accept();
    Q_EMIT chosen(batch);
}

} // namespace billing
