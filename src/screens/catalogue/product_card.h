#pragma once

#include <QString>
#include <functional>

class QWidget;
struct Product;

// One product of the catalogue list in its stock colour: a grid card (the colour as a bar on top,
// the names, stock, category and brand chips, the price) or, on a narrow window, a list card (the
// bar at the side, the sub-category and type chip too, a rule over the price).
namespace ProductCard {

// The category whose prescription-only products carry the "Rx ONLY" badge.
inline const QString kRxCategory = QStringLiteral("HEALTH & WELLNESS");

// Clicking the card runs `open`; the card has an edit button running `edit` only when one is given.
QWidget* build(const Product& product, bool grid, QWidget* parent, std::function<void()> open,
               std::function<void()> edit);

} // namespace ProductCard
