#pragma once

#include <QWidget>

#include "models/staff.h"

class AppContext;

// A page about one member of staff (the detail, the leave, the advances): the shop's services, the
// member it was opened for, and the signal each of them gives after a load or a change has ended.
class StaffMemberPage : public QWidget {
    Q_OBJECT
public:
    const Staff& staff() const { return m_staff; }

Q_SIGNALS:
    // A load or a change has ended, either way (tests wait on it).
    void settled();

protected:
    StaffMemberPage(AppContext& context, Staff staff, QWidget* parent);

    AppContext& m_context;
    Staff m_staff;
};
