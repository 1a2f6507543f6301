#include "screens/staff/attendance_management_screen.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/staff_services.h"
#include "screens/staff/staff_texts.h"
#include "services/session/auth_service.h"
#include "utils/clock.h"
#include "widgets/app_theme.h"
#include "widgets/card_list_pages.h"
#include "widgets/export_helper.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

namespace {

// The four stat cards: label, the status they count ("UNMARKED": no record), colour.
struct Stat {
    const char* label;
    const char* status;
    QColor colour;
};
const Stat kStatCards[4] = {
    {"PRESENT", "PRESENT", tone::success},
    {"ON DUTY", "ON_DUTY", tone::warning},
    {"ABSENT", "ABSENT", tone::danger},
    {"UNMARKED", "UNMARKED", tone::inkMuted},
};

struct MenuItem {
    const char* label;
    const char* status;
};
const MenuItem kMenu[4] = {
    {"Mark Present", "PRESENT"},
    {"Mark On Duty", "ON_DUTY"},
    {"Mark Absent", "ABSENT"},
    {"Mark Half Day", "HALF_DAY"},
};

QColor badgeColour(const QString& text) {
    if (text == QStringLiteral("PRESENT")) return tone::success;
    if (text == QStringLiteral("ON DUTY")) return tone::warning;
    if (text == QStringLiteral("ABSENT")) return tone::danger;
    if (text == QStringLiteral("HALF DAY")) return tone::amber;
    return tone::inkMuted;
}

QString dayText(const QDate& day) { return QLocale(QLocale::English).toString(day, QStringLiteral("dd MMM yyyy")); }

QLabel* named(QLabel* label, const char* name) {
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

AttendanceManagementScreen::AttendanceManagementScreen(AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_selected(context.clock().now()) {
    setObjectName(QStringLiteral("AttendanceManagementScreen"));
    m_canMark = m_context.auth().hasPermission(QStringLiteral("attendance_manage"));
    auto* outer = new QVBoxLayout(this);
    buildHeader(outer);

    auto* stats = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        const Stat& stat = kStatCards[i];
        auto* tile = new QFrame(this);
        theme::setRole(tile, Role::card, stat.colour);
        auto* column = new QVBoxLayout(tile);
        auto* label = new QLabel(QString::fromLatin1(stat.label), tile);
        theme::setRole(label, Role::strong, stat.colour);
        column->addWidget(label, 0, Qt::AlignHCenter);
        m_stats[i] = named(new QLabel(QStringLiteral("0"), tile), "count");
        theme::setRole(m_stats[i], Role::headline, stat.colour);
        column->addWidget(m_stats[i], 0, Qt::AlignHCenter);
        stats->addWidget(tile, 1);
    }
    outer->addLayout(stats);

    buildBody();
    outer->addWidget(m_body, 1);
    refresh();
    load();
}

void AttendanceManagementScreen::buildHeader(QVBoxLayout* outer) {
    auto* bar = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("ATTENDANCE MANAGER"), this);
    title->setAlignment(Qt::AlignCenter);
    theme::setRole(title, Role::title);
    bar->addWidget(title, 1);
    m_excel = new QPushButton(QStringLiteral("⊞"), this);
    m_excel->setToolTip(QStringLiteral("Export Excel"));
    m_pdf = new QPushButton(QStringLiteral("⎙"), this);
    m_pdf->setToolTip(QStringLiteral("Export PDF"));
    auto* reload = new QPushButton(QStringLiteral("⟳"), this);
    reload->setToolTip(QStringLiteral("Refresh"));
    for (QPushButton* b : {m_excel, m_pdf, reload}) bar->addWidget(b);
    connect(m_excel, &QPushButton::clicked, this, &AttendanceManagementScreen::exportExcel);
    connect(m_pdf, &QPushButton::clicked, this, &AttendanceManagementScreen::exportPdf);
    connect(reload, &QPushButton::clicked, this, &AttendanceManagementScreen::load);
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

void AttendanceManagementScreen::buildBody() {
    const CardListPages pages = CardListPages::make(this, tone::accent, true);
    m_body = pages.stack;
    m_cards = pages.cards;
    QVBoxLayout* emptyColumn = pages.emptyColumn;
    QWidget* empty = emptyColumn->parentWidget();
    auto* people = new QLabel(QStringLiteral("👥"), empty);
    theme::setRole(people, Role::symbol, tone::inkFaint);
    emptyColumn->addWidget(people, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(named(new QLabel(QStringLiteral("No staff members found"), empty), "emptyText"), 0,
                           Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_error = named(pages.error, "errorText");
    connect(pages.retry, &QPushButton::clicked, this, &AttendanceManagementScreen::load);
}

// ---- rules ----

QString AttendanceManagementScreen::badgeText(const std::optional<AttendanceRecord>& record) {
    if (!record) return QStringLiteral("NOT MARKED");
    if (record->status == QStringLiteral("PRESENT")) return QStringLiteral("PRESENT");
    if (record->status == QStringLiteral("ON_DUTY")) return QStringLiteral("ON DUTY");
    if (record->status == QStringLiteral("ABSENT")) return QStringLiteral("ABSENT");
    if (record->status == QStringLiteral("HALF_DAY")) return QStringLiteral("HALF DAY");
    return QStringLiteral("NOT MARKED");
}

QString AttendanceManagementScreen::timeText(const QDateTime& time) {
    return QLocale(QLocale::English).toString(time.toLocalTime().time(), QStringLiteral("hh:mm AP"));
}

std::optional<AttendanceRecord> AttendanceManagementScreen::recordOf(const StaffAttendanceEntry& entry) const {
    const auto it = m_day.records.constFind(entry.attendeeId);
    if (it == m_day.records.constEnd()) return std::nullopt;
    return *it;
}

int AttendanceManagementScreen::count(const QString& status) const {
    int n = 0;
    for (const StaffAttendanceEntry& e : m_day.entries) {
        const auto record = recordOf(e);
        if (status == QStringLiteral("UNMARKED") ? !record : record && record->status == status) ++n;
    }
    return n;
}

QLabel* AttendanceManagementScreen::statCount(const QString& status) const {
    for (int i = 0; i < 4; ++i)
        if (status == QString::fromLatin1(kStatCards[i].status)) return m_stats[i];
    return nullptr;
}

QString AttendanceManagementScreen::bodyState() const {
    static const char* const states[] = {"loading", "list", "empty", "error"};
    return QString::fromLatin1(states[m_body->currentIndex()]);
}

QString AttendanceManagementScreen::errorText() const { return m_error->text(); }

QString AttendanceManagementScreen::cardText(int index, const QString& label) const {
    if (index < 0 || index >= cardCount()) return {};
    QWidget* card = m_cardWidgets[std::size_t(index)];
    if (label == QStringLiteral("menu")) return card->findChild<QToolButton*>() ? QStringLiteral("yes") : QString();
    const auto* l = card->findChild<QLabel*>(label);
    return l ? l->text() : QString();
}

// ---- the day ----

void AttendanceManagementScreen::load() {
    m_loading = true;
    refresh();
    AttendanceService* service = &m_context.staff().attendance();
    const QDate day = m_selected.date();
    const int generation = ++m_generation;
    runAsync(
        this, [service, day] { return service->loadDay(day); },
        [this, generation](AsyncResult<AttendanceService::Day> result) {
            // A later load (another day, a mark) supersedes this one.
            if (generation != m_generation) return;
            m_loading = false;
            if (result.ok()) {
                m_day = std::move(*result.value);
                m_error->clear();
            } else {
                m_error->setText(QStringLiteral("Error: ") + result.message());
            }
            refresh();
            Q_EMIT settled();
        });
}

void AttendanceManagementScreen::stepDays(int days) {
    m_selected = m_selected.addDays(days);
    load();
}

void AttendanceManagementScreen::setSelectedDate(const QDate& day) {
    m_selected = QDateTime(day, QTime(0, 0));
    load();
}

void AttendanceManagementScreen::pickDate() {
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Select date"));
    auto* column = new QVBoxLayout(&dialog);
    auto* calendar = new QCalendarWidget(&dialog);
    calendar->setMinimumDate(QDate(2024, 1, 1));
    calendar->setMaximumDate(m_context.clock().now().date().addDays(30));
    calendar->setSelectedDate(m_selected.date());
    column->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    column->addWidget(buttons);
    if (dialog.exec() == QDialog::Accepted) setSelectedDate(calendar->selectedDate());
}

void AttendanceManagementScreen::mark(int index, const QString& status) {
    if (index < 0 || index >= int(m_day.entries.size())) return;
    const StaffAttendanceEntry entry = m_day.entries[std::size_t(index)];
    AttendanceService* service = &m_context.staff().attendance();
    const QDate day = m_selected.date();
    runAsync(
        this, [service, id = entry.attendeeId, day, status] { return service->markAttendance(id, day, status); },
        [this, entry](AsyncResult<AttendanceRecord> result) {
            if (!result.ok()) {
                SnackBar::showError(this, QStringLiteral("Error: ") + result.message());
                Q_EMIT settled();
                return;
            }
            SnackBar::showSuccess(this, QStringLiteral("Updated ") + entry.displayName + QStringLiteral(" to ") +
                                            result.value->status);
            load();
        });
}

void AttendanceManagementScreen::refresh() {
    const bool mobile = Responsive::isMobile(this);
    m_date->setText(QLocale(QLocale::English)
                        .toString(m_selected.date(),
                                  mobile ? QStringLiteral("ddd, d MMM yyyy") : QStringLiteral("dddd, MMMM dd, yyyy")));
    m_forward->setEnabled(m_selected <= m_context.clock().now().addSecs(-12 * 3600));
    m_excel->setEnabled(!m_day.entries.empty());
    m_pdf->setEnabled(!m_day.entries.empty());
    for (int i = 0; i < 4; ++i) m_stats[i]->setText(QString::number(count(QString::fromLatin1(kStatCards[i].status))));

    for (QWidget* w : m_cardWidgets) w->deleteLater();
    m_cardWidgets.clear();
    if (m_loading) {
        m_body->setCurrentIndex(0);
        return;
    }
    if (!m_error->text().isEmpty()) {
        m_body->setCurrentIndex(3);
        return;
    }
    if (m_day.entries.empty()) {
        m_body->setCurrentIndex(2);
        return;
    }
    QWidget* host = m_cards->parentWidget();
    for (const StaffAttendanceEntry& entry : m_day.entries) {
        QWidget* card = buildCard(entry, host);
        m_cards->insertWidget(m_cards->count() - 1, card);
        m_cardWidgets.push_back(card);
    }
    m_body->setCurrentIndex(1);
}

QWidget* AttendanceManagementScreen::buildCard(const StaffAttendanceEntry& entry, QWidget* host) {
    const auto record = recordOf(entry);
    auto* card = new QFrame(host);
    card->setObjectName(QStringLiteral("attendanceCard"));
    theme::setRole(card, Role::card);
    auto* row = new QHBoxLayout(card);
    auto* avatar = named(new QLabel(entry.initials(), card), "initials");
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(40, 40);
    theme::setRole(avatar, Role::monogram);
    row->addWidget(avatar);

    auto* column = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    auto* name = named(new QLabel(entry.displayName, card), "name");
    theme::setRole(name, Role::strong);
    nameRow->addWidget(name);
    if (!entry.isAppUser) {
        auto* tag = named(new QLabel(QStringLiteral("Non-App"), card), "tag");
        theme::setRole(tag, Role::badge, tone::warning);
        nameRow->addWidget(tag);
    }
    nameRow->addStretch(1);
    column->addLayout(nameRow);
    const QString checkIn = record && record->checkInTime ? QStringLiteral("🕘 In: ") + timeText(*record->checkInTime)
                                                          : QStringLiteral("🕘 Not checked in");
    auto* in = named(new QLabel(checkIn, card), "checkIn");
    theme::setRole(in, Role::muted);
    column->addWidget(in);
    row->addLayout(column, 1);

    const QString badge = badgeText(record);
    auto* badgeLabel = named(new QLabel(badge, card), "badge");
    const QColor colour = badgeColour(badge);
    theme::setRole(badgeLabel, Role::outlineBadge, colour);
    row->addWidget(badgeLabel);

    if (m_canMark) {
        auto* menuButton = new QToolButton(card);
        menuButton->setText(QStringLiteral("⋮"));
        menuButton->setToolTip(QStringLiteral("Mark attendance"));
        menuButton->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(menuButton);
        const int index = int(m_cardWidgets.size());
        for (const MenuItem& item : kMenu) {
            const QString status = QString::fromLatin1(item.status);
            QAction* action = menu->addAction(QString::fromLatin1(item.label));
            connect(action, &QAction::triggered, this, [this, index, status] { mark(index, status); });
        }
        menuButton->setMenu(menu);
        row->addWidget(menuButton);
    }
    return card;
}

// ---- exports ----

std::vector<QStringList> AttendanceManagementScreen::pdfRows() const {
    std::vector<QStringList> rows;
    for (const StaffAttendanceEntry& e : m_day.entries) {
        const auto r = recordOf(e);
        rows.push_back({e.displayName, e.roleLabel, r ? r->status : QStringLiteral("NOT MARKED"),
                        r && r->checkInTime ? timeText(*r->checkInTime) : QStringLiteral("-"),
                        r && r->checkOutTime ? timeText(*r->checkOutTime) : QStringLiteral("-")});
    }
    return rows;
}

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
    if (m_day.entries.empty()) return;
    std::vector<WorkbookRow> rows;
    for (const StaffAttendanceEntry& e : m_day.entries) {
        const auto r = recordOf(e);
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
    ExportHelper::exportPdf(this, m_context.exportSources(), QStringLiteral("Staff Attendance"),
                            {"Staff Name", "Designation", "Status", "Check-In", "Check-Out"}, pdfRows(),
                            {1.8, 1.2, 1.0, 1.0, 1.0}, dayText(m_selected.date()), pdfFooter());
}
