#pragma once

#include <QDateTime>
#include <vector>

#include "models/product.h"
#include "models/product_batch.h"
#include "widgets/bottom_sheet.h"

class KeyboardListView;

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

    KeyboardListView* list() const { return m_list; }
    const std::vector<ProductBatch>& batches() const { return m_batches; }

Q_SIGNALS:
    void chosen(const ProductBatch& batch);

private:
    QWidget* row(int index, bool highlighted);
    void choose(int index);

    Product m_product;
    std::vector<ProductBatch> m_batches;
    QDateTime m_now;
    bool m_desktop;
    KeyboardListView* m_list;
};

} // namespace billing
