/*
 * Shows one member in three tabs, for the profile, the current salary structure and the pay slips,
 * and opens the pages that work on them. load() reads the structure and the slips in one step,
 * stores them, and rebuild() then makes all three tabs anew from the stored data. The staff record
 * is not part of that read: it arrives with the constructor and is replaced after an edit or an
 * accepted prior-pay dialog. An edit redraws only the title and the profile tab, while closing the
 * structure page runs load() again. Callbacks from pushed pages hold a QPointer, since this screen
 * may be gone when they run.
 */
#include "screens/staff/staff_detail_screen.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/staff_services.h"
#include "screens/staff/add_edit_staff_screen.h"
#include "screens/staff/leave_management_screen.h"
#include "screens/staff/pay_slip_screen.h"
#include "screens/staff/prior_pay_dialog.h"
#include "screens/staff/salary_advance_screen.h"
#include "screens/staff/salary_structure_screen.h"
#include "screens/staff/staff_texts.h"
#include "services/session/auth_service.h"
#include "services/staff/payroll_service.h"
#include "services/staff/staff_service.h"
#include "widgets/app_theme.h"
#include "widgets/card_tap.h"
#include "widgets/loading_pane.h"
#include "widgets/page_bar.h"
#include "widgets/run_async.h"
#include "widgets/scroll_page.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

using staff_texts::label;
using staff_texts::money;

namespace {

struct Row {
    QString label;
    std::optional<QString> value; // none: the row is not shown
};

// Builds a titled card with one grid line for each row that has a value. An optional holding an
// empty string still counts as a value and keeps its line.
QFrame* infoCard(const QString& title, const std::vector<Row>& rows, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("infoCard"));
    card->setProperty("title", title);
    theme::setRole(card, Role::card);
    auto* column = new QVBoxLayout(card);
    auto* heading = label(title, card);
    theme::setRole(heading, Role::strong, tone::indigo);
    column->addWidget(heading);
    auto* line = new QFrame(card);
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);
    auto* grid = new QGridLayout;
    int r = 0;
    for (const Row& row : rows) {
        if (!row.value) continue;
        auto* key = label(row.label, card);
        theme::setRole(key, Role::muted);
        auto* value = label(*row.value, card);
        // The value's object name is built from the row's label, as in "row:Bank", so rewording a
        // label also changes the name by which the widget can be found.
        value->setObjectName(QStringLiteral("row:") + row.label);
        grid->addWidget(key, r, 0);
        grid->addWidget(value, r, 1);
        ++r;
    }
    // Spare width is shared two parts to the labels and three to the values, about 40 to 60.
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);
    column->addLayout(grid);
    return card;
}

// Turns a condition into a shown or skipped row for infoCard(). The value is worked out before the
// call even when it is not shown, so its expression must be valid for every salary type.
std::optional<QString> when(bool shown, const QString& value) {
    if (!shown) return std::nullopt;
    return value;
}

} // namespace

StaffDetailScreen::StaffDetailScreen(AppContext& context, Staff staff, QWidget* parent)
    : StaffMemberPage(context, std::move(staff), parent) {
    setObjectName(QStringLiteral("StaffDetailScreen"));
    auto* outer = new QVBoxLayout(this);
    m_title = pageTitle(m_staff.name, this);
    QHBoxLayout* bar = pageBar(this, m_title);
    // The permission is asked once here, so the edit button stays as it is for the life of the
    // screen. buildSalary() asks again on each rebuild.
    if (m_context.auth().hasPermission(QStringLiteral("staff_manage")))
        staff_texts::barButton(
            this, bar, QStringLiteral("✎"), QStringLiteral("edit"), [this] { openEdit(); }, QStringLiteral("Edit"));
    outer->addLayout(bar);

    m_body = new LoadingPane(this);
    m_body->setBusyText(QStringLiteral("⟳ Loading…"));
    m_body->setFailurePrefix(QStringLiteral("Error: "));
    m_body->setRetryable(true);
    connect(m_body, &LoadingPane::retryRequested, this, &StaffDetailScreen::load);
    connect(m_body, &LoadingPane::settled, this, &StaffDetailScreen::settled);
    m_tabs = new QTabWidget;
    // Empty pages hold the three positions, because replaceTab() swaps the page at an index and
    // needs one to be there. The order must match the indices used in rebuild().
    m_tabs->addTab(new QWidget, QStringLiteral("Profile"));
    m_tabs->addTab(new QWidget, QStringLiteral("Salary"));
    m_tabs->addTab(new QWidget, QStringLiteral("Pay History"));
    m_body->setContent(m_tabs);
    outer->addWidget(m_body, 1);
    // Runs last, as its callback needs the pane, the title and the tabs.
    load();
}

