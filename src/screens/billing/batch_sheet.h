#pragma once

#include <QDateTime>
#include <vector>

#include "models/product.h"
#include "models/product_batch.h"
#include "widgets/bottom_sheet.h"
#include "widgets/paged_list_view.h"

namespace billing {

// The sheet that rises from the foot of the billing screen to choose the batch to sell from. It
// covers the window with a dimmed barrier (a click on it, or Escape, closes the sheet with no
// choice), stands at most 80 % of the window's height, and lists the batches it is given in a
// keyboard list whose first row is highlighted. Choosing a row emits `chosen` and closes the sheet.
class BatchSheet : public BottomSheet {
    Q_OBJECT
public:
    // `deviceNow` decides the rows' expiry labels; `desktop` is the layout when the sheet opens.
    BatchSheet(const Product& product, std::vector<ProductBatch> batches, const QDateTime& deviceNow, bool desktop,
               QWidget* context);

    const std::vector<ProductBatch>& batches() const { return m_batches; }

    // What the row of `batch` shows for a role of the card row.
    QVariant rowData(const ProductBatch& batch, int role) const;

Q_SIGNALS:
    void chosen(const ProductBatch& batch);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(int index);

    Product m_product;
    std::vector<ProductBatch> m_batches;
    QDateTime m_now;
    PagedListView* m_list;
};

} // namespace billing
