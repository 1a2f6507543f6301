/*
 * Shows one member's leave in two tabs, the balance of the clock's current year and the history of
 * leaves, and sends applications and decisions to the leave service. load() fetches both parts
 * together and stores them in m_balance and m_leaves, from which rebuild() makes both tabs anew.
 * apply() gets its answer through m_asker, by default the modal dialog, while approve() and
 * reject() share decide(). A call that succeeds ends in load(), so the tabs follow what the
 * service holds; one that fails leaves the tabs alone and emits settled() itself.
 */
#include "screens/staff/leave_management_screen.h"

#include <algorithm>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "providers/app_context.h"
#include "providers/staff_services.h"
#include "screens/staff/staff_texts.h"
#include "services/session/auth_service.h"
#include "services/staff/leave_service.h"
#include "utils/clock.h"
#include "widgets/day_picker.h"
#include "widgets/loading_pane.h"
#include "widgets/page_bar.h"
#include "widgets/run_async.h"
#include "widgets/scroll_page.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

using staff_texts::label;

namespace {

// The match is exact and case-sensitive. A code not listed here still gets its badge, in the muted
// ink.
QColor codeColour(const QString& code) {
    if (code == QStringLiteral("EL")) return tone::accent;
    if (code == QStringLiteral("CL")) return tone::success;
    if (code == QStringLiteral("SL")) return tone::warning;
    if (code == QStringLiteral("LOP")) return tone::dangerDeep;
    return tone::inkMuted;
}

// Takes the status as stored; buildHistory() puts it in capitals for the badge's text only.
QColor statusColour(const QString& status) { return theme::documentTone(theme::documentStateNamed(status)); }

} // namespace

// ---- the dialog ----

