#pragma once

#include "screens/catalogue/add_product_screen.h"

// The product form's text inputs by field: the label, the placeholder on wide windows and on narrow
// ones, what the input takes, whether it must be filled, its length limit and whether it is only
// shown.
namespace ProductFormInputs {

enum class Kind { text, whole, decimal, hsn };

struct Shape {
    const char* label;
    const char* hint;       // wide layout (and narrow when there is no narrow one)
    const char* narrowHint; // nullptr: the same
    Kind kind;
    bool required;
    int maxLength; // 0: none
    bool readOnly;
};

const Shape& shape(AddProductScreen::Field f);
// The inputs only the healthcare trade's form has.
bool isHealthcareOnly(AddProductScreen::Field f);

} // namespace ProductFormInputs
