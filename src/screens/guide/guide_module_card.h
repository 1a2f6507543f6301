#pragma once

#include <QColor>
#include <QFrame>
#include <functional>

#include "services/guide/guide_models.h"

class GuideTapTarget;
class QLabel;
class QVBoxLayout;

// One module of the guide: a head with the module's icon, title, summary and badges, which opens
// and closes the module's topics below it. The topics are built the first time the card opens.
class GuideModuleCard : public QFrame {
    Q_OBJECT
public:
    // `bound` says whether code may open the card (a card built while a search is active is not);
    // `onPermissions` runs when the permission button of a topic is used.
    GuideModuleCard(const GuideModule& module, bool startOpen, bool bound, std::function<void()> onPermissions,
                    QWidget* parent = nullptr);

    const GuideModule& module() const { return m_module; }
    bool isOpen() const { return m_open; }
    bool isBound() const { return m_bound; }
    void setOpen(bool open);
    void toggle() { setOpen(!m_open); }
    void setNarrow(bool narrow);

    // The focusable parts of the card, in order: its head, then the buttons inside while it is open.
    QList<QWidget*> focusChain() const;

private:
    void buildBody();
    QWidget* buildSubsection(const GuideSubsection& topic);
    QWidget* buildPermissionButton();

    const GuideModule m_module;
    const QColor m_color;
    const bool m_bound;
    std::function<void()> m_onPermissions;
    bool m_open = false;
    GuideTapTarget* m_head = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QList<QWidget*> m_buttons;
};
