/*
 * Shows one day's attendance as four counters and a card per person, lets permitted users mark
 * people, and exports the day. m_selected is the day asked for and m_day the data last loaded;
 * counters, cards and exports are derived from m_day. Changing the date, retrying and a successful
 * mark all go through load(), which replaces m_day and rebuilds the cards. The widgets must exist
 * before the first load(), since refreshDay() writes to them.
 */
#include "screens/staff/attendance_management_screen.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/staff_services.h"
#include "screens/staff/staff_texts.h"
#include "services/session/auth_service.h"
#include "utils/clock.h"
#include "widgets/day_picker.h"
#include "widgets/export_helper.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

using staff_texts::label;

namespace {

// The four stat cards: the status they count ("UNMARKED": no record), label, colour.
const staff_texts::CodeLook kStatCards[4] = {
    {"PRESENT", "PRESENT", tone::success},
    {"ON_DUTY", "ON DUTY", tone::warning},
    {"ABSENT", "ABSENT", tone::danger},
    {"UNMARKED", "UNMARKED", tone::inkMuted},
};

// The marks a person is given: the status stored, its badge, its entry of the card's menu, colour.
struct Mark {
    const char* status;
    const char* badge;
    const char* menu;
    QColor colour;
};
// The badge text is also the key by which badgeColour() finds the colour, so badges must stay
// distinct. HALF_DAY has a mark but no stat card, so the four counters can add up to less than the
// number of people.
const Mark kMarks[4] = {
    {"PRESENT", "PRESENT", "Mark Present", tone::success},
    {"ON_DUTY", "ON DUTY", "Mark On Duty", tone::warning},
    {"ABSENT", "ABSENT", "Mark Absent", tone::danger},
    {"HALF_DAY", "HALF DAY", "Mark Half Day", tone::amber},
};

// Anything that is not a badge from kMarks, such as "NOT MARKED", gets the muted colour.
QColor badgeColour(const QString& badge) {
    for (const Mark& m : kMarks)
        if (badge == QLatin1String(m.badge)) return m.colour;
    return tone::inkMuted;
}

// Fixed to English whatever the system language, so exports read the same everywhere: 5 March 2024
// gives "05 Mar 2024".
QString dayText(const QDate& day) { return QLocale(QLocale::English).toString(day, QStringLiteral("dd MMM yyyy")); }

} // namespace

AttendanceManagementScreen::AttendanceManagementScreen(AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_selected(context.clock().now()) {
    setObjectName(QStringLiteral("AttendanceManagementScreen"));
    // Read once, before load(), because buildCard() uses it to decide whether a card gets a menu.
    // A permission changed while the screen is open has no effect on it.
    m_canMark = m_context.auth().hasPermission(QStringLiteral("attendance_manage"));
    auto* outer = new QVBoxLayout(this);
    buildHeader(outer);

    auto* stats = new QHBoxLayout;
    // m_stats[i] belongs to kStatCards[i], and refreshDay() pairs them by the same index, so the
    // size of both and the two loops must change together.
    for (int i = 0; i < 4; ++i) {
        const staff_texts::CodeLook& stat = kStatCards[i];
        auto* tile = new QFrame(this);
        theme::setRole(tile, Role::card, stat.colour);
        auto* column = new QVBoxLayout(tile);
        QLabel* caption = label(QString::fromLatin1(stat.text), tile);
        theme::setRole(caption, Role::strong, stat.colour);
        column->addWidget(caption, 0, Qt::AlignHCenter);
        m_stats[i] = label(QStringLiteral("0"), tile);
        m_stats[i]->setObjectName(QStringLiteral("count:") + QString::fromLatin1(stat.code));
        theme::setRole(m_stats[i], Role::headline, stat.colour);
        column->addWidget(m_stats[i], 0, Qt::AlignHCenter);
        stats->addWidget(tile, 1);
    }
    outer->addLayout(stats);

    buildBody();
    outer->addWidget(m_pages.stack, 1);
    // Comes last because load() writes to the date button, the counters and the pages made above.
    load();
}

void AttendanceManagementScreen::buildHeader(QVBoxLayout* outer) {
    auto* bar = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("ATTENDANCE MANAGER"), this);
    title->setAlignment(Qt::AlignCenter);
    theme::setRole(title, Role::title);
    bar->addWidget(title, 1);
    // The returned handle is kept so that refreshDay() can switch the exports off for a day
    // without people.
    m_exports = staff_texts::headerTools(
        this, bar, [this] { exportExcel(); }, [this] { exportPdf(); }, [this] { load(); });
    outer->addLayout(bar);

    auto* dates = new QHBoxLayout;
    auto* back = new QPushButton(QStringLiteral("‹"), this);
    back->setObjectName(QStringLiteral("previousDay"));
    back->setToolTip(QStringLiteral("Previous day"));
    connect(back, &QPushButton::clicked, this, [this] { stepDays(-1); });
    m_date = new QPushButton(this);
    m_date->setObjectName(QStringLiteral("selectedDate"));
    m_date->setFlat(true);
    m_date->setToolTip(QStringLiteral("Pick a date"));
    theme::setRole(m_date, Role::textButton);
    connect(m_date, &QPushButton::clicked, this, &AttendanceManagementScreen::pickDate);
    m_forward = new QPushButton(QStringLiteral("›"), this);
    m_forward->setObjectName(QStringLiteral("nextDay"));
    m_forward->setToolTip(QStringLiteral("Next day"));
    connect(m_forward, &QPushButton::clicked, this, [this] { stepDays(1); });
    dates->addWidget(back);
    dates->addWidget(m_date, 1);
    dates->addWidget(m_forward);
    outer->addLayout(dates);
}

