#pragma once

#include <QColor>
#include <QWidget>
#include <array>

class QLabel;

// The dues screen's band of totals: the four party totals as tiles (the suppliers' payables before
// their receivables) and the net position in green when more is owed to the shop, red otherwise.
class DuesSummary : public QWidget {
    Q_OBJECT
public:
    explicit DuesSummary(QWidget* parent = nullptr);

    // Customer receivables, customer payables, supplier receivables, supplier payables.
    void showTotals(const std::array<double, 4>& totals);

    QString netTitle() const;
    QString netAmount() const;
    QColor netColour() const { return m_netColour; }

private:
    std::array<QLabel*, 4> m_tileValues{};
    QLabel* m_netTitle = nullptr;
    QLabel* m_netLine = nullptr;
    QLabel* m_netAmount = nullptr;
    QWidget* m_netBar = nullptr;
    QColor m_netColour;
};
