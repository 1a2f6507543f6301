#pragma once

#include "services/session/staff_link.h"

class AppContext;
class AttendanceService;
class LeaveService;
class PayrollService;
class SalaryAdvanceService;
class ServiceRegistry;
class StaffService;

// Staff: the staff records, attendance, leave and payroll, over the session's database and
// signed-in user. From its making on it is the session's staff link, so a new login gets its staff
// record; the staff service itself is made at the first such login.
class StaffServices {
public:
    StaffServices(ServiceRegistry& registry, AppContext& context);
    ~StaffServices();
    StaffServices(const StaffServices&) = delete;
    StaffServices& operator=(const StaffServices&) = delete;

    StaffService& staff();
    AttendanceService& attendance();
    LeaveService& leave();
    PayrollService& payroll();
    SalaryAdvanceService& advances();

private:
    class Link : public StaffLink {
    public:
        explicit Link(StaffServices& owner) : m_owner(owner) {}
        void createOrLinkStaffForUser(const QString& userId, const QString& name, const QString& phone,
                                      const QString& designation) override;

    private:
        StaffServices& m_owner;
    };

    ServiceRegistry& m_registry;
    AppContext& m_context;
    Link m_link{*this};

    StaffService* m_staff = nullptr;
    AttendanceService* m_attendance = nullptr;
    LeaveService* m_leave = nullptr;
    PayrollService* m_payroll = nullptr;
    SalaryAdvanceService* m_advances = nullptr;
};
