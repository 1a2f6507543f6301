#pragma once

#include <QFrame>
#include <QString>
#include <initializer_list>
#include <optional>
#include <vector>

#include "utils/money.h"

struct InvoiceCreationState;
class QLabel;
class QPushButton;
class QVBoxLayout;

// Rows of a label and its figure, each hidden while it has none: the panel's order breakdown and
// the narrow layout's discount and GST.
struct FigureRows {
    struct Row {
        QString label;
        QWidget* row = nullptr;
        QLabel* value = nullptr;
    };
    std::vector<Row> rows;

    // A row a label, each put in `column`; the figure of `gain` stands in the gain role.
    void build(std::initializer_list<QString> labels, const QString& gain, QWidget* parent, QVBoxLayout* column);
    // Shows `value` on `row`, or hides the row when there is none.
    static void show(const Row& row, const std::optional<QString>& value);
    // The figure of the row of `label` while it shows within `shown`; empty otherwise.
    QString value(const QString& label, const QWidget* shown) const;
};

// The billing screen's right-hand column on wide windows: who is billed and how they pay, the order
// breakdown, the total payable, the keyboard shortcuts and the two save buttons. It shows a cart's
// state and asks the screen, by its signals, for the steps its buttons start.
class BillSummaryPanel : public QFrame {
    Q_OBJECT
public:
    // A breakdown figure: "−₹0.40" (U+2212) below zero, "₹0.50" otherwise.
    static QString breakdownFigure(Money value);

    // `editing`: the bill is a stored draft being edited.
    BillSummaryPanel(bool editing, QWidget* parent);

    void showState(const InvoiceCreationState& state);

    // The breakdown row's figure, empty when the row is not shown.
    QString breakdownValue(const QString& label) const;
    QPushButton* saveDraftButton() const { return m_saveDraft; }
    QPushButton* finalizeButton() const { return m_finalize; }

Q_SIGNALS:
    void customerRequested();
    void paymentModeCycleRequested();
    // `draft`: kept as a draft; otherwise finalized.
    void saveRequested(bool draft);

private:
    // The scrolling part: the breakdown, the total payable and the shortcuts.
    QWidget* buildBreakdown();
    QWidget* buildShortcutCard(QWidget* parent);
    QPushButton* buildActionButton(const QString& text, const QString& keys, int height);

    QLabel* m_count = nullptr;
    QLabel* m_customerIcon = nullptr;
    QLabel* m_customer = nullptr;
    QLabel* m_paymentIcon = nullptr;
    QLabel* m_payment = nullptr;
    FigureRows m_breakdown;
    QLabel* m_totalPayable = nullptr;
    QLabel* m_totalCount = nullptr;
    QPushButton* m_saveDraft = nullptr;
    QPushButton* m_finalize = nullptr;
};
