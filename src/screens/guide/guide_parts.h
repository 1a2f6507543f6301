#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;

// A box the user can tap, or reach with Tab and run with Enter or Space: the heads of the module
// cards, the quick-start cards and the guide's banners and button.
class GuideTapTarget : public QFrame {
    Q_OBJECT
public:
    explicit GuideTapTarget(QWidget* parent = nullptr);

Q_SIGNALS:
    void activated();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_pressed = false;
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
