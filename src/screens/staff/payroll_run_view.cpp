// The payroll run screen's parts: the title and month bars, the summary, the step buttons, the
// table and the cards, the zero-attendance warning and the export tables.

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include "providers/app_context.h"
#include "screens/staff/payroll_run_screen.h"
#include "screens/staff/staff_texts.h"
#include "services/session/auth_service.h"
#include "services/staff/payroll_service.h"
#include "widgets/app_theme.h"
#include "widgets/back_button.h"
#include "widgets/card_tap.h"
#include "widgets/glyph_icon.h"
#include "widgets/page_bar.h"
#include "widgets/scroll_page.h"
#include "widgets/theme_tones.h"
#include "widgets/export_helper.h"
#include "widgets/theme_roles.h"

using staff_texts::label;

namespace {

// The stack index at which buildBody inserts the table and to which showSlips turns. It has to
// differ from the pages CardListPages names, since bodyState reports an index it does not know as
// "table".
constexpr int kTablePage = 4;

// One decimal keeps half days visible: 12.5 stays "12.5" and 12 reads "12.0". The table, the cards
// and the PDF share this form, while the workbook gets the plain number.
QString days(double value) { return QString::number(value, 'f', 1); }

// Shared by the action row and the empty page, so both Calculate buttons start with the same look.
QPushButton* stepButton(const QString& text, const QString& glyph, const QColor& colour, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setIcon(glyphIcon(glyph, tone::surface));
    theme::setRole(b, Role::primaryAction, colour);
    return b;
}

// Reads the payment status as one of the theme's document states; table and cards both take their
// badge colour from here.
QColor statusColour(const QString& status) { return theme::documentTone(theme::documentStateNamed(status)); }

} // namespace

void PayrollRunScreen::buildTitleBar(QVBoxLayout* outer) {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("payrollTitleBar"));
    theme::setRole(bar, Role::toneBar, tone::primary);
    auto* row = new QHBoxLayout(bar);
    m_back = ::backButton(this);
    m_back->setObjectName(QStringLiteral("back"));
    // Stays hidden until showEvent, which can ask the router whether there is a screen to go back
    // to.
    m_back->hide();
    row->addWidget(m_back);
    auto* words = new QVBoxLayout;
    QLabel* title = pageTitle(QStringLiteral("Payroll Processing"), bar);
    words->addWidget(title);
    // Created blank; refreshMonth writes the month into it.
    m_subtitle = label(QString(), bar, "monthSubtitle");
    words->addWidget(m_subtitle);
    row->addLayout(words, 1);
    m_exports.excel = new QPushButton(QStringLiteral("Export Excel"), bar);
    m_exports.excel->setObjectName(QStringLiteral("exportExcel"));
    m_exports.excel->setIcon(glyphIcon(QStringLiteral("▦"), tone::surface));
    m_exports.pdf = new QPushButton(QStringLiteral("Export PDF"), bar);
    m_exports.pdf->setObjectName(QStringLiteral("exportPdf"));
    m_exports.pdf->setIcon(glyphIcon(QStringLiteral("⎙"), tone::surface));
    // Both start disabled because no slips are held yet. refreshSummary enables them once there
    // are some.
    for (QPushButton* b : {m_exports.excel, m_exports.pdf}) {
        theme::setRole(b, Role::bandAction);
        b->setEnabled(false);
        row->addWidget(b);
    }
    connect(m_exports.excel, &QPushButton::clicked, this, &PayrollRunScreen::exportExcel);
    connect(m_exports.pdf, &QPushButton::clicked, this, &PayrollRunScreen::exportPdf);
    outer->addWidget(bar);
}

