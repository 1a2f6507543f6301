#pragma once

#include <vector>

#include "models/returns.h"
#include "screens/returns/return_list_screen.h"

class AppContext;

// "/purchase-returns", the returns out to suppliers on the return list ("Process Return Out"); a
// return picked by hand shows "Manual Selection" for its bill.
class PurchaseReturnsScreen : public ReturnListScreen {
    Q_OBJECT
public:
    explicit PurchaseReturnsScreen(AppContext& context, QWidget* parent = nullptr);

    std::vector<PurchaseReturn> returns() const { return returnsAs<PurchaseReturn>(); }
};
