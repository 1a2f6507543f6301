#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

class LoadingPane;
class QHBoxLayout;
class QLabel;
class QPushButton;

// One row of the taxonomy lists: an icon box, a name, a line under it (a pill or a grey hint) and a
// control at the right. A press anywhere on it but its control is a tap.
class TaxonomyTile : public QFrame {
    Q_OBJECT
public:
    TaxonomyTile(const QString& icon, const QString& name, QWidget* parent = nullptr);

    QString name() const;
    // The pill's text (selected tiles) or the grey hint.
    QString detail() const;
    bool isMarked() const { return m_marked; }
    // Marked: the shop has the node (dark green edge, pill); otherwise the hint in grey.
    void setMarked(bool marked, const QString& detail, const QColor& idleColour);
    void setBadge(const QString& text);
    // The widget at the right end (a chevron, a tick box, a lock, buttons), owned by the tile.
    void setControl(QWidget* control);
    void setTapEnabled(bool enabled) { m_tapEnabled = enabled; }

Q_SIGNALS:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_icon;
    QLabel* m_name;
    QLabel* m_badge;
    QLabel* m_detail;
    QHBoxLayout* m_row;
    QWidget* m_control = nullptr;
    QString m_detailText;
    bool m_marked = false;
    bool m_tapEnabled = true;
};

// The white bar over a taxonomy page: a flat back button (returned in `back`) and the title centred
// across the whole width.
QWidget* taxonomyAppBar(const QString& title, QPushButton*& back);

// The loading pane of a taxonomy page: a spinner in `colour`, `size` px, while it reads; a failed
// read shows a large warning sign over `failurePrefix` and the failure's text, and "Retry".
LoadingPane* taxonomyLoadingPane(const QColor& colour, int size, const QString& failurePrefix);
