#pragma once

#include <QFrame>
#include <QString>

class QLabel;

// A light red box with an error mark and the error in dark red.
class ErrorBanner : public QFrame {
    Q_OBJECT
public:
    explicit ErrorBanner(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

private:
    QLabel* m_text;
};