// Prepares the pages that the body switches between while loading, on failure, when empty and with
// cards. The pane's settled signal is passed on as the screen's own, so a finished load is
// announced without further code in load().
void AttendanceManagementScreen::buildBody() {
    m_pages = CardListPages::make(this, tone::accent, true);
    theme::setRole(m_pages.emptyLine(QStringLiteral("👥")), Role::symbol, tone::inkFaint);
    m_pages.emptyLine(QStringLiteral("No staff members found"), "emptyText");
    m_pages.emptyColumn->addStretch(1);
    m_pages.error->setObjectName(QStringLiteral("errorText"));
    m_pages.stack->setFailurePrefix(QStringLiteral("Error: "));
    connect(m_pages.retry, &QPushButton::clicked, this, &AttendanceManagementScreen::load);
    connect(m_pages.stack, &LoadingPane::settled, this, &AttendanceManagementScreen::settled);
}

// ---- rules ----

QString AttendanceManagementScreen::badgeText(const std::optional<AttendanceRecord>& record) {
    // Both a missing record and a status not in kMarks end as "NOT MARKED". This text is for the
    // card; the exports write the record's stored status instead.
    for (const Mark& m : kMarks)
        if (record && record->status == QLatin1String(m.status)) return QString::fromLatin1(m.badge);
    return QStringLiteral("NOT MARKED");
}

// Converts to the machine's local time before formatting, so a time held in UTC isn't shown as it
// stands. A local 14:05 reads "02:05 PM".
QString AttendanceManagementScreen::timeText(const QDateTime& time) {
    return QLocale(QLocale::English).toString(time.toLocalTime().time(), QStringLiteral("hh:mm AP"));
}

// People and records are kept apart and joined by attendeeId. No value means that nobody has
// marked this person on the day, which is different from being marked absent.
std::optional<AttendanceRecord> AttendanceManagementScreen::recordOf(const StaffAttendanceEntry& entry) const {
    const auto it = m_day.records.constFind(entry.attendeeId);
    if (it == m_day.records.constEnd()) return std::nullopt;
    return *it;
}

// Goes through the people rather than the records, so a record whose person isn't listed isn't
// counted. With five people, two PRESENT, one HALF_DAY and two without a record, PRESENT gives 2,
// UNMARKED gives 2 and the half day shows in no counter.
int AttendanceManagementScreen::count(const QString& status) const {
    int n = 0;
    for (const StaffAttendanceEntry& e : m_day.entries) {
        const auto record = recordOf(e);
        // The condition splits at the question mark: for "UNMARKED" it tests that there is no
        // record, otherwise that there is one and its status matches.
        if (status == QStringLiteral("UNMARKED") ? !record : record && record->status == status) ++n;
    }
    return n;
}

QString AttendanceManagementScreen::bodyState() const { return m_pages.pageName(); }

QString AttendanceManagementScreen::errorText() const { return m_pages.stack->failureText(); }

// ---- the day ----

void AttendanceManagementScreen::load() {
    // Shows the new date and the state of the forward button at once, without waiting for the
    // service. The call in the callback below then sets the counters from the loaded day.
    refreshDay();
    // The callback only appends cards, so the old ones must go first or both days would be listed.
    m_pages.clearCards();
    AttendanceService* service = &m_context.staff().attendance();
    // Copied so that the request keeps its day even if m_selected moves on before it runs.
    const QDate day = m_selected.date();
    // A later load (another day, a mark) supersedes this one.
    m_pages.stack->load([service, day] { return service->loadDay(day); },
                        [this](AttendanceService::Day loaded) {
                            // m_day has to be replaced before the two steps below, as the counters
                            // and cards read it.
                            m_day = std::move(loaded);
                            refreshDay();
                            // The position in m_day.entries is handed to the card, whose menu
                            // passes it back to mark(). Cards must therefore be built from this
                            // same list, in its order.
                            for (int i = 0; i < int(m_day.entries.size()); ++i)
                                m_pages.addCard(buildCard(m_day.entries[std::size_t(i)], i));
                            // Tells the pane whether there is anything to show, so a day without
                            // people isn't presented as a list of cards.
                            return !m_day.entries.empty();
                        });
}

