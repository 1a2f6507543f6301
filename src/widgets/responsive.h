#pragma once

#include <QPointer>
#include <QWidget>

class QStackedLayout;

// Chooses between a narrow, a medium and a wide layout by the width of the window: the wide one
// from 1100 logical pixels, the medium one (or the narrow one when there is none) from 850, the
// narrow one below.
class Responsive : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTabletWidth = 850;
    static constexpr int kDesktopWidth = 1100;
    enum class Layout { mobile, tablet, desktop };

    // Takes ownership of the layouts; `tablet` may be null.
    Responsive(QWidget* mobile, QWidget* tablet, QWidget* desktop, QWidget* parent = nullptr);

    // The layout shown for a window `width` wide.
    static Layout layoutFor(int width, bool hasTablet);
    static bool isMobile(const QWidget* context);
    static bool isTablet(const QWidget* context);
    static bool isDesktop(const QWidget* context);
    // How many columns a grid of cards has in `context`'s window: one narrow, two medium, three wide.
    static int cardColumns(const QWidget* context);

    QWidget* shown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void choose();
    static int windowWidth(const QWidget* context);

    QStackedLayout* m_stack;
    QWidget* m_mobile;
    QWidget* m_tablet;
    QWidget* m_desktop;
    QPointer<QWidget> m_watchedWindow;
};