void PayrollRunScreen::buildMonthBar(QVBoxLayout* outer) {
    auto* row = new QHBoxLayout;
    auto* previous = new QPushButton(QStringLiteral("‹"), this);
    previous->setObjectName(QStringLiteral("previousMonth"));
    previous->setToolTip(QStringLiteral("Previous month"));
    // This button and the next-month one are kept as members because refreshMonth rewrites the
    // caption and disables going past the current month. The previous and reload buttons never
    // change, so they stay local.
    m_monthButton = new QPushButton(this);
    m_monthButton->setObjectName(QStringLiteral("monthButton"));
    m_monthButton->setFlat(true);
    theme::setRole(m_monthButton, Role::textButton, tone::indigo);
    m_next = new QPushButton(QStringLiteral("›"), this);
    m_next->setObjectName(QStringLiteral("nextMonth"));
    m_next->setToolTip(QStringLiteral("Next month"));
    auto* reload = new QPushButton(QStringLiteral("⟳"), this);
    reload->setToolTip(QStringLiteral("Reload (F5)"));
    row->addWidget(previous);
    row->addStretch(1);
    row->addWidget(m_monthButton);
    row->addStretch(1);
    row->addWidget(m_next);
    row->addWidget(reload);
    connect(previous, &QPushButton::clicked, this, &PayrollRunScreen::previousMonth);
    connect(m_next, &QPushButton::clicked, this, &PayrollRunScreen::nextMonth);
    connect(m_monthButton, &QPushButton::clicked, this, &PayrollRunScreen::pickMonth);
    // The same load as F5. It reads the month shown again and leaves m_month alone.
    connect(reload, &QPushButton::clicked, this, &PayrollRunScreen::load);
    outer->addLayout(row);
}

void PayrollRunScreen::buildSummary(QVBoxLayout* outer) {
    m_summary = new QFrame(this);
    m_summary->setObjectName(QStringLiteral("payrollSummary"));
    theme::setRole(m_summary, Role::card);
    auto* column = new QVBoxLayout(m_summary);
    auto* head = new QHBoxLayout;
    QLabel* title = label(QStringLiteral("Payroll Summary"), m_summary);
    theme::setRole(title, Role::strong);
    head->addWidget(title, 1);
    m_statusChip = label(QString(), m_summary, "summary:status");
    head->addWidget(m_statusChip);
    column->addLayout(head);
    auto* cells = new QHBoxLayout;
    // The captions serve as keys as well as text: the value above "Net Pay" is named "summary:Net
    // Pay", and refreshSummary finds it by that name. A caption changed here must be changed there
    // too, or its figure stays blank.
    for (const char* caption : {"Gross Pay", "Deductions", "Net Pay", "Staff"}) {
        auto* cell = new QVBoxLayout;
        QLabel* value = label(QString(), m_summary);
        value->setObjectName(QStringLiteral("summary:") + QString::fromLatin1(caption));
        // Compares the characters; == on two C strings would compare their addresses.
        if (qstrcmp(caption, "Net Pay") == 0)
            theme::setRole(value, Role::strong, tone::successBright);
        else
            theme::setRole(value, Role::strong);
        cell->addWidget(value);
        cell->addWidget(label(QString::fromLatin1(caption), m_summary));
        cells->addLayout(cell, 1);
    }
    column->addLayout(cells);
    // Hidden until refreshSummary finds a run, so a month without one shows no blank figures.
    m_summary->hide();
    outer->addWidget(m_summary);
}

// Puts the notes above the step buttons. All of it starts hidden: showNotes reveals the label when
// there is text, and refreshActions picks the buttons by permission and status.
void PayrollRunScreen::buildActions(QVBoxLayout* outer) {
    m_notesLabel = label(QString(), this, "payrollNotes");
    m_notesLabel->setWordWrap(true);
    theme::setRole(m_notesLabel, Role::body, tone::warning);
    m_notesLabel->setVisible(false);
    outer->addWidget(m_notesLabel);
    QScrollArea* scroll = scrollStrip(nullptr, this);
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The strip brings its own inner widget; the buttons are laid out on that, so they scroll with
    // it when the window is too narrow for them.
    m_actionRow = scroll->widget();
    m_actionRow->setObjectName(QStringLiteral("actionRow"));
    auto* row = new QHBoxLayout(m_actionRow);
    row->setContentsMargins(0, 0, 0, 0);
    m_calculate = stepButton(QStringLiteral("Calculate Payroll"), QStringLiteral("∑"), tone::indigo, m_actionRow);
    m_finalize = stepButton(QStringLiteral("Finalize"), QStringLiteral("🔒"), tone::accent, m_actionRow);
    m_disburse = stepButton(QStringLiteral("Mark Disbursed"), QStringLiteral("➤"), tone::success, m_actionRow);
    for (QPushButton* b : {m_calculate, m_finalize, m_disburse}) {
        b->hide();
        row->addWidget(b);
    }
    row->addStretch(1);
    connect(m_calculate, &QPushButton::clicked, this, &PayrollRunScreen::calculate);
    connect(m_finalize, &QPushButton::clicked, this, &PayrollRunScreen::finalize);
    connect(m_disburse, &QPushButton::clicked, this, &PayrollRunScreen::disburse);
    // Has to follow the making of the button, whose text and icon decide the size hint. A hint of
    // 32 px gives a strip 40 px high, which keeps its height when the buttons are hidden.
    scroll->setFixedHeight(m_calculate->sizeHint().height() + 8);
    outer->addWidget(scroll);
}