// Moves by calendar days and keeps the time of day in m_selected, which refreshDay() compares when
// it sets the forward button.
void AttendanceManagementScreen::stepDays(int days) {
    m_selected = m_selected.addDays(days);
    load();
}

void AttendanceManagementScreen::setSelectedDate(const QDate& day) {
    // A date set directly starts at midnight, while the opening date carries the current time.
    m_selected = QDateTime(day, QTime(0, 0));
    load();
}

void AttendanceManagementScreen::pickDate() {
    // The range ends 30 days after today, so the picker reaches later days than the forward button
    // does. Cancelling keeps the day and starts no load.
    const DayPick pick{QStringLiteral("Select date"), QDate(2024, 1, 1), m_context.clock().now().date().addDays(30),
                       m_selected.date(), true};
    if (const std::optional<QDate> day = pickDay(this, pick)) setSelectedDate(*day);
}

// Stores a status for the person at this position and, once stored, reloads the day so that card
// and counters come from the service rather than from a local guess.
void AttendanceManagementScreen::mark(int index, const QString& status) {
    // An index outside the loaded list is ignored without a message or a signal.
    if (index < 0 || index >= int(m_day.entries.size())) return;
    // A copy, because m_day may have been replaced by another load before the answer arrives, and
    // the message still needs this person's name.
    const StaffAttendanceEntry entry = m_day.entries[std::size_t(index)];
    AttendanceService* service = &m_context.staff().attendance();
    // Fixed at the time of the call, so the mark goes to the day that was shown even if the user
    // steps on meanwhile.
    const QDate day = m_selected.date();
    runAsync(
        this, [service, id = entry.attendeeId, day, status] { return service->markAttendance(id, day, status); },
        [this, entry](AsyncResult<AttendanceRecord> result) {
            if (!result.ok()) {
                SnackBar::showError(this, QStringLiteral("Error: ") + result.message());
                // No load follows a failure, so the signal is sent here. After a success it comes
                // from the pane when the reload ends.
                Q_EMIT settled();
                return;
            }
            SnackBar::showSuccess(this, QStringLiteral("Updated ") + entry.displayName + QStringLiteral(" to ") +
                                            result.value->status);
            // Loads the day selected now, which may no longer be the one that was marked.
            load();
        });
}

void AttendanceManagementScreen::refreshDay() {
    const bool mobile = Responsive::isMobile(this);
    // Narrow layouts get the short form: 5 March 2024 is "Tue, 5 Mar 2024" there and "Tuesday,
    // March 05, 2024" elsewhere.
    m_date->setText(QLocale(QLocale::English)
                        .toString(m_selected.date(),
                                  mobile ? QStringLiteral("ddd, d MMM yyyy") : QStringLiteral("dddd, MMMM dd, yyyy")));
    // Forward is open only when the selected moment lies at least 12 hours back. Opened at 10:00
    // on 5 March, the limit is 22:00 on 4 March, so the button is off; one step back gives 10:00
    // on 4 March and turns it on.
    m_forward->setEnabled(m_selected <= m_context.clock().now().addSecs(-12 * 3600));
    m_exports.setEnabled(!m_day.entries.empty());
    for (int i = 0; i < 4; ++i) m_stats[i]->setText(QString::number(count(QString::fromLatin1(kStatCards[i].code))));
}

