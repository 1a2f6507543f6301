#pragma once

#include <vector>

#include "models/returns.h"
#include "screens/returns/return_detail_screen.h"

class AppContext;

// One sales return on the return detail: printed as its credit note, edited or cancelled (its
// stock, credit and journal entry taken back) by holders of the returns key.
class SalesReturnDetailScreen : public ReturnDetailScreen {
    Q_OBJECT
public:
    SalesReturnDetailScreen(AppContext& context, SalesReturn salesReturn, QWidget* parent = nullptr);

    std::vector<SalesReturnLineItem> lines() const { return linesAs<SalesReturnLineItem>(); }
};