// Prepares the pages the body switches between. The loading, error, empty and card pages come from
// CardListPages; the table is added as one more page of the same stack, so that one of them shows
// at a time.
void PayrollRunScreen::buildBody(QVBoxLayout* outer) {
    m_pages = CardListPages::make(this, tone::indigo, true);
    const CardListPages& pages = m_pages;
    pages.error->setObjectName(QStringLiteral("errorText"));
    connect(pages.retry, &QPushButton::clicked, this, &PayrollRunScreen::load);
    // Every load's end, its answer or its failure, is shown whole: the notes, the run and the slips.
    connect(pages.stack, &LoadingPane::settled, this, [this] {
        // Only starts the background work, so the notes may arrive after settled has been emitted
        // below. The other three calls redraw at once from m_run and m_slips.
        refreshNotes();
        refreshSummary();
        refreshActions();
        refreshBody();
        // Passes the stack's signal on as the screen's own, so whoever waits on settled hears of
        // loads and steps alike.
        Q_EMIT settled();
    });
    // The lines of the empty page stand in the order they are added, with the Calculate button
    // after them.
    pages.emptyLine(QStringLiteral("👛"));
    theme::setRole(pages.emptyLine(QStringLiteral("No Payroll for this Month"), "emptyText"), Role::emptyState);
    pages.emptyLine(QStringLiteral("Click \"Calculate Payroll\" to process salaries"));
    m_emptyCalculate = stepButton(QStringLiteral("Calculate Payroll"), QStringLiteral("∑"), tone::indigo,
                                  pages.emptyColumn->parentWidget());
    m_emptyCalculate->setObjectName(QStringLiteral("emptyCalculate"));
    // Shown by refreshActions to those who may run payroll. Its caption stays the same during a
    // calculation; it is merely disabled.
    m_emptyCalculate->hide();
    connect(m_emptyCalculate, &QPushButton::clicked, this, &PayrollRunScreen::calculate);
    pages.emptyColumn->addWidget(m_emptyCalculate, 0, Qt::AlignHCenter);
    pages.emptyColumn->addStretch(1);

    // Nine columns, matching the headings below and fillTable, which writes text into 0 to 7 and a
    // badge into 8.
    m_table = new QTableWidget(0, 9, pages.stack);
    m_table->setObjectName(QStringLiteral("slipTable"));
    m_table->setHorizontalHeaderLabels(
        {"Code", "Name", "Designation", "Present", "LOP", "Gross", "Deductions", "Net Pay", "Status"});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // A row number can serve as a slip index because fillTable writes m_slips in order and sorting
    // is not switched on. With sorting, a click would open another member's slip.
    connect(m_table, &QTableWidget::cellClicked, this, [this](int row, int) { openSlip(row); });
    // Activation covers the keyboard, where Enter on a row opens its slip.
    connect(m_table, &QTableWidget::cellActivated, this, [this](int row, int) { openSlip(row); });
    pages.stack->insertWidget(kTablePage, m_table);
    outer->addWidget(pages.stack, 1);
}

// ---- refreshing what shows ----

void PayrollRunScreen::refreshSummary() {
    // The summary goes by the run and the exports go by the slips: a run without slips shows its
    // totals but cannot be exported. Both are set before the early return, so moving to a month
    // without a run hides the old figures and disables the buttons.
    m_summary->setVisible(m_run.has_value());
    const bool any = !m_slips.empty();
    m_exports.setEnabled(any);
    if (!m_run) return;
    // Looks a value label up by the name buildSummary gave it. A caption that matches none is
    // passed over without notice.
    const auto set = [this](const char* caption, const QString& text) {
        if (auto* l = m_summary->findChild<QLabel*>(QStringLiteral("summary:") + QString::fromLatin1(caption)))
            l->setText(text);
    };
    set("Gross Pay", screenMoney(m_run->totalGrossEarnings));
    set("Deductions", screenMoney(m_run->totalDeductions));
    set("Net Pay", screenMoney(m_run->totalNetPay));
    set("Staff", QString::number(m_run->staffCount));
    struct Chip {
        const char* status;
        const char* text;
        const char* glyph;
        QColor colour;
    };
    static const Chip chips[] = {{"draft", "Draft", "✎", tone::warning},
                                 {"finalized", "Finalized", "🔒", tone::accent},
                                 {"disbursed", "Disbursed", "✓", tone::success}};
    // The fallback for a status that is none of the three below. A match replaces the whole chip,
    // so text, glyph and colour change together.
    Chip chip{"", "Not Calculated", "⌛", tone::inkMuted};
    for (const Chip& c : chips)
        if (m_run->status == QLatin1String(c.status)) chip = c;
    // The glyphs are not Latin-1 and have to be decoded as UTF-8; the words are plain ASCII, for
    // which Latin-1 is enough.
    m_statusChip->setText(QString::fromUtf8(chip.glyph) + u' ' + QString::fromLatin1(chip.text));
    theme::setRole(m_statusChip, Role::outlineBadge, chip.colour);
}

