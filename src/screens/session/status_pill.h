#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

class BusySpinner;
class QLabel;

enum class CheckStatus { checking, ok, error };

// One check of the health bar: an icon, a label and the check's status mark, in the status's
// colour; an error's message is the pill's tooltip.
class StatusPill : public QFrame {
    Q_OBJECT
public:
    StatusPill(const QString& label, const QString& iconGlyph, QWidget* parent = nullptr);

    void setStatus(CheckStatus status, const QString& message = QString());
    CheckStatus status() const { return m_status; }
    QString label() const;
    // The colour a status is shown in.
    static QColor colourOf(CheckStatus status);

private:
    CheckStatus m_status = CheckStatus::checking;
    QLabel* m_icon = nullptr;
    QLabel* m_label = nullptr;
    QLabel* m_mark = nullptr;
    BusySpinner* m_spinner = nullptr;
};