// Only a running read counts as loading; after a failure this is false and errorText() can be
// consulted.
bool StaffDetailScreen::isLoading() const { return m_body->state() == LoadingPane::State::busy; }
QString StaffDetailScreen::errorText() const { return m_body->failureText(); }

// Serves the first read, the retry after a failure and the return from the structure page. The
// staff record is left as it is.
void StaffDetailScreen::load() {
    PayrollService* payroll = &m_context.staff().payroll();
    const QString staffId = m_staff.staffId;
    using Loaded = std::pair<std::optional<SalaryStructure>, std::vector<PaySlip>>;
    // The task holds the service and a copied id instead of the screen. Both results travel as one
    // pair, so the tabs are never rebuilt with a new structure beside old slips.
    m_body->load([payroll, staffId] { return Loaded{payroll->getActiveStructure(staffId), payroll->getPaySlipsForStaff(staffId)}; },
                 [this](Loaded loaded) {
                     // The members are replaced before rebuild(), because the build functions read
                     // them and not the pair.
                     m_structure = std::move(loaded.first);
                     m_slips = std::move(loaded.second);
                     rebuild();
                     return true;
                 });
}

// Swaps the page at `index` and keeps the user's tab selected. The old page is deleted at once,
// not later, so this must not be called from a signal of a widget on that page.
void StaffDetailScreen::replaceTab(int index, QWidget* page, const QString& title) {
    // Noted before the removal, since removing the selected tab makes QTabWidget select a
    // neighbour. With tab 1 open and replaced, the selection would otherwise end up elsewhere.
    const int current = m_tabs->currentIndex();
    QWidget* old = m_tabs->widget(index);
    m_tabs->removeTab(index);
    m_tabs->insertTab(index, page, title);
    // QTabWidget::removeTab() takes the page out without deleting it, so it would otherwise linger
    // with all its children.
    delete old;
    m_tabs->setCurrentIndex(current);
}

// All pages are made new, so scroll positions and pointers to widgets on the old pages do not
// survive it.
void StaffDetailScreen::rebuild() {
    m_title->setText(m_staff.name);
    replaceTab(0, buildProfile(), QStringLiteral("Profile"));
    replaceTab(1, buildSalary(), QStringLiteral("Salary"));
    replaceTab(2, buildSlips(), QStringLiteral("Pay History"));
}

// Draws on m_staff alone, which is why an edit can refresh this tab without reading the structure
// or the slips.
QWidget* StaffDetailScreen::buildProfile() {
    const Staff& s = m_staff;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);

    auto* hero = new QFrame(content);
    auto* heroColumn = new QVBoxLayout(hero);
    auto* avatar = label(staff_texts::initials(s.name, QString()), hero, "initials");
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(64, 64);
    theme::setRole(avatar, Role::avatarLarge, tone::indigo);
    heroColumn->addWidget(avatar, 0, Qt::AlignHCenter);
    auto* name = label(s.name, hero, "heroName");
    theme::setRole(name, Role::title);
    heroColumn->addWidget(name, 0, Qt::AlignHCenter);
    heroColumn->addWidget(label(s.designation, hero, "heroDesignation"), 0, Qt::AlignHCenter);
    if (s.department) heroColumn->addWidget(label(*s.department, hero, "heroDepartment"), 0, Qt::AlignHCenter);
    if (!s.isActive)
        heroColumn->addWidget(staff_texts::badge(QStringLiteral("Inactive"), tone::danger, hero, "inactive"), 0,
                              Qt::AlignHCenter);
    column->addWidget(hero);

    column->addWidget(infoCard(QStringLiteral("Employment"),
                               {{"Employee Code", s.employeeCode},
                                {"Designation", s.designation},
                                {"Department", s.department},
                                {"Employment Type", staff_texts::codeText(s.employmentType)},
                                {"Salary Type", staff_texts::codeText(s.salaryType)},
                                {"Joining Date", staff_texts::date(s.joiningDate)},
                                {"Status", s.isActive ? QStringLiteral("Active") : QStringLiteral("Inactive")}},
                               content));
    // The Aadhaar number passes through maskedAadhaar() and is only dereferenced when there is
    // one. Every tax code other than "new_regime" is shown as the old regime. Optional numbers
    // that are missing drop their row.
    column->addWidget(infoCard(QStringLiteral("Statutory"),
                               {{"State (PT)", s.state},
                                {"Tax Regime", s.taxRegime == QStringLiteral("new_regime") ? QStringLiteral("New Regime")
                                                                                          : QStringLiteral("Old Regime")},
                                {"PAN", s.panNo},
                                {"Aadhar", s.aadharNo ? std::optional(staff_texts::maskedAadhaar(*s.aadharNo)) : std::nullopt},
                                {"UAN / PF No", s.pfAccountNo},
                                {"ESI No", s.esiNo}},
                               content));
    // The bank name or the account number brings up the card; an account holder or IFSC alone does
    // not.
    if (s.bankName || s.accountNo)
        column->addWidget(infoCard(QStringLiteral("Bank Details"),
                                   {{"Bank", s.bankName},
                                    {"Account Holder", s.accountHolderName},
                                    {"Account No", s.accountNo},
                                    {"IFSC", s.ifscCode}},
                                   content));
    auto* buttons = new QHBoxLayout;
    auto* leave = new QPushButton(QStringLiteral("Leave"), content);
    auto* advances = new QPushButton(QStringLiteral("Advances"), content);
    connect(leave, &QPushButton::clicked, this, &StaffDetailScreen::openLeave);
    connect(advances, &QPushButton::clicked, this, &StaffDetailScreen::openAdvances);
    buttons->addWidget(leave);
    buttons->addWidget(advances);
    column->addLayout(buttons);
    column->addStretch(1);
    return scrollPage(content, m_tabs);
}

