#pragma once

#include <vector>

#include "models/returns.h"
#include "screens/returns/return_detail_screen.h"

class AppContext;

// One purchase return on the return detail: printed as its debit note, opened for editing, or
// cancelled (its stock and money given back); "N/A" stands for a bill it was not made against.
class PurchaseReturnDetailScreen : public ReturnDetailScreen {
    Q_OBJECT
public:
    PurchaseReturnDetailScreen(AppContext& context, PurchaseReturn purchaseReturn, QWidget* parent = nullptr);

    std::vector<PurchaseReturnLineItem> lines() const { return linesAs<PurchaseReturnLineItem>(); }
};

// What the entry screen is opened with to edit a return: the return and its lines.
struct PurchaseReturnEdit {
    PurchaseReturn purchaseReturn;
    std::vector<PurchaseReturnLineItem> lines;
};