ApplyLeaveDialog::ApplyLeaveDialog(const QDateTime& now, QWidget* parent) : QDialog(parent), m_from(now), m_to(now) {
    setWindowTitle(QStringLiteral("Apply Leave"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(label(QStringLiteral("Leave Type"), this));
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("leaveType"));
    // EL is chosen at first, since a combo box makes the first item added its current one.
    // answer() hands on the item's text as the leave type, so these strings are what the service
    // receives.
    for (const char* code : {"EL", "CL", "SL", "CO", "LOP"}) m_type->addItem(QString::fromLatin1(code));
    column->addWidget(m_type);
    auto* dates = new QHBoxLayout;
    m_fromButton = new QPushButton(this);
    m_fromButton->setObjectName(QStringLiteral("from"));
    m_toButton = new QPushButton(this);
    m_toButton->setObjectName(QStringLiteral("to"));
    auto* fromColumn = new QVBoxLayout;
    fromColumn->addWidget(label(QStringLiteral("From"), this));
    fromColumn->addWidget(m_fromButton);
    auto* toColumn = new QVBoxLayout;
    toColumn->addWidget(label(QStringLiteral("To"), this));
    toColumn->addWidget(m_toButton);
    dates->addLayout(fromColumn);
    dates->addLayout(toColumn);
    column->addLayout(dates);
    // Both buttons share pick(); the flag tells whether the first or the last day is being chosen.
    connect(m_fromButton, &QPushButton::clicked, this, [this] { pick(true); });
    connect(m_toButton, &QPushButton::clicked, this, [this] { pick(false); });
    m_count = label(QString(), this, "dayCount");
    column->addWidget(m_count);
    column->addWidget(label(QStringLiteral("Reason (optional)"), this));
    m_reason = new QPlainTextEdit(this);
    m_reason->setObjectName(QStringLiteral("reason"));
    // Two text lines of the current font plus 12 pixels; longer text scrolls inside the box.
    m_reason->setFixedHeight(m_reason->fontMetrics().lineSpacing() * 2 + 12);
    column->addWidget(m_reason);
    staff_texts::answerButtons(this, column, QStringLiteral("Apply"));
    // Must come after the date buttons and the count label are created, because refresh() writes
    // to all three. Both days are still `now` here, so the count starts at 1.
    refresh();
}

// The picked day is stored at midnight. With 3 to 5 March chosen, picking 7 March moves the last
// day to the 7th too and the count reads 1; picking 4 March keeps the 5th and the count reads 2.
void ApplyLeaveDialog::setFrom(const QDate& day) {
    m_from = QDateTime(day, QTime(0, 0));
    if (m_to < m_from) m_to = m_from;
    refresh();
}

void ApplyLeaveDialog::setTo(const QDate& day) {
    const QDateTime to(day, QTime(0, 0));
    // Compares dates, not moments: m_from may still hold the opening time, say 14:30, and midnight
    // of that same day would then seem earlier, so a one-day leave would be refused. An earlier
    // day is ignored without a message and the old choice stays.
    if (day < m_from.date()) return;
    m_to = to;
    refresh();
}

// The last day's picker starts its range at the current first day, the same limit setTo()
// enforces, while the first day's range starts in 2020. Each picker opens with the day now held.
void ApplyLeaveDialog::pick(bool from) {
    const DayPick pick{
        {}, from ? QDate(2020, 1, 1) : m_from.date(), QDate(2030, 1, 1), from ? m_from.date() : m_to.date()};
    const std::optional<QDate> day = pickDay(this, pick);
    // A picker closed without a choice changes nothing.
    if (!day) return;
    from ? setFrom(*day) : setTo(*day);
}

QString ApplyLeaveDialog::dayCountText() const { return m_count->text(); }

// Run after each change of a date, so that the buttons and the count agree with m_from and m_to.
void ApplyLeaveDialog::refresh() {
    m_fromButton->setText(staff_texts::date(m_from));
    m_toButton->setText(staff_texts::date(m_to));
    // Calendar days, both ends counted, whatever the times: what the stored leave will count.
    m_count->setText(QString::number(LeaveService::countDays(m_from, m_to), 'f', 0) + QStringLiteral(" day(s)"));
}

// Reads the widgets as they are now, so the dialog must still exist. The days come from the same
// countDays() call that fills the label, so the answer matches what the user saw.
ApplyLeaveDialog::Answer ApplyLeaveDialog::answer() const {
    Answer a;
    a.type = m_type->currentText();
    a.from = m_from;
    a.to = m_to;
    a.days = LeaveService::countDays(m_from, m_to);
    const QString reason = m_reason->toPlainText().trimmed();
    // A reason of spaces or line breaks only is empty after trimming, and the field then stays
    // without a value.
    if (!reason.isEmpty()) a.reason = reason;
    return a;
}

// ---- the screen ----

LeaveManagementScreen::LeaveManagementScreen(AppContext& context, Staff staff, QWidget* parent)
    : StaffMemberPage(context, std::move(staff), parent) {
    setObjectName(QStringLiteral("LeaveManagementScreen"));
    // The dialog lives on this function's stack: exec() blocks until it is closed, and the answer
    // is copied out before it is destroyed. Cancelling gives no value, which apply() takes as
    // nothing to do.
    m_asker = [](QWidget* parent, const QDateTime& now) -> std::optional<ApplyLeaveDialog::Answer> {
        ApplyLeaveDialog dialog(now, parent);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.answer();
    };
    auto* outer = new QVBoxLayout(this);
    QHBoxLayout* bar = pageBar(this, pageTitle(QStringLiteral("Leave — ") + m_staff.name, this));
    staff_texts::barButton(this, bar, QStringLiteral("＋ Apply"), QStringLiteral("apply"), [this] { apply(); });
    outer->addLayout(bar);

    m_body = new LoadingPane(this);
    m_body->setBusyText(QStringLiteral("⟳ Loading…"));
    m_body->setFailurePrefix(QStringLiteral("Error: "));
    // Two empty pages hold the places until the first load ends, so that rebuild() finds a current
    // index of 0 to save and restore.
    m_tabs = new QTabWidget;
    m_tabs->addTab(new QWidget, QStringLiteral("Balance"));
    m_tabs->addTab(new QWidget, QStringLiteral("History"));
    m_body->setContent(m_tabs);
    // Passes the pane's signal on as the page's own, which is how the end of a load is reported.
    connect(m_body, &LoadingPane::settled, this, &LeaveManagementScreen::settled);
    outer->addWidget(m_body, 1);
    // Comes last, since the load uses m_body and its result goes into m_tabs.
    load();
}

bool LeaveManagementScreen::isLoading() const { return m_body->state() == LoadingPane::State::busy; }

void LeaveManagementScreen::load() {
    LeaveService* service = &m_context.staff().leave();
    // Only the balance is asked for by year; the history query takes the member's id alone and so
    // is not limited to this year.
    const int year = m_context.clock().now().date().year();
    using Loaded = std::pair<std::optional<StaffLeaveBalance>, std::vector<StaffLeave>>;
    // The id and year are copied in, so the work reads no member of the page. Both queries must
    // return before the second function can run, so m_balance and m_leaves are replaced together
    // or not at all.
    m_body->load([service, id = m_staff.staffId,
                  year] { return Loaded{service->getLeaveBalance(id, year), service->getLeavesForStaff(id)}; },
                 [this](Loaded loaded) {
                     m_balance = std::move(loaded.first);
                     m_leaves = std::move(loaded.second);
                     rebuild();
                     return true;
                 });
}

// Makes both tabs from the stored members. The tab in view is remembered first, because removing
// pages changes the current index; without this an approval in the history would throw the user
// back to the balance.
void LeaveManagementScreen::rebuild() {
    const int current = m_tabs->currentIndex();
    // Goes from the last tab to the first so that the remaining indexes stay valid. removeTab()
    // only detaches the page, so it has to be deleted here or the old cards would pile up with
    // each load.
    for (int i = m_tabs->count() - 1; i >= 0; --i) {
        QWidget* old = m_tabs->widget(i);
        m_tabs->removeTab(i);
        delete old;
    }
    m_tabs->addTab(buildBalance(), QStringLiteral("Balance"));
    m_tabs->addTab(buildHistory(), QStringLiteral("History"));
    m_tabs->setCurrentIndex(current);
}

QWidget* LeaveManagementScreen::buildBalance() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // No balance for the year is a normal result, not an error: the tab says so and the history
    // still shows.
    if (!m_balance) {
        auto* none = label(QStringLiteral("No leave balance initialized"), content, "noBalance");
        theme::setRole(none, Role::faint);
        column->addStretch(1);
        column->addWidget(none, 0, Qt::AlignHCenter);
        column->addStretch(1);
        return content;
    }
    const StaffLeaveBalance& b = *m_balance;
    // The balance is kept per calendar year, so the card names that one year.
    column->addWidget(label(QStringLiteral("📅 Leave Year: ") + QString::number(b.leaveYear), content, "year"));
    struct Allowance {
        const char* code;
        QColor colour;
        double total;
        double availed;
    };
    // The balance fields are used as the whole year's allowance, not as what is left; the days
    // taken are subtracted below.
    const Allowance cards[] = {{"EL", tone::accent, b.elBalance, b.elAvailed},
                               {"CL", tone::success, b.clBalance, b.clAvailed},
                               {"SL", tone::warning, b.slBalance, b.slAvailed},
                               {"CO", tone::purple, b.coBalance, b.coAvailed}};
    QHBoxLayout* row = nullptr;
    for (int i = 0; i < 4; ++i) {
        // A new row starts at indexes 0 and 2, which gives EL and CL above, SL and CO below.
        if (i % 2 == 0) {
            row = new QHBoxLayout;
            column->addLayout(row);
        }
        const Allowance& a = cards[i];
        const QString code = QString::fromLatin1(a.code);
        // Goes below zero when more was taken than allowed; the texts show that negative figure,
        // while the bar stops at empty.
        const double remaining = a.total - a.availed;
        auto* card = new QFrame(content);
        card->setObjectName(QStringLiteral("allowance:") + code);
        theme::setRole(card, Role::card, a.colour);
        auto* c = new QVBoxLayout(card);
        auto* top = new QHBoxLayout;
        top->addWidget(staff_texts::badge(code, a.colour, card));
        top->addStretch(1);
        top->addWidget(
            label(QString::number(remaining, 'f', 1) + QStringLiteral(" / ") + staff_texts::shortDecimal(a.total), card,
                  "ratio"));
        c->addLayout(top);
        auto* bar = new QProgressBar(card);
        bar->setObjectName(QStringLiteral("share"));
        bar->setRange(0, 1000);
        bar->setTextVisible(false);
        // The bar counts in thousandths of the allowance. With 12 days allowed and 4.5 taken, 7.5
        // remain, the share is 0.625 and the bar stands at 625. An allowance of 0 gives an empty
        // bar instead of a division by zero.
        const double share = a.total > 0 ? std::clamp(remaining / a.total, 0.0, 1.0) : 0.0;
        bar->setValue(int(share * 1000));
        c->addWidget(bar);
        c->addWidget(label(QString::number(remaining, 'f', 1) + QStringLiteral(" days remaining"), card, "remaining"));
        row->addWidget(card);
    }
    // LOP has no allowance to measure against, so it gets a plain count of days taken and no bar.
    auto* lop = new QFrame(content);
    theme::setRole(lop, Role::card, tone::danger);
    auto* lopRow = new QHBoxLayout(lop);
    lopRow->addWidget(label(
        QStringLiteral("⚠ LOP Taken: ") + QString::number(b.lopTaken, 'f', 1) + QStringLiteral(" days"), lop, "lop"));
    column->addWidget(lop);
    column->addStretch(1);
    return scrollPage(content);
}

