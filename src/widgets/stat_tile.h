#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;

// One figure of a details card: icon, the value in bold (two lines at most), the label below.
class StatTile : public QFrame {
    Q_OBJECT
public:
    StatTile(const QString& label, QWidget* parent = nullptr);
    void setContent(const QString& iconGlyph, const QColor& iconColour, const QString& value,
                    const QColor& valueColour);
    QString value() const { return m_fullValue; }
    QColor valueColour() const { return m_valueColour; }
    QString iconGlyph() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QLabel* m_icon;
    QLabel* m_value;
    QLabel* m_label;
    QString m_fullValue;
    QColor m_valueColour;
};
