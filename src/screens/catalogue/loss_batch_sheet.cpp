/*
 * Builds the heading and the batch list of the sheet, and turns the chosen row back into the batch
 * it stands for. The row model is filled from m_batches in the same order, so a row's index is
 * also its index in that vector.
 */
#include "screens/catalogue/loss_batch_sheet.h"

#include <QLocale>
#include <QVBoxLayout>

#include "widgets/card_row_delegate.h"
#include "widgets/theme_roles.h"
#include "widgets/plain_label.h"

LossBatchSheet::LossBatchSheet(const Product& product, std::vector<ProductBatch> batches, QWidget* context)
    : BottomSheet(context, QStringLiteral("lossBatchSheet"),
                  {.name = QStringLiteral("lossBatchSheetCard"), .heightShare = 0.7}),
      m_batches(std::move(batches)) {
    addHandle();
    QVBoxLayout* column = this->column();
    auto* heading = plainLabel(QStringLiteral("Select Batch: ") + product.name, card(), Role::title);
    heading->setObjectName(QStringLiteral("heading"));
    column->addWidget(heading);
    m_rows = new PagedRowsModel<ProductBatch>({}, &LossBatchSheet::rowData, this);
    auto* list = new PagedListView(card());
    list->setObjectName(QStringLiteral("lossBatchList"));
    list->setItemDelegate(new CardRowDelegate(list));
    list->setModel(m_rows);
    connect(list, &PagedListView::chosen, this, &LossBatchSheet::choose);
    column->addWidget(list, 1);
    m_rows->setRows(m_batches);
    list->setFocus(Qt::OtherFocusReason);
}

QVariant LossBatchSheet::rowData(const ProductBatch& b, int role) {
    switch (role) {
    case Qt::DisplayRole: return QStringLiteral("Batch: ") + b.batchNumber;
    case CardRowDelegate::DetailRole: return rowSubtitle(b);
    default: return {};
    }
}

QString LossBatchSheet::rowSubtitle(const ProductBatch& b) {
    // The C locale keeps the month in English whatever the system language, so 15 March 2026 reads
    // "Mar 2026".
    const QString expiry = b.expiryDate ? QLocale::c().toString(b.expiryDate->date(), QStringLiteral("MMM yyyy"))
                                        : QStringLiteral("No expiry");
    return QStringLiteral("Exp: %1 | Stock: %2").arg(expiry).arg(b.quantityAvailable);
}

void LossBatchSheet::choose(int index) {
    // The index comes from the list and is not checked here, so rows and m_batches must stay in
    // step. The batch is copied before the sheet closes, so `chosen` does not carry a reference
    // into the sheet's own vector.
    const ProductBatch batch = m_batches[size_t(index)];
    accept();
    Q_EMIT chosen(batch);
}
