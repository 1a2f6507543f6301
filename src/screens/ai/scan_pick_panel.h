#pragma once

#include <QStringList>
#include <QWidget>

#include "utils/image_picker.h"

class ErrorBanner;
class QBoxLayout;
class QHBoxLayout;

// The pick phase of a scan screen: the last error in a red box, the introduction (the "AI POWERED"
// badge, a title, a text and feature lines), a drop zone that browses the gallery when pressed, and
// "Capture Camera" / "Browse Files". Stacked on the narrow layout; the introduction stands left of
// the drop zone and the buttons on wider ones.
class ScanPickPanel : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString text;
        QStringList features;
        QString dropSymbol;
        QString dropTitle;
    };

    explicit ScanPickPanel(const Texts& texts, QWidget* parent = nullptr);

    // Empty hides the box.
    void setError(const QString& text);
    QString error() const;
    void setWide(bool wide);


Q_SIGNALS:
    void pickRequested(ImagePicker::Source source);

private:
    ErrorBanner* m_error;
    QBoxLayout* m_columns;
};

// The panel on a scrolling page with the screens' 24 px margins, for a window too short for it.
QWidget* scanPickPage(ScanPickPanel* panel, QWidget* parent);

// The scan screens' white app bar: the leading button pops the screen, the title fills the row.
// The caller adds its own buttons to the returned layout.
QHBoxLayout* scanAppBar(QWidget* screen, QWidget*& bar, const QString& leading, const QString& leadingTip,
                        const QString& title);