// Returns a card without a parent, which load() hands to m_pages. The index goes into the menu
// actions and stays meaningful only while m_day holds the list it was built from, which is why
// load() clears the cards.
QWidget* AttendanceManagementScreen::buildCard(const StaffAttendanceEntry& entry, int index) {
    const auto record = recordOf(entry);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("attendanceCard"));
    theme::setRole(card, Role::card);
    auto* row = new QHBoxLayout(card);
    auto* avatar = label(entry.initials(), card, "initials");
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(40, 40);
    theme::setRole(avatar, Role::monogram);
    row->addWidget(avatar);

    auto* column = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    auto* name = label(entry.displayName, card, "name");
    theme::setRole(name, Role::strong);
    nameRow->addWidget(name);
    if (!entry.isAppUser) {
        auto* tag = label(QStringLiteral("Non-App"), card, "tag");
        theme::setRole(tag, Role::badge, tone::warning);
        nameRow->addWidget(tag);
    }
    nameRow->addStretch(1);
    column->addLayout(nameRow);
    // The check for a record and a check-in time comes first, so a person marked without a
    // check-in reads "Not checked in", the same as one with no record.
    const QString checkIn = record && record->checkInTime ? QStringLiteral("🕘 In: ") + timeText(*record->checkInTime)
                                                          : QStringLiteral("🕘 Not checked in");
    auto* in = label(checkIn, card, "checkIn");
    theme::setRole(in, Role::muted);
    column->addWidget(in);
    row->addLayout(column, 1);

    const QString badge = badgeText(record);
    auto* badgeLabel = label(badge, card, "badge");
    const QColor colour = badgeColour(badge);
    theme::setRole(badgeLabel, Role::outlineBadge, colour);
    row->addWidget(badgeLabel);

    if (m_canMark) {
        auto* menuButton = new QToolButton(card);
        menuButton->setText(QStringLiteral("⋮"));
        menuButton->setToolTip(QStringLiteral("Mark attendance"));
        // The button has no action of its own, so a press opens the menu straight away.
        menuButton->setPopupMode(QToolButton::InstantPopup);
        // The button is made the menu's parent because setMenu() doesn't take ownership; clearing
        // the card then deletes the menu too.
        auto* menu = new QMenu(menuButton);
        for (const Mark& m : kMarks) {
            const QString status = QString::fromLatin1(m.status);
            QAction* action = menu->addAction(QString::fromLatin1(m.menu));
            // Index and status are captured by value, since both locals are gone by the time an
            // entry is chosen.
            connect(action, &QAction::triggered, this, [this, index, status] { mark(index, status); });
        }
        menuButton->setMenu(menu);
        row->addWidget(menuButton);
    }
    return card;
}

// ---- exports ----

std::vector<QStringList> AttendanceManagementScreen::pdfRows() const {
    // Each row has five cells in the order of the headings in exportPdf(), and the two must change
    // together. A missing time is written as "-".
    std::vector<QStringList> rows;
    for (const StaffAttendanceEntry& e : m_day.entries) {
        const auto r = recordOf(e);
        rows.push_back({e.displayName, e.roleLabel, r ? r->status : QStringLiteral("NOT MARKED"),
                        r && r->checkInTime ? timeText(*r->checkInTime) : QStringLiteral("-"),
                        r && r->checkOutTime ? timeText(*r->checkOutTime) : QStringLiteral("-")});
    }
    return rows;
}

// The total counts the people listed, marked or not. Five people with two present on 5 March 2024
// give "Date: 05 Mar 2024  |  Total: 5  |  Present: 2".
QString AttendanceManagementScreen::pdfFooter() const {
    return QStringLiteral("Date: %1  |  Total: %2  |  Present: %3")
        .arg(dayText(m_selected.date()))
        .arg(m_day.entries.size())
        .arg(count(QStringLiteral("PRESENT")));
}

QString AttendanceManagementScreen::workbookSummary() const {
    return QStringLiteral("Date: %1  |  Total Staff: %2  |  Present: %3")
        .arg(dayText(m_selected.date()))
        .arg(m_day.entries.size())
        .arg(count(QStringLiteral("PRESENT")));
}

void AttendanceManagementScreen::exportExcel() {
    // Repeats the rule of the export buttons for calls that don't come from them: a day without
    // people produces no workbook.
    if (m_day.entries.empty()) return;
    std::vector<WorkbookRow> rows;
    for (const StaffAttendanceEntry& e : m_day.entries) {
        const auto r = recordOf(e);
        // Seven cells in the order of the headings below. Unlike the PDF, a missing time is left
        // blank, and the type and remarks are included.
        rows.push_back(
            {e.displayName, e.roleLabel, e.isAppUser ? QStringLiteral("App User") : QStringLiteral("Non-App Staff"),
             r ? r->status : QStringLiteral("NOT MARKED"), r && r->checkInTime ? timeText(*r->checkInTime) : QString(),
             r && r->checkOutTime ? timeText(*r->checkOutTime) : QString(), r && r->remarks ? *r->remarks : QString()});
    }
    ExportHelper::exportExcel(
        this, m_context.exportSources(), QStringLiteral("Staff Attendance - ") + dayText(m_selected.date()),
        {"Staff Name", "Designation", "Type", "Status", "Check-In", "Check-Out", "Remarks"}, rows, workbookSummary());
}

void AttendanceManagementScreen::exportPdf() {
    if (m_day.entries.empty()) return;
    // The headings, the cells of a pdfRows() row and the list of numbers have five entries each,
    // so adding a column means extending all three.
    ExportHelper::exportPdf(this, m_context.exportSources(), QStringLiteral("Staff Attendance"),
                            {"Staff Name", "Designation", "Status", "Check-In", "Check-Out"}, pdfRows(),
                            {1.8, 1.2, 1.0, 1.0, 1.0}, dayText(m_selected.date()), pdfFooter());
}
