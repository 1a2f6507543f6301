#pragma once

#include <QLabel>

// One line of text that gives way to its neighbours: as narrow as the layout makes it, it shows as
// much of its text as fits and ends in an ellipsis. Its wish is still the whole text, so a wide
// place shows it all; the whole text is its tool tip.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString m_full;
};
