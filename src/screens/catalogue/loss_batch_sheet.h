#pragma once

#include <vector>

#include "models/product.h"
#include "models/product_batch.h"
#include "widgets/bottom_sheet.h"
#include "widgets/paged_list_model.h"
#include "widgets/paged_list_view.h"

// The sheet of a loss entry that lists every active batch of the product (those without units left
// too), at most 70 % of the window high, over a dimmed barrier that closes it with no choice. A tap
// on a row, or Enter on the highlighted one, emits `chosen` and closes it.
class LossBatchSheet : public BottomSheet {
    Q_OBJECT
public:
    LossBatchSheet(const Product& product, std::vector<ProductBatch> batches, QWidget* context);

    const std::vector<ProductBatch>& batches() const { return m_batches; }
    // "Exp: <MMM yyyy> | Stock: <units>", "No expiry" in place of a missing date.
    static QString rowSubtitle(const ProductBatch& batch);

Q_SIGNALS:
    void chosen(const ProductBatch& batch);

private:
    static QVariant rowData(const ProductBatch& batch, int role);
    void choose(int index);

    std::vector<ProductBatch> m_batches;
    PagedRowsModel<ProductBatch>* m_rows;
};
