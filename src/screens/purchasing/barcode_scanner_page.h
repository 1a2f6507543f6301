#pragma once

#include <QString>
#include <QWidget>

#include "config/app_router.h"

class QLineEdit;

// The scanner page of the narrow layouts. This terminal reads codes through a keyboard-wedge
// scanner (or typed): the code arrives in the field and Enter closes the page with it as a QString;
// back closes it with nothing.
class BarcodeScannerPage : public QWidget, public ClosesWith<QString> {
    Q_OBJECT
public:
    explicit BarcodeScannerPage(const QString& title, QWidget* parent = nullptr);
    QLineEdit* codeField() const { return m_code; }

private:
    QLineEdit* m_code;
};
