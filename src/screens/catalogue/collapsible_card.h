#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QWidget;

// A section card whose header toggles its content. A collapsed card only hides its content: the
// inputs keep their text and are still checked with the visible ones.
class CollapsibleCard : public QFrame {
    Q_OBJECT
public:
    CollapsibleCard(const QString& title, const QString& icon, QWidget* content, bool initiallyExpanded,
                    QWidget* parent = nullptr);

    QString title() const { return m_title; }
    bool isExpanded() const { return m_expanded; }
    QWidget* content() const { return m_content; }
    // Opens a collapsed card; nothing when it is open.
    void expand();
    void toggle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();

    QString m_title;
    QWidget* m_header;
    QLabel* m_arrow;
    QFrame* m_divider;
    QWidget* m_content;
    bool m_expanded;
};