// Shows either a note that no structure is set or the rows that fit its salary type. The buttons
// that change pay appear only with "staff_manage", which is checked on every rebuild.
QWidget* StaffDetailScreen::buildSalary() {
    const bool manage = m_context.auth().hasPermission(QStringLiteral("staff_manage"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    if (!m_structure) {
        auto* card = new QFrame(content);
        auto* c = new QVBoxLayout(card);
        c->addWidget(label(QStringLiteral("₹"), card), 0, Qt::AlignHCenter);
        c->addWidget(label(QStringLiteral("No salary structure set"), card, "noStructure"), 0, Qt::AlignHCenter);
        if (manage) {
            auto* set = new QPushButton(QStringLiteral("Set Salary Structure"), card);
            connect(set, &QPushButton::clicked, this, &StaffDetailScreen::openStructure);
            c->addWidget(set, 0, Qt::AlignHCenter);
        }
        column->addWidget(card);
    } else {
        const SalaryStructure& st = *m_structure;
        const bool fixed = st.salaryType == QStringLiteral("monthly_fixed");
        // The five component rows belong to "monthly_fixed", and each rate row to its own type;
        // "consolidated" shows none of them. The gross and CTC rows appear for all types, and for
        // daily and hourly records written by the structure form they hold 0.
        column->addWidget(infoCard(
            QStringLiteral("Current Salary Structure"),
            {{"Salary Type", staff_texts::codeText(st.salaryType)},
             {"Monthly Gross", money(st.grossMonthly)},
             {"Monthly CTC (est.)", money(st.totalCTC)},
             {"Basic Pay", when(fixed, money(st.basicPay))},
             {"HRA", when(fixed, staff_texts::shortDecimal(st.hraPercent) + QStringLiteral("% of Basic+DA"))},
             {"DA", when(fixed, staff_texts::shortDecimal(st.daPercent) + QStringLiteral("% of Basic"))},
             {"Conveyance", when(fixed, money(st.conveyance))},
             {"Medical", when(fixed, money(st.medicalAllowance))},
             {"Daily Rate", when(st.salaryType == QStringLiteral("daily_wage"), money(st.dailyWageRate))},
             {"Hourly Rate", when(st.salaryType == QStringLiteral("hourly"), money(st.hourlyRate))},
             {"EPF", st.isPfApplicable ? QStringLiteral("Yes (") + st.pfContributionType + u')' : QStringLiteral("No")},
             {"ESI", st.isEsiApplicable ? QStringLiteral("Yes") : QStringLiteral("No")},
             {"PT", st.isPtApplicable ? QStringLiteral("Yes") : QStringLiteral("No")},
             {"TDS", st.isTdsApplicable ? QStringLiteral("Yes") : QStringLiteral("No")},
             {"Effective From", staff_texts::date(st.effectiveFrom)}},
            content));
        if (manage) {
            auto* edit = new QPushButton(QStringLiteral("Edit Salary Structure"), content);
            connect(edit, &QPushButton::clicked, this, &StaffDetailScreen::openStructure);
            column->addWidget(edit);
        }
    }
    // Stands outside the branches above, so earlier pay can be entered whether or not a structure
    // has been set.
    if (manage) {
        auto* before = new QPushButton(QStringLiteral("Pay Before This Program"), content);
        before->setObjectName(QStringLiteral("priorPay"));
        connect(before, &QPushButton::clicked, this, &StaffDetailScreen::openPriorPay);
        column->addWidget(before);
    }
    column->addStretch(1);
    return scrollPage(content, m_tabs);
}

QWidget* StaffDetailScreen::buildSlips() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    if (m_slips.empty()) {
        // Together with the stretch at the end of the function, this centres the note vertically.
        column->addStretch(1);
        column->addWidget(label(QStringLiteral("🧾"), content), 0, Qt::AlignHCenter);
        column->addWidget(label(QStringLiteral("No pay slips yet"), content, "noSlips"), 0, Qt::AlignHCenter);
    }
    // Cards keep the order of m_slips. The loop runs by index because each card passes its
    // position to openSlip(); those positions stay right because load() rebuilds the cards
    // whenever it replaces the slips.
    for (int i = 0; i < int(m_slips.size()); ++i) {
        const PaySlip& slip = m_slips[std::size_t(i)];
        auto* card = new QFrame(content);
        card->setObjectName(QStringLiteral("slipCard"));
        card->setCursor(Qt::PointingHandCursor);
        theme::setRole(card, Role::card);
        auto* row = new QHBoxLayout(card);
        auto* left = new QVBoxLayout;
        auto* month = label(slip.payMonth, card, "month");
        theme::setRole(month, Role::strong);
        left->addWidget(month);
        // One decimal keeps half days visible, as in "21.5 days present · 0.5 LOP".
        left->addWidget(label(QString::number(slip.presentDays, 'f', 1) + QStringLiteral(" days present · ") +
                                  QString::number(slip.lopDays, 'f', 1) + QStringLiteral(" LOP"),
                              card, "days"));
        row->addLayout(left, 1);
        auto* right = new QVBoxLayout;
        right->addWidget(label(money(slip.netPay), card, "net"), 0, Qt::AlignRight);
        // The comparison is with the stored lower-case code; upper case is for display only. Every
        // other status gets the warning colour.
        const bool paid = slip.paymentStatus == QStringLiteral("paid");
        right->addWidget(
            staff_texts::badge(slip.paymentStatus.toUpper(), paid ? tone::success : tone::warning, card, "status"), 0,
            Qt::AlignRight);
        row->addLayout(right);
        row->addWidget(label(QStringLiteral("›"), card));
        // The filter has the card as its parent and so goes away with it. It captures the index
        // and not `slip`, a reference that would dangle once m_slips is replaced.
        card->installEventFilter(new CardTap(card, [this, i] { openSlip(i); }));
        column->addWidget(card);
    }
    column->addStretch(1);
    return scrollPage(content, m_tabs);
}

// ---- the pages it opens ----

void StaffDetailScreen::openEdit() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    // The page returns only whether something was saved, so the record itself is read again.
    // Closing without a result counts as not saved and changes nothing.
    router->pushScreen(new AddEditStaffScreen(m_context, m_staff), [self = QPointer(this)](std::optional<bool> saved) {
        if (!self || !saved.value_or(false)) return;
        StaffService* service = &self->m_context.staff().staff();
        // A second wait begins here, which is why `self` is passed on and tested again when the
        // result arrives.
        runAsync(self.data(), [service, id = self->m_staff.staffId] { return service->getStaffById(id); },
                 [self](AsyncResult<std::optional<Staff>> read) {
                     // A failed re-read leaves the record shown; the other tabs are not read again.
                     if (!self || !read.ok() || !*read.value) return;
                     // The first dereference opens the result and the second the optional record
                     // inside it; the check above has made sure that both are filled.
                     self->m_staff = std::move(**read.value);
                     self->m_title->setText(self->m_staff.name);
                     self->replaceTab(0, self->buildProfile(), QStringLiteral("Profile"));
                     // Emitted by hand because this read does not go through the pane, whose own
                     // signal reports the end of load().
                     Q_EMIT self->settled();
                 });
    });
}

