#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

// The expense analysis's small bar chart: one column per bar sharing the width, standing on a
// common baseline, with the amount above a bar that holds any and the label (up to two lines)
// below. Bar heights follow ExpenseListFigures::barHeight; the bars rise to them over 600 ms.
class ExpenseBarChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 130;

    struct Bar {
        QString label;
        double value = 0;
        QColor color;
    };

    ExpenseBarChart(std::vector<Bar> bars, double maxValue, QWidget* parent = nullptr);

    const std::vector<Bar>& bars() const { return m_bars; }
    // Each bar's height in logical pixels, in order.
    std::vector<double> barHeights() const;

    QSize sizeHint() const override { return {240, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::vector<Bar> m_bars;
    double m_max;
    // How far the bars have grown towards their heights (they rise over 600 ms when first shown).
    double m_grown = 0;
    bool m_started = false;
};