// Works out the buttons afresh from permissions, run status and the two flags, so it has to be
// called after a change to any of them. With both permissions, no run shows Calculate, a draft
// shows Calculate and Finalize, a finalized run shows Mark Disbursed, and a disbursed run shows
// none of the three.
void PayrollRunScreen::refreshActions() {
    AuthService& auth = m_context.auth();
    const bool runs = auth.hasPermission(PayrollService::kRun);
    const bool pays = auth.hasPermission(PayrollService::kDisburse);
    // Blank without a run, so the status tests below fail by themselves; Calculate is the one that
    // asks for a missing run separately.
    const QString status = m_run ? m_run->status : QString();
    const bool draft = status == QLatin1String("draft");
    m_calculate->setVisible(runs && (!m_run || draft));
    m_finalize->setVisible(runs && draft);
    m_disburse->setVisible(pays && status == QLatin1String("finalized"));
    // Either flag disables all the step buttons, because the steps work on the same run and must
    // not overlap.
    const bool stepping = m_calculating || m_busy;
    // The changed caption goes with m_calculating alone. During a finalize or disbursal the button
    // keeps its usual text and is just disabled.
    m_calculate->setText(m_calculating ? QStringLiteral("Calculating…") : QStringLiteral("Calculate Payroll"));
    m_calculate->setIcon(glyphIcon(m_calculating ? QStringLiteral("⌛") : QStringLiteral("∑"), tone::surface));
    m_calculate->setEnabled(!stepping);
    m_finalize->setEnabled(!stepping);
    m_disburse->setEnabled(!stepping);
    m_emptyCalculate->setVisible(runs);
    m_emptyCalculate->setEnabled(!stepping);
}

void PayrollRunScreen::refreshBody() {
    const auto state = m_pages.stack->state();
    // While loading or after a failure the stack shows its own page, and drawing the slips held
    // would cover the progress or the error text. A resize or a show event can arrive in either
    // state.
    if (state == LoadingPane::State::busy || state == LoadingPane::State::failed) return;
    showSlips();
}

void PayrollRunScreen::showSlips() {
    // No slips means the empty page in both layouts. m_shownWide is left as it was, since neither
    // table nor cards were drawn.
    if (m_slips.empty()) {
        m_pages.stack->showEmpty();
        return;
    }
    // Records which layout is drawn; eventFilter compares the window's width with this to see
    // whether a redraw is due.
    m_shownWide = wide();
    if (m_shownWide) {
        fillTable();
        // showContent is for the card list, so the table page is turned to by its index.
        m_pages.stack->setCurrentIndex(kTablePage);
    } else {
        fillCards();
        m_pages.stack->showContent();
    }
}

void PayrollRunScreen::fillTable() {
    // Rows beyond the new count are dropped and the rest are written over. The table owns its
    // items and deletes the old one when setItem puts another in its cell.
    m_table->setRowCount(int(m_slips.size()));
    for (int r = 0; r < int(m_slips.size()); ++r) {
        const PaySlip& s = m_slips[std::size_t(r)];
        const QString cells[] = {s.employeeCode,
                                 s.staffName,
                                 s.designation,
                                 days(s.presentDays),
                                 days(s.lopDays),
                                 screenMoney(s.grossEarnings),
                                 screenMoney(s.totalDeductions),
                                 screenMoney(s.netPay)};
        for (int c = 0; c < 8; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Columns 3 to 7 hold days and money and are aligned right, so that their decimals
            // line up.
            if (c >= 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c == 7) item->setForeground(tone::success);
            m_table->setItem(r, c, item);
        }
        // The badge alone: an item's text under it would be drawn as well, beside the badge's own.
        m_table->setCellWidget(
            r, 8, staff_texts::badge(s.paymentStatus.toUpper(), statusColour(s.paymentStatus), m_table));
    }
}

