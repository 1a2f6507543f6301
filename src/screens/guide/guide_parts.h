#pragma once

#include <QColor>
#include <QString>

#include "widgets/activatable_card.h"

class QLabel;

// A box the user can tap, or reach with Tab and run with Enter or Space: the heads of the module
// cards, the quick-start cards and the guide's banners and button.
class GuideTapTarget : public ActivatableCard {
    Q_OBJECT
public:
    explicit GuideTapTarget(QWidget* parent = nullptr);
};

// The 13 rows of the role matrix and the eleven tiles of the invoice lifecycle are fixed in the
// guide, independent of the permission catalogue and of the invoice statuses the system stores.
QWidget* buildGuideRoleMatrix(QWidget* parent = nullptr);
QWidget* buildGuideInvoiceLifecycle(QWidget* parent = nullptr);

// A word-wrapped label in `color` at `pointSize` (0 keeps the font's size).
QLabel* guideLabel(const QString& text, const QColor& color, int pointSize = 0, bool bold = false,
                   QWidget* parent = nullptr);
// The glyph drawn for one of the guide's icon names.
QString guideIconGlyph(const QString& iconName);
