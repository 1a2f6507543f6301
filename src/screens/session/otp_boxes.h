#pragma once

#include <QString>
#include <QWidget>

class OtpBox;
class QLineEdit;

// Six boxes showing the digits of one invisible field laid over them, so that a click anywhere on
// the row puts the focus in the field. The field keeps digits only, six at most.
class OtpBoxes : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLength = 6;
    explicit OtpBoxes(QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QString code() const;
    void setError(bool error);
    OtpBox* box(int index) const { return m_boxes[index]; }

Q_SIGNALS:
    // The field's digits changed (after the non-digits were dropped).
    void codeChanged(const QString& code);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTextChanged(const QString& text);
    void refresh();

    QLineEdit* m_field;
    OtpBox* m_boxes[kLength];
    QString m_accepted;
    bool m_error = false;
};
