#pragma once

#include <QDateTime>
#include <QString>

class AppContext;
struct Staff;

// Gives the demo shop its staff for the payroll to be tried on: a record for each login of the
// shop that is not an administrator (the demo cashier's among them) and one member without a
// login, each with a salary structure and a month of attendance for last month, for a signed-in
// holder of "staff_manage"; any other login of the shop gets only its own record. What is there
// already is kept, so it may run at every sign-in.
class DemoStaffSeeder {
public:
    explicit DemoStaffSeeder(AppContext& context) : m_context(context) {}

    // Gives the number of members it added.
    int seed();

private:
    void giveStructure(const Staff& member, double basicPay);
    void giveLastMonth(const Staff& member, int absentEvery);

    AppContext& m_context;
};
