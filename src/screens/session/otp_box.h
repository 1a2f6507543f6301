#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QVariantAnimation;

// One box of a one-time code row: empty, holding a digit, the active one, or in error; a change of
// look fades its border and fill over.
class OtpBox : public QWidget {
    Q_OBJECT
public:
    enum class Look { empty, filled, active, error };
    explicit OtpBox(QWidget* parent = nullptr);
    void setState(Look look, const QString& digit);
    Look look() const { return m_look; }
    QString digit() const { return m_digit; }
    QSize sizeHint() const override { return {44, 52}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look = Look::empty;
    QString m_digit;
    QColor m_border, m_fill, m_fromBorder, m_fromFill, m_toBorder, m_toFill;
    QVariantAnimation* m_fade;
};
