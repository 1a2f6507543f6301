/*
 * Holds one fixed row of properties per text input of the product form and answers lookups into
 * it. A field's number is its row index, so the rows must stand in the order of
 * AddProductScreen::Field, and a new field needs its row at the matching place. The array's size
 * is fixed by kFieldCount: a surplus row fails to compile, while a lacking one leaves a zeroed
 * last row with a null label.
 */
#include "screens/catalogue/product_form_inputs.h"

namespace ProductFormInputs {
namespace {

// The inputs of the form, by Field. The form gives the refill input the healthcare trade's own label
// and hint.
constexpr Shape kInputs[AddProductScreen::kFieldCount] = {
    {"Product SKU", "", nullptr, Kind::text, true, 50, true},
    {"Barcode", "", nullptr, Kind::text, false, 50, false},
    {"Product Name", "", nullptr, Kind::text, true, 150, false},
    {"Generic Model/Info", "", nullptr, Kind::text, false, 200, false},
    {"Brand Name", "", nullptr, Kind::text, false, 100, false},
    {"Composition", "", nullptr, Kind::text, true, 0, false},
    {"Strength", "", nullptr, Kind::text, true, 0, false},
    {"Pack Size", "", nullptr, Kind::decimal, true, 0, false},
    {"Dosage per Day", "", nullptr, Kind::decimal, true, 0, false},
    {"Sale Price", "", nullptr, Kind::decimal, true, 0, false},
    {"MRP", "Max retail price", "Printed maximum retail price", Kind::decimal, false, 0, false},
    {"Cost Price", "Purchase cost / unit", "Your purchase cost per unit", Kind::decimal, false, 0, false},
    {"HSN Code", "Required for B2B >₹5,000", nullptr, Kind::hsn, false, 8, false},
    {"Min Quantity for Discount", "e.g. 10", nullptr, Kind::whole, false, 0, false},
    {"Discount Percentage (%)", "e.g. 5.0", nullptr, Kind::decimal, false, 0, false},
    {"Reorder on Min Stock", "", nullptr, Kind::whole, true, 0, false},
    {"Reorder Quantity", "", nullptr, Kind::whole, false, 0, false},
    {"Days Until Customer Needs Refill", "How many days product lasts customer (for refill reminders)", nullptr,
     Kind::whole, false, 0, false},
    {"Return to Supplier Before Expiry (Days)", "0 for no return", nullptr, Kind::whole, false, 0, false},
    {"Unit (e.g. piece)", "", nullptr, Kind::text, true, 0, false},
    {"Rack Location", "", nullptr, Kind::text, false, 0, false},
    {"Storage Conditions", "", nullptr, Kind::text, false, 0, false},
    {"Warranty Period (Months)", "0 for no warranty", nullptr, Kind::whole, false, 0, false},
    {"Warranty Conditions", "e.g. Manufacturing defects only", nullptr, Kind::text, false, 0, false},
    {"Return Window (Days)", "0 for non-returnable", nullptr, Kind::whole, false, 0, false},
    {"Refund Percentage (%)", "e.g. 100", nullptr, Kind::decimal, false, 0, false},
};

} // namespace

// The index is not checked, so f must be a real field below kFieldCount. The reference points into
// the constant table and stays valid for the whole run.
const Shape& shape(AddProductScreen::Field f) { return kInputs[f]; }

// The table's required flag knows nothing of the trade: Composition is marked required for every
// form. A caller that checks for blank inputs has to ask here too, or a form without these inputs
// would wait for values nobody can enter.
bool isHealthcareOnly(AddProductScreen::Field f) {
    using F = AddProductScreen::Field;
    return f == F::Composition || f == F::Strength || f == F::PackSize || f == F::Dosage || f == F::ReturnToSupplier;
}

} // namespace ProductFormInputs