QWidget* LeaveManagementScreen::buildHistory() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    if (m_leaves.empty()) {
        column->addStretch(1);
        column->addWidget(label(QStringLiteral("📅"), content), 0, Qt::AlignHCenter);
        column->addWidget(label(QStringLiteral("No leave history"), content, "noHistory"), 0, Qt::AlignHCenter);
        column->addStretch(1);
        return content;
    }
    // Asked once per rebuild, so a changed permission shows in the buttons after the next load.
    const bool canDecide = m_context.auth().hasPermission(QStringLiteral("attendance_manage"));
    for (int i = 0; i < int(m_leaves.size()); ++i) {
        const StaffLeave& l = m_leaves[std::size_t(i)];
        auto* card = new QFrame(content);
        card->setObjectName(QStringLiteral("leaveCard"));
        theme::setRole(card, Role::card);
        auto* c = new QVBoxLayout(card);
        auto* top = new QHBoxLayout;
        top->addWidget(staff_texts::badge(l.leaveType, codeColour(l.leaveType), card, "type"));
        top->addWidget(label(QString::number(l.totalDays, 'f', 1) + QStringLiteral(" day(s)"), card, "days"));
        top->addStretch(1);
        top->addWidget(staff_texts::badge(l.status.toUpper(), statusColour(l.status), card, "status"));
        c->addLayout(top);
        c->addWidget(
            label(staff_texts::date(l.fromDate) + QStringLiteral(" – ") + staff_texts::date(l.toDate), card, "dates"));
        if (l.reason && !l.reason->isEmpty()) c->addWidget(label(*l.reason, card, "reason"));
        // Only pending leaves get the buttons; once decided, a leave comes back from the reload
        // with another status and its card shows the badge alone.
        if (canDecide && l.status == QStringLiteral("pending")) {
            auto* actions = new QHBoxLayout;
            actions->addStretch(1);
            auto* rejectButton = new QPushButton(QStringLiteral("Reject"), card);
            rejectButton->setObjectName(QStringLiteral("reject"));
            rejectButton->setFlat(true);
            theme::setRole(rejectButton, Role::textButton, tone::danger);
            auto* approveButton = new QPushButton(QStringLiteral("Approve"), card);
            approveButton->setObjectName(QStringLiteral("approve"));
            theme::setRole(approveButton, Role::pillAction, tone::success);
            // The buttons hold the position in m_leaves, not the leave's id. That holds good
            // because the cards are rebuilt in the same step that replaces the list; changing
            // m_leaves without rebuild() would make a button act on another leave.
            connect(rejectButton, &QPushButton::clicked, this, [this, i] { reject(i); });
            connect(approveButton, &QPushButton::clicked, this, [this, i] { approve(i); });
            actions->addWidget(rejectButton);
            actions->addWidget(approveButton);
            c->addLayout(actions);
        }
        column->addWidget(card);
    }
    column->addStretch(1);
    return scrollPage(content);
}

