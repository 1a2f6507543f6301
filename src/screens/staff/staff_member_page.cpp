/*
 * Stores the context by reference, so it must outlive the page, and moves the member in.
 */
#include "screens/staff/staff_member_page.h"

#include <utility>

StaffMemberPage::StaffMemberPage(AppContext& context, Staff staff, QWidget* parent)
    : QWidget(parent), m_context(context), m_staff(std::move(staff)) {}
