#pragma once

#include <QColor>
#include <QPushButton>
#include <functional>

class QHBoxLayout;

// One pill of the accounting bars: filled with the bar's colour when selected, else outlined in grey.
class PeriodChip : public QPushButton {
    Q_OBJECT
public:
    PeriodChip(const QString& label, bool selected, const QColor& color, bool calendarIcon,
               std::function<void()> onTap, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }

    // The scrolling white strip the chips stand in; gives the row to put them in.
    static QHBoxLayout* makeStrip(QWidget* bar);
    // Removes every chip of the row.
    static void clear(QHBoxLayout* row);

private:
    bool m_selected;
};