// Waits for the answer, then sends it off without blocking. The day count in the answer is not
// passed on; the service gets only the dates.
void LeaveManagementScreen::apply() {
    const auto answer = m_asker(this, m_context.clock().now());
    if (!answer) return;
    LeaveService* service = &m_context.staff().leave();
    runAsync(
        this,
        [service, id = m_staff.staffId, a = *answer] {
            return service->applyLeave(id, a.type, a.from, a.to, a.reason);
        },
        [this](AsyncResult<StaffLeave> result) {
            if (!result.ok()) {
                SnackBar::showError(this, QStringLiteral("Error: ") + result.message());
                Q_EMIT settled();
                return;
            }
            // Reloads instead of adding the returned leave to the list, so the balance and the
            // history are both fresh. The pane then reports the end, so settled() is not emitted
            // here.
            load();
        });
}

void LeaveManagementScreen::approve(int index) { decide(index, true); }
void LeaveManagementScreen::reject(int index) { decide(index, false); }

// One decision at a time: m_busy is set before the call and cleared when it ends, whether it
// worked or not. A second click meanwhile, or an index outside the list, does nothing and emits no
// signal.
void LeaveManagementScreen::decide(int index, bool approving) {
    if (m_busy || index < 0 || index >= int(m_leaves.size())) return;
    m_busy = true;
    LeaveService* service = &m_context.staff().leave();
    // The leave's id is copied now, so a list replaced before the work runs cannot change which
    // leave is decided.
    runAsync(
        this,
        [service, id = m_leaves[std::size_t(index)].leaveId, approving] {
            return approving ? service->approveLeave(id) : service->rejectLeave(id);
        },
        [this](AsyncResult<StaffLeave> result) {
            // Cleared before the result is looked at, so that a failed decision can be tried
            // again.
            m_busy = false;
            if (!result.ok()) {
                SnackBar::showError(this, QStringLiteral("Error: ") + result.message());
                Q_EMIT settled();
                return;
            }
            load();
        });
}
