/*
 * Makes the staff services on first use over the books' session, and links sign-in to staff
 * records. The constructor registers a small link object with the session; when the session calls
 * it, the call goes through the staff accessor, which makes the staff service if needed. The
 * destructor takes the link back, so the session must outlive this object.
 */
#include "providers/staff_services.h"

#include "models/user.h"
#include "providers/app_context.h"
#include "providers/books_services.h"
#include "services/books/journal_bridge_service.h"
#include "providers/service_registry.h"
#include "providers/session_services.h"
#include "services/session/auth_service.h"
#include "services/staff/attendance_service.h"
#include "services/staff/leave_service.h"
#include "services/staff/payroll_service.h"
#include "services/staff/salary_advance_service.h"
#include "services/staff/staff_service.h"

StaffServices::StaffServices(ServiceRegistry& registry, AppContext& context)
    : m_registry(registry), m_context(context) {
    // The session is given the address of a member, so this object must stay where it was made;
    // copying is deleted for that reason.
    m_context.session().setStaffLink(&m_link);
}

StaffServices::~StaffServices() {
    // The link is cleared only while it is still this one. If another link has been set since, it
    // stays in place.
    if (m_context.session().staffLink() == &m_link) m_context.session().setStaffLink(nullptr);
}

void StaffServices::Link::createOrLinkStaffForUser(const QString& userId, const QString& name, const QString& phone,
                                                   const QString& designation) {
    // The service is fetched at the call rather than held by the link, so registering the link
    // does not build it.
    m_owner.staff().createOrLinkStaffForUser(userId, name, phone, designation);
}

StaffService& StaffServices::staff() {
    return m_registry.lazy(m_staff, [this] { return std::make_unique<StaffService>(m_context.books().session()); });
}

AttendanceService& StaffServices::attendance() {
    return m_registry.lazy(m_attendance, [this] {
        AuthService* auth = &m_context.session().auth();
        return std::make_unique<AttendanceService>(m_context.books().session(), [auth] {
            // The user is looked up on each call, so a sign-in or sign-out after the service is
            // made is seen.
            const auto user = auth->currentUser();
            // With nobody signed in the answer is a default-made SignedIn, not an error.
            if (!user) return AttendanceService::SignedIn{};
            return AttendanceService::SignedIn{user->userId, user->vendorId, user->fullName, user->role};
        });
    });
}

LeaveService& StaffServices::leave() {
    return m_registry.lazy(m_leave, [this] { return std::make_unique<LeaveService>(m_context.books().session()); });
}

PayrollService& StaffServices::payroll() {
    return m_registry.lazy(m_payroll, [this] {
        // Payroll and salary advances also take the books' journal bridge; the other staff
        // services get the session alone.
        return std::make_unique<PayrollService>(m_context.books().session(), m_context.books().journalBridge());
    });
}

SalaryAdvanceService& StaffServices::advances() {
    return m_registry.lazy(m_advances, [this] {
        return std::make_unique<SalaryAdvanceService>(m_context.books().session(), m_context.books().journalBridge());
    });
}