void StaffDetailScreen::openStructure() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    // The answer is ignored and the data is read again however the page was closed. That one read
    // brings in the new structure and redraws all tabs.
    router->pushScreen(new SalaryStructureScreen(m_context, m_staff), [self = QPointer(this)](std::optional<bool>) {
        if (self) self->load();
    });
}

// The dialog is modal, so the code goes on only once it is closed. An accepted dialog's record
// replaces m_staff, so pages opened afterwards start from it; the tabs are not redrawn.
void StaffDetailScreen::openPriorPay() {
    PriorPayDialog dialog(m_context, m_staff, this);
    if (dialog.exec() != QDialog::Accepted) return;
    m_staff = dialog.staff();
}

// No callback is given, so closing the leave page reads nothing again; the advances page below
// works the same way.
void StaffDetailScreen::openLeave() {
    if (AppRouter* router = AppRouter::of(this)) router->pushScreen(new LeaveManagementScreen(m_context, m_staff));
}

void StaffDetailScreen::openAdvances() {
    if (AppRouter* router = AppRouter::of(this)) router->pushScreen(new SalaryAdvanceScreen(m_context, m_staff));
}

void StaffDetailScreen::openSlip(int index) {
    // Guards against an index outside the current slips before it is converted to an unsigned
    // size, where a negative number would become a huge one.
    if (index < 0 || index >= int(m_slips.size())) return;
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    router->pushScreen(new PaySlipScreen(m_context, m_slips[std::size_t(index)]));
}
