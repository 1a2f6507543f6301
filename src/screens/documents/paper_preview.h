#pragma once

#include <QColor>
#include <QPixmap>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <vector>

#include "models/print_settings.h"

class QPainter;
class QVariantAnimation;

// The schematic drawing of the sheet or roll the settings print on, with mock content: a sketch of
// proportions, not a rendering of a document. When the printer type, paper size, orientation or
// roll width changes, the old drawing cross-fades into the new one; any other change just redraws.
class PaperPreview : public QWidget {
    Q_OBJECT
public:
    struct Badge {
        QString text;
        QColor color;
    };

    explicit PaperPreview(QWidget* parent = nullptr);

    void setSettings(const PrintSettings& settings);
    bool isFading() const;

    // The sheet's size on a canvas of `canvas` pixels.
    static QSizeF paperSize(const PrintSettings& settings, QSizeF canvas);
    // The one-line description over the drawing ("A4 · Portrait · 15/15 mm margins").
    static QString previewLabel(const PrintSettings& settings);
    // The short paper name: "80mm Roll" for a roll, else "A4", "A5", "Letter" or "Legal".
    static QString paperLabel(const PrintSettings& settings);
    static std::vector<Badge> badges(const PrintSettings& settings);

    QSize sizeHint() const override { return {400, 230}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static void draw(QPainter& painter, const PrintSettings& settings, QSizeF canvas);

    PrintSettings m_settings;
    QPixmap m_previous;
    double m_previousOpacity = 0;
    QVariantAnimation* m_fade;
};
