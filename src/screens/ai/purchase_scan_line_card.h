#pragma once

#include <QDateTime>
#include <QFrame>
#include <optional>

#include "models/ai_purchase_scan.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// One line of a scanned supplier's bill on the review: whether it is procured, what it is (the
// catalogue product it is mapped to, or the scanned name with its suggested taxonomy path), its
// Qty, Cost, MRP and Batch fields, the expiry box and the button that maps it to a product. A tap
// anywhere outside the fields toggles the selection; a selected card is tinted in its group's
// colour.
class PurchaseScanLineCard : public QFrame {
    Q_OBJECT
public:
    static inline const QString kNoExpiry = QStringLiteral("Expiry");

    PurchaseScanLineCard(const AiMatchedPurchaseItem& item, QWidget* parent = nullptr);

    // The line as it is mapped now; a new product changes the title, the badge and the button.
    void setItem(const AiMatchedPurchaseItem& item);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    const std::optional<QDateTime>& expiry() const { return m_expiry; }
    void setExpiry(const std::optional<QDateTime>& expiry);

    QLineEdit* quantityField() const { return m_quantity; }
    QLineEdit* costField() const { return m_cost; }
    QLineEdit* mrpField() const { return m_mrp; }
    QLineEdit* batchField() const { return m_batch; }

Q_SIGNALS:
    void selectionChanged(bool selected);
    // Qty, Cost or MRP changed: the summary follows.
    void figuresChanged();
    void expiryRequested();
    void remapRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void restyle();

    bool m_matched = false;
    bool m_selected = true;
    std::optional<QDateTime> m_expiry;
    QCheckBox* m_check;
    QLabel* m_title;
    QLabel* m_subtitle;
    QLabel* m_badge;
    QLineEdit* m_quantity;
    QLineEdit* m_cost;
    QLineEdit* m_mrp;
    QLineEdit* m_batch;
    QPushButton* m_expiryButton;
    QPushButton* m_remap;
};