void PayrollRunScreen::fillCards() {
    // The cards are built anew each time; without clearing, a second refresh would list the slips
    // twice.
    m_pages.clearCards();
    for (int i = 0; i < int(m_slips.size()); ++i) {
        const PaySlip& s = m_slips[std::size_t(i)];
        // Made without a parent; addCard at the end of the loop puts it into the list.
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("slipCard"));
        card->setCursor(Qt::PointingHandCursor);
        theme::setRole(card, Role::card);
        auto* column = new QVBoxLayout(card);
        auto* top = new QHBoxLayout;
        // Counts from 1 for the reader, while the tap handler below keeps the index from 0.
        top->addWidget(label(QString::number(i + 1), card, "position"));
        auto* who = new QVBoxLayout;
        QLabel* name = label(s.staffName, card, "name");
        theme::setRole(name, Role::strong);
        who->addWidget(name);
        who->addWidget(label(s.employeeCode + QStringLiteral("  ·  ") + s.designation, card, "meta"));
        top->addLayout(who, 1);
        top->addWidget(
            staff_texts::badge(s.paymentStatus.toUpper(), statusColour(s.paymentStatus), card, "status"));
        top->addWidget(label(QStringLiteral("›"), card));
        column->addLayout(top);
        auto* figures = new QHBoxLayout;
        const std::pair<const char*, QString> values[] = {
            {"Present", days(s.presentDays) + u'd'}, {"LOP", days(s.lopDays) + u'd'},
            {"Gross", screenMoney(s.grossEarnings)}, {"Deductions", screenMoney(s.totalDeductions)},
            {"Net Pay", screenMoney(s.netPay)},
        };
        // The captions label the figures and also pick out net pay for the strong style, so
        // renaming that one here means changing the comparison too.
        for (const auto& [caption, value] : values) {
            auto* cell = new QVBoxLayout;
            QLabel* v = label(value, card, caption);
            if (qstrcmp(caption, "Net Pay") == 0) theme::setRole(v, Role::strong);
            cell->addWidget(v);
            cell->addWidget(label(QString::fromLatin1(caption), card));
            figures->addLayout(cell, 1);
        }
        column->addLayout(figures);
        // The filter is a child of its card and goes when the card does. It keeps the index rather
        // than the slip, and openSlip checks that index against the slips held at the time of the
        // tap.
        card->installEventFilter(new CardTap(card, [this, i] { openSlip(i); }));
        m_pages.addCard(card);
    }
}

// ---- members paid for no day ----

void PayrollRunScreen::warnZeroAttendance() {
    // The pointers reach into m_slips and are used only while the dialog is built. The labels hold
    // their own text, so the slips may be replaced while the dialog is still open.
    std::vector<const PaySlip*> none;
    // Written as "not above zero" so that a negative or NaN count is listed along with 0. Half a
    // day, 0.5, is enough to stay off the list.
    for (const PaySlip& s : m_slips)
        if (!(s.presentDays > 0)) none.push_back(&s);
    if (none.empty()) return;
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("zeroAttendance"));
    // The dialog outlives this method, so it deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Zero attendance — ₹0 pay"));
    auto* column = new QVBoxLayout(dialog);
    auto* head = new QHBoxLayout;
    QLabel* sign = label(QStringLiteral("⚠"), dialog);
    theme::setRole(sign, Role::mark, tone::warning);
    head->addWidget(sign);
    QLabel* title = label(QStringLiteral("Zero attendance — ₹0 pay"), dialog, "zeroTitle");
    theme::setRole(title, Role::strong);
    head->addWidget(title, 1);
    column->addLayout(head);
    QLabel* text = label(QString::number(none.size()) +
                             QStringLiteral(" staff have no recorded attendance this month, so their net pay is ₹0. If "
                                            "that's wrong (e.g. non-app staff), mark their attendance and recalculate "
                                            "before disbursing."),
                         dialog, "zeroText");
    text->setWordWrap(true);
    column->addWidget(text);
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    // A long list scrolls inside 200 px instead of pushing the button off the screen.
    scroll->setMaximumHeight(200);
    auto* list = new QWidget(scroll);
    auto* lines = new QVBoxLayout(list);
    for (const PaySlip* s : none)
        lines->addWidget(label(QStringLiteral("•  ") + s->staffName + QStringLiteral("  (") + s->employeeCode + u')',
                               list, "zeroLine"));
    scroll->setWidget(list);
    column->addWidget(scroll);
    auto* ok = new QPushButton(QStringLiteral("Got it"), dialog);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    column->addWidget(ok, 0, Qt::AlignRight);
    // open returns at once, unlike exec, so calculate can go on and emit settled while the warning
    // is still up.
    dialog->open();
}

