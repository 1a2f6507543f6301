#pragma once

#include <QString>
#include <QWidget>

class QResizeEvent;

// A taxonomy page that lays itself out after its width: "wide" above 960 px, "medium" above 600 px,
// else "narrow". A resize asks the page to arrange itself again.
class TaxonomyPage : public QWidget {
    Q_OBJECT
public:
    // The layout the page stands in now.
    QString layoutName() const { return m_layoutName; }

Q_SIGNALS:
    // A load or another step of the page has ended (tests wait on it).
    void settled();

protected:
    explicit TaxonomyPage(QWidget* parent) : QWidget(parent) {}

    static QString widthName(int width);
    // Takes `name` as the page's layout; false when it stands in that layout already.
    bool takeLayout(const QString& name);
    virtual void arrange() = 0;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_layoutName;
};
