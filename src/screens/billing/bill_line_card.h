#pragma once

#include <functional>

#include "widgets/pressable_frame.h"

struct InvoiceLineItem;

// One line of the bill as a card: the product, its batch, expiry and warranty, the quantity at its
// rate, the discount saved and the line's total with tax, and a bin. The selected line shows its
// number and the keys that act on it. A press on the card selects it; the bin removes it. A line
// that cannot be billed as it stands (its GST rate no longer in force) shows why under its name.
class BillLineCard : public PressableFrame {
public:
    BillLineCard(const InvoiceLineItem& line, int index, bool selected, std::function<void()> onSelect,
                 std::function<void()> onRemove, QWidget* parent, const QString& rateNote = QString());

private:
    QLayout* buildDescription(const InvoiceLineItem& line, int index, bool selected, const QString& rateNote);
    QLayout* buildFigures(const InvoiceLineItem& line);
    QLayout* buildKeyHints();
};