// ---- exports ----

QString PayrollRunScreen::excelTitle() const { return QStringLiteral("Payroll ") + monthTitle(); }

// Days and amounts go in as numbers, not as formatted text, so the workbook can calculate with
// them. The ten cells must keep the order of the headings in exportExcel; Working Days appears
// here and not in the PDF.
std::vector<WorkbookRow> PayrollRunScreen::excelRows() const {
    std::vector<WorkbookRow> rows;
    for (const PaySlip& s : m_slips)
        rows.push_back({s.employeeCode, s.staffName, s.designation, qint64(s.workingDays), s.presentDays, s.lopDays,
                        s.grossEarnings, s.totalDeductions, s.netPay, s.paymentStatus});
    return rows;
}

// The totals are the run's own, not sums over the rows, and read as 0 when there is no run.
QString PayrollRunScreen::excelSummary() const {
    const auto money = [](double v) { return staff_texts::money(v); };
    return QStringLiteral("Total Gross: ") + money(m_run ? m_run->totalGrossEarnings : 0) +
           QStringLiteral("  |  Total Deductions: ") + money(m_run ? m_run->totalDeductions : 0) +
           QStringLiteral("  |  Total Net Pay: ") + money(m_run ? m_run->totalNetPay : 0);
}

QString PayrollRunScreen::pdfTitle() const { return QStringLiteral("Payroll Register — ") + monthTitle(); }

QString PayrollRunScreen::pdfSubtitle() const {
    // Counts the slips held, whereas the footer gives the run's staffCount. Without a run the
    // status is a dash.
    return QStringLiteral("Status: ") + (m_run ? m_run->status.toUpper() : QStringLiteral("—")) +
           QStringLiteral("  |  Staff: ") + QString::number(m_slips.size());
}

// All cells are finished text, as the register is only printed. The order follows the nine
// headings in exportPdf.
std::vector<QStringList> PayrollRunScreen::pdfRows() const {
    std::vector<QStringList> rows;
    for (const PaySlip& s : m_slips)
        rows.push_back({s.employeeCode, s.staffName, s.designation, days(s.presentDays), days(s.lopDays),
                        staff_texts::money(s.grossEarnings), staff_texts::money(s.totalDeductions),
                        staff_texts::money(s.netPay), s.paymentStatus.toUpper()});
    return rows;
}

QString PayrollRunScreen::pdfFooter() const {
    return QStringLiteral("Total Gross: ") + staff_texts::money(m_run ? m_run->totalGrossEarnings : 0) +
           QStringLiteral("  | Total Net Pay: ") + staff_texts::money(m_run ? m_run->totalNetPay : 0) +
           QStringLiteral("  | Staff Count: ") + QString::number(m_run ? m_run->staffCount : 0);
}

void PayrollRunScreen::exportExcel() {
    // The button is disabled without slips, but the method is public and can be called directly,
    // so it checks for itself.
    if (m_slips.empty()) return;
    ExportHelper::exportExcel(
        this, m_context.exportSources(), excelTitle(),
        {"Code", "Name", "Designation", "Working Days", "Present", "LOP", "Gross", "Deductions", "Net Pay", "Status"},
        excelRows(), excelSummary());
}

void PayrollRunScreen::exportPdf() {
    if (m_slips.empty()) return;
    // The headings, the cells of a pdfRows row and the list of numbers have nine entries apiece in
    // the same order; a new column has to be added to all three.
    ExportHelper::exportPdf(
        this, m_context.exportSources(), pdfTitle(),
        {"Code", "Name", "Designation", "Pres.", "LOP", "Gross (₹)", "Deduct (₹)", "Net Pay (₹)", "Status"}, pdfRows(),
        {1.2, 2.0, 1.8, 0.8, 0.8, 1.4, 1.4, 1.4, 1.0}, pdfSubtitle(), pdfFooter());
}
