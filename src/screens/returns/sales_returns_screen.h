#pragma once

#include <vector>

#include "models/returns.h"
#include "screens/returns/return_list_screen.h"

class AppContext;

// "/sales-returns", the customers' returns on the return list ("Process New Return"). A page that
// fails to load says so and leaves the list as it was.
class SalesReturnsScreen : public ReturnListScreen {
    Q_OBJECT
public:
    explicit SalesReturnsScreen(AppContext& context, QWidget* parent = nullptr);

    std::vector<SalesReturn> returns() const { return returnsAs<SalesReturn>(); }
};
