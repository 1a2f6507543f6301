/*
 * Edits one member's pay structure in a form that previews the monthly gross and saves a whole
 * record. The constructor builds the cards once, then starts an asynchronous read whose result
 * fills the widgets; saving stays blocked until that read has given the form its content. Changes
 * to the salary type, the amounts, the ticks or the working days all go through refresh(), which
 * derives the visible card and the preview. The amounts live only in the text of the fields, so
 * the preview and the saved record parse the same strings and must use the same fallbacks. Saving
 * checks the one field the chosen type needs, then writes a snapshot of the form.
 */
#include "screens/staff/salary_structure_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "models/record_ids.h"
#include "providers/app_context.h"
#include "providers/books_services.h"
#include "providers/staff_services.h"
#include "screens/staff/staff_texts.h"
#include "services/common/books_session.h"
#include "services/staff/payroll_service.h"
#include "services/statutory/statutory_tables.h"
#include "utils/clock.h"
#include "utils/unique_time.h"
#include "widgets/app_theme.h"
#include "widgets/decimal_input_formatter.h"
#include "widgets/loading_pane.h"
#include "widgets/page_bar.h"
#include "widgets/run_async.h"
#include "widgets/scroll_page.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_roles.h"

using staff_texts::label;

namespace {

// Each pair is the stored code and the text shown for it. The codes are also the keys of m_cards,
// and monthlyGross() and requiredKey() compare against them, so a new type needs a card and a
// branch in requiredKey() as well as an entry here.
const QList<std::pair<QString, QString>> kTypes = {{"monthly_fixed", "Monthly Fixed (Component-wise)"},
                                                   {"consolidated", "Consolidated (Single Amount)"},
                                                   {"daily_wage", "Daily Wage Rate"},
                                                   {"hourly", "Hourly Rate"}};
// The provident fund's choices, with the rate and ceiling of the tables in force on `day`.
QList<std::pair<QString, QString>> pfTypes(const QDate& day) {
    const statutory::ProvidentFund& pf = statutory::providentFund(day);
    // Six significant digits without trailing zeros: a rate of 0.12 reads "12%" and one of 0.0833
    // reads "8.33%".
    const QString rate = QString::number(pf.employeeRate * 100.0, 'g', 6) + u'%';
    return {{QStringLiteral("statutory"),
             QStringLiteral("Statutory (%1 capped at ₹%2)")
                 .arg(rate, QLocale(QStringLiteral("en_IN")).toString(pf.wageCeiling, 'f', 0))},
            {QStringLiteral("actual"), QStringLiteral("Actual (%1 on full Basic+DA)").arg(rate)},
            {QStringLiteral("voluntary"), QStringLiteral("Voluntary (higher contribution)")}};
}

double parsed(const QString& text, double fallback) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : fallback;
}

// A stored number as the field shows it: fixed decimals, no grouping; empty when `blankAtZero` and
// it is 0 or less.
QString fieldText(double value, int decimals, bool blankAtZero) {
    // Blanking suits only the fields whose fallback is 0, where an empty field is read back as the
    // same 0. A field with another fallback must show its zero.
    if (blankAtZero && value <= 0) return {};
    return QString::number(value, 'f', decimals);
}

// Hands back the new card's layout through `rows`, replacing what the caller's pointer held, so
// rows added after a call land in the latest card. The caller still has to place the returned
// frame in its own column.
QFrame* card(const QString& title, QWidget* parent, QVBoxLayout** rows) {
    auto* c = new QFrame(parent);
    c->setObjectName(QStringLiteral("structureCard"));
    theme::setRole(c, Role::card);
    *rows = new QVBoxLayout(c);
    auto* heading = label(title, c);
    theme::setRole(heading, Role::strong, tone::indigo);
    (*rows)->addWidget(heading);
    return c;
}

} // namespace

// Daily and hourly types give 0, as they have no fixed month to add up. For a component-wise
// example, take basic 20000, DA 10 and the rest blank: DA is 2000, HRA is 40% of 22000 = 8800, and
// with 1600 and 1250 the gross is 33650.
double SalaryStructureScreen::monthlyGross(const Entries& e) {
    if (e.salaryType == QStringLiteral("consolidated")) return parsed(e.gross, 0);
    if (e.salaryType != QStringLiteral("monthly_fixed")) return 0;
    // A full month of the slip's component-wise pay, each field at the value the record stores.
    const double basic = parsed(e.basic, 0);
    const double da = basic * parsed(e.da, 0) / 100;
    const double hra = (basic + da) * parsed(e.hra, 40) / 100;
    return basic + parsed(e.grade, 0) + da + hra + parsed(e.conveyance, 1600) + parsed(e.medical, 1250) +
           parsed(e.special, 0);
}

// The starting salary type comes from m_staff, not from the parameter, which has already been
// moved from; this relies on m_staff being declared before m_salaryType. It stays in force when
// the member has no structure yet.
SalaryStructureScreen::SalaryStructureScreen(AppContext& context, Staff staff, QWidget* parent)
    : QWidget(parent), m_context(context), m_staff(std::move(staff)), m_salaryType(m_staff.salaryType) {
    setObjectName(QStringLiteral("SalaryStructureScreen"));
    auto* outer = new QVBoxLayout(this);
    QHBoxLayout* bar = pageBar(this, pageTitle(QStringLiteral("Salary Structure — ") + m_staff.name, this));
    m_save = staff_texts::barButton(this, bar, QStringLiteral("Save"), QStringLiteral("save"), [this] { save(); });
    theme::setRole(m_save, Role::primaryAction);
    outer->addLayout(bar);

    m_body = new LoadingPane(this);
    m_body->setBusyText(QStringLiteral("⟳ Loading…"));
    // The form is never shown over a structure it could not read.
    m_body->setFailurePrefix(QStringLiteral("Error: "));
    connect(m_body, &LoadingPane::settled, this, &SalaryStructureScreen::loaded);

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    QVBoxLayout* rows = nullptr;
    column->addWidget(card(QStringLiteral("Salary Type"), form, &rows));
    rows->addWidget(label(QStringLiteral("Salary Type"), form));
    m_type = new QComboBox(form);
    m_type->setObjectName(QStringLiteral("salaryType"));
    for (const auto& [value, text] : kTypes) m_type->addItem(text, value);
    rows->addWidget(m_type);
    // QComboBox::activated fires only when the user picks an item. With currentIndexChanged, the
    // setCurrentIndex() in refresh() would call back into setSalaryType().
    connect(m_type, &QComboBox::activated, this,
            [this](int index) { setSalaryType(m_type->itemData(index).toString()); });

    QFrame* c = card(QStringLiteral("Monthly Gross"), form, &rows);
    rows->addWidget(fieldRow("gross", "Gross Monthly Amount *", c, false, true));
    // Each card is stored under its salary type's code, which is how refresh() finds the one to
    // show.
    m_cards["consolidated"] = c;
    column->addWidget(c);

    // Only basic pay is required here. Blank HRA, conveyance and medical fields count as 40, 1600
    // and 1250, so an untouched component form previews a gross of 2850.
    c = card(QStringLiteral("Salary Components"), form, &rows);
    rows->addWidget(fieldRow("basic", "Basic Pay *", c, false, true));
    rows->addWidget(fieldRow("grade", "Grade Pay", c));
    rows->addWidget(fieldRow("da", "DA % (of Basic)", c, true));
    rows->addWidget(fieldRow("hra", "HRA % (of Basic+DA)", c, true));
    rows->addWidget(fieldRow("conveyance", "Conveyance Allowance", c));
    rows->addWidget(fieldRow("medical", "Medical Allowance", c));
    rows->addWidget(fieldRow("special", "Special Allowance", c));
    rows->addWidget(fieldRow("ot", "OT Rate per Hour", c));
    m_cards["monthly_fixed"] = c;
    column->addWidget(c);

    c = card(QStringLiteral("Daily Wage"), form, &rows);
    rows->addWidget(fieldRow("daily", "Daily Rate (₹) *", c, false, true));
    auto* daysRow = new QHBoxLayout;
    daysRow->addWidget(label(QStringLiteral("Working Days / Month:"), c));
    m_days26 = new QPushButton(QStringLiteral("26"), c);
    m_days26->setObjectName(QStringLiteral("days26"));
    m_days30 = new QPushButton(QStringLiteral("30"), c);
    m_days30->setObjectName(QStringLiteral("days30"));
    // Qt flips a checkable button on every click, even one that was already checked. The click
    // handlers therefore set m_workingDays and let refresh() put both buttons right. A stored
    // count other than 26 or 30 leaves both unchecked and is kept until one is clicked.
    for (QPushButton* b : {m_days26, m_days30}) {
        b->setCheckable(true);
        daysRow->addWidget(b);
    }
    connect(m_days26, &QPushButton::clicked, this, [this] {
        m_workingDays = 26;
        refresh();
    });
    connect(m_days30, &QPushButton::clicked, this, [this] {
        m_workingDays = 30;
        refresh();
    });
    daysRow->addStretch(1);
    rows->addLayout(daysRow);
    m_cards["daily_wage"] = c;
    column->addWidget(c);

    c = card(QStringLiteral("Hourly Rate"), form, &rows);
    rows->addWidget(fieldRow("hourly", "Hourly Rate (₹) *", c, false, true));
    // The OT rate is one field, shown on both the component and the hourly cards.
    auto* hourlyOt = new QLineEdit(c);
    // This box stays out of m_fields: "ot" there is the box on the component card, which must be
    // built first and is the one that gets populated and saved.
    hourlyOt->setObjectName(QStringLiteral("otHourly"));
    hourlyOt->setValidator(new DecimalInputFormatter(hourlyOt));
    rows->addWidget(label(QStringLiteral("OT Rate per Hour"), c));
    rows->addWidget(hourlyOt);
    // Typing here is copied to the "ot" field, and changes of that field, including those made by
    // populate(), come back through textChanged. The comparison skips the echo of the user's own
    // typing, since setText() would throw the cursor to the end.
    connect(hourlyOt, &QLineEdit::textEdited, m_fields["ot"], &QLineEdit::setText);
    connect(m_fields["ot"], &QLineEdit::textChanged, hourlyOt, [hourlyOt](const QString& t) {
        if (hourlyOt->text() != t) hourlyOt->setText(t);
    });
    m_cards["hourly"] = c;
    column->addWidget(c);

    m_preview = new QFrame(form);
    theme::setRole(m_preview, Role::panel, tone::indigoTint);
    auto* previewRow = new QHBoxLayout(m_preview);
    previewRow->addWidget(label(QStringLiteral("🧮 Calculated Monthly Gross:"), m_preview));
    previewRow->addStretch(1);
    m_previewValue = label(QString(), m_preview, "preview");
    theme::setRole(m_previewValue, Role::strong);
    previewRow->addWidget(m_previewValue);
    column->addWidget(m_preview);

    c = card(QStringLiteral("Statutory Deductions"), form, &rows);
    const QString esiCeiling = QLocale(QStringLiteral("en_IN"))
                                   .toString(statutory::stateInsurance(m_context.clock().now().date()).wageCeiling, 'f', 0);
    const std::pair<const char*, QString> toggles[] = {
        {"pf", QStringLiteral("EPF Applicable")},
        {"esi", QStringLiteral("ESI Applicable (auto-off if gross > ₹%1)").arg(esiCeiling)},
        {"pt", QStringLiteral("Professional Tax Applicable")},
        {"tds", QStringLiteral("TDS Applicable")}};
    // Boxes are added in the order of the array, so the contribution row has to be built during
    // the "pf" pass to sit directly under its tick box.
    for (const auto& [key, text] : toggles) {
        auto* box = new QCheckBox(text, c);
        box->setObjectName(QString::fromLatin1(key));
        m_toggles[QString::fromLatin1(key)] = box;
        rows->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this] { refresh(); });
        if (QLatin1String(key) == QLatin1String("pf")) {
            m_pfTypeRow = new QWidget(c);
            auto* pfColumn = new QVBoxLayout(m_pfTypeRow);
            pfColumn->setContentsMargins(16, 0, 0, 0);
            pfColumn->addWidget(label(QStringLiteral("PF Contribution Type"), m_pfTypeRow));
            m_pfType = new QComboBox(m_pfTypeRow);
            m_pfType->setObjectName(QStringLiteral("pfContributionType"));
            // The binding named `label` hides the label() helper inside this loop, so the row's
            // caption is made before it.
            for (const auto& [value, label] : pfTypes(m_context.clock().now().date())) m_pfType->addItem(label, value);
            pfColumn->addWidget(m_pfType);
            rows->addWidget(m_pfTypeRow);
        }
    }
    column->addWidget(c);
    column->addStretch(1);
    // These defaults hold for a member without a structure; populate() overwrites them otherwise.
    // Setting them emits toggled, but refresh() still returns at once because m_built is false.
    m_toggles["pf"]->setChecked(true);
    m_toggles["esi"]->setChecked(true);
    m_toggles["pt"]->setChecked(true);
    // As the record's own default: a member left untaxed by an unticked box would go unnoticed.
    m_toggles["tds"]->setChecked(true);

    m_body->setContent(scrollPage(form));
    outer->addWidget(m_body, 1);
    // From here on refresh() takes effect. Every widget it touches must exist by now, and the call
    // that follows hides the cards of the other types before the read has finished.
    m_built = true;
    refresh();

    PayrollService* payroll = &m_context.staff().payroll();
    // The read captures the service and a copy of the id, not the screen, so it touches no widget.
    // The result is handled in the second function.
    m_body->load([payroll, id = m_staff.staffId] { return payroll->getActiveStructure(id); },
                 [this](std::optional<SalaryStructure> structure) {
                     // The structure is kept after the form is filled because buildRecord() needs
                     // its id. Without one the fields stay blank and the fallbacks apply.
                     m_loadedStructure = std::move(structure);
                     if (m_loadedStructure) populate(*m_loadedStructure);
                     refresh();
                     return true;
                 });
}

// Registers the field under its key, so a second call with the same key would replace the first in
// m_fields. textChanged also fires for setText(), which lets populate() update the preview without
// extra code.
QLineEdit* SalaryStructureScreen::amount(const QString& key, QWidget* parent, bool percent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(key);
    edit->setValidator(new DecimalInputFormatter(edit));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    if (percent) edit->setPlaceholderText(QStringLiteral("%"));
    connect(edit, &QLineEdit::textChanged, this, [this] { refresh(); });
    m_fields[key] = edit;
    return edit;
}

QWidget* SalaryStructureScreen::fieldRow(const QString& key, const QString& labelText, QWidget* parent, bool percent,
                                         bool required) {
    auto* row = new QWidget(parent);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(label(labelText, row));
    auto* line = new QHBoxLayout;
    line->addWidget(amount(key, row, percent), 1);
    if (percent) line->addWidget(label(QStringLiteral("%"), row));
    column->addLayout(line);
    // Only required rows get an entry in m_errors, and save() uses that entry without a null
    // check. Each key that requiredKey() returns must therefore be built with `required` set. The
    // message waits in a property until it is needed.
    if (required) {
        auto* error = label(QString(), row, "fieldError");
        theme::setRole(error, Role::errorText);
        error->setProperty("message", labelText + QStringLiteral(" required"));
        error->hide();
        column->addWidget(error);
        m_errors[key] = error;
    }
    return row;
}

// The structure's own salary type replaces the one taken from the staff record. It is set first
// because every setText() below can trigger a refresh().
void SalaryStructureScreen::populate(const SalaryStructure& s) {
    m_salaryType = s.salaryType;
    m_fields["gross"]->setText(fieldText(s.grossMonthly, 2, true));
    m_fields["basic"]->setText(fieldText(s.basicPay, 2, true));
    m_fields["grade"]->setText(fieldText(s.gradePay, 2, true));
    m_fields["da"]->setText(fieldText(s.daPercent, 1, true));
    // HRA, conveyance and medical show a stored 0 as "0.0" or "0.00". Left blank, they would be
    // saved again as 40, 1600 and 1250.
    m_fields["hra"]->setText(fieldText(s.hraPercent, 1, false));
    m_fields["conveyance"]->setText(fieldText(s.conveyance, 2, false));
    m_fields["medical"]->setText(fieldText(s.medicalAllowance, 2, false));
    m_fields["special"]->setText(fieldText(s.specialAllowance, 2, true));
    m_fields["daily"]->setText(fieldText(s.dailyWageRate, 2, true));
    m_fields["hourly"]->setText(fieldText(s.hourlyRate, 2, true));
    m_fields["ot"]->setText(fieldText(s.otRatePerHour, 2, true));
    m_toggles["pf"]->setChecked(s.isPfApplicable);
    m_toggles["esi"]->setChecked(s.isEsiApplicable);
    m_toggles["pt"]->setChecked(s.isPtApplicable);
    m_toggles["tds"]->setChecked(s.isTdsApplicable);
    // An unknown code makes findData() return -1, which clears the selection; buildRecord() then
    // stores "statutory".
    m_pfType->setCurrentIndex(m_pfType->findData(s.pfContributionType));
    // No signal follows this assignment, so the day buttons are right only after the refresh()
    // that the load callback runs next.
    m_workingDays = s.workingDaysPerMonth;
}

// Amounts typed for another type stay in their hidden fields and are still written by
// buildRecord(), so switching back shows them unchanged.
void SalaryStructureScreen::setSalaryType(const QString& type) {
    m_salaryType = type;
    refresh();
}

// A type without a card gives "". In that case no card is visible and requiredKey() is empty too,
// so save() checks no field.
QString SalaryStructureScreen::shownCard() const { return m_cards.contains(m_salaryType) ? m_salaryType : QString(); }

SalaryStructureScreen::Entries SalaryStructureScreen::entries() const {
    auto t = [this](const char* key) { return m_fields.value(QString::fromLatin1(key))->text(); };
    // The values are matched to Entries by position. All of them are strings, so a changed order
    // would compile and silently mix up the amounts.
    return {m_salaryType, t("gross"),      t("basic"),   t("grade"),  t("da"),
            t("hra"),     t("conveyance"), t("medical"), t("special")};
}

// Derives the display and never writes to the amount fields or to m_salaryType and m_workingDays,
// so it cannot trigger itself through textChanged. Setting the day buttons with setChecked() does
// not emit clicked either.
void SalaryStructureScreen::refresh() {
    if (!m_built) return;
    m_type->setCurrentIndex(m_type->findData(m_salaryType));
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) it.value()->setVisible(it.key() == m_salaryType);
    // The daily and hourly types have no monthly gross to show, since monthlyGross() gives 0 for
    // them.
    m_preview->setVisible(m_salaryType != QStringLiteral("daily_wage") && m_salaryType != QStringLiteral("hourly"));
    m_previewValue->setText(staff_texts::money(monthlyGross(entries())));
    m_pfTypeRow->setVisible(m_toggles["pf"]->isChecked());
    m_days26->setChecked(m_workingDays == 26);
    m_days30->setChecked(m_workingDays == 30);
}

// A failed read counts as loading as well, because only the content state lets save() go on.
bool SalaryStructureScreen::isLoading() const { return m_body->state() != LoadingPane::State::content; }
QLineEdit* SalaryStructureScreen::field(const QString& key) const { return m_fields.value(key); }
// isHidden() reads the widget's own flag, while isVisible() would also be false whenever the
// screen itself is not on show.
QString SalaryStructureScreen::previewText() const {
    return m_preview->isHidden() ? QString() : m_previewValue->text();
}

QString SalaryStructureScreen::fieldError(const QString& key) const {
    const QLabel* l = m_errors.value(key);
    return l && !l->isHidden() ? l->text() : QString();
}

double SalaryStructureScreen::value(const QString& key, double fallback) const {
    return parsed(m_fields.value(key)->text(), fallback);
}

QString SalaryStructureScreen::requiredKey() const {
    if (m_salaryType == QStringLiteral("consolidated")) return QStringLiteral("gross");
    if (m_salaryType == QStringLiteral("monthly_fixed")) return QStringLiteral("basic");
    if (m_salaryType == QStringLiteral("daily_wage")) return QStringLiteral("daily");
    if (m_salaryType == QStringLiteral("hourly")) return QStringLiteral("hourly");
    return {};
}

// Fills the whole record from the form; the loaded structure gives nothing but its id. Values
// without a widget are set to constants on each save, and the creation stamp is renewed too.
SalaryStructure SalaryStructureScreen::buildRecord() const {
    const BooksSession session = m_context.books().session();
    // One reading serves the id and the stamps; two saves of one millisecond still differ.
    const qint64 ms = UniqueMillis::process().next(session.now());
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(ms);
    const QString vendorId = session.vendorId();
    const double gross = monthlyGross(entries());
    SalaryStructure s(now);
    // A new id joins vendor, "SS", staff id, terminal piece, millisecond and a random number with
    // dashes. bounded(100, 1000) excludes its upper end, so the last part always has three digits,
    // 100 to 999.
    s.structureId = m_loadedStructure
                        ? m_loadedStructure->structureId
                        : vendorId + QStringLiteral("-SS-") + m_staff.staffId + u'-' +
                              record_ids::terminalPiece(session.terminalKey()) + u'-' + QString::number(ms) + u'-' +
                              QString::number(QRandomGenerator::global()->bounded(100, 1000));
    s.vendorId = vendorId;
    s.staffId = m_staff.staffId;
    s.effectiveFrom = now;
    s.effectiveTo = std::nullopt;
    s.salaryType = m_salaryType;
    // A gross of 33650 gives 38024.5. For daily and hourly types both this and the gross are
    // stored as 0.
    s.totalCTC = 1.13 * gross;
    s.grossMonthly = gross;
    s.basicPay = value("basic", 0);
    s.gradePay = value("grade", 0);
    s.daPercent = value("da", 0);
    // The fallbacks 40, 1600 and 1250 repeat those in monthlyGross(). Changing them in one place
    // only would store a gross that does not match its components.
    s.hraPercent = value("hra", 40);
    s.conveyance = value("conveyance", 1600);
    s.medicalAllowance = value("medical", 1250);
    s.specialAllowance = value("special", 0);
    s.otRatePerHour = value("ot", 0);
    s.dailyWageRate = value("daily", 0);
    s.hourlyRate = value("hourly", 0);
    s.childEduAllowance = 0;
    s.lta = 0;
    s.nightShiftAllowance = 0;
    s.incentiveType = QStringLiteral("fixed");
    s.incentiveAmount = 0;
    s.commissionPercent = 0;
    s.bonusPercent = 8.33;
    s.customAllowancesJson = QStringLiteral("[]");
    s.isPfApplicable = m_toggles["pf"]->isChecked();
    s.isEsiApplicable = m_toggles["esi"]->isChecked();
    s.isPtApplicable = m_toggles["pt"]->isChecked();
    s.isTdsApplicable = m_toggles["tds"]->isChecked();
    s.pfContributionType =
        m_pfType->currentIndex() < 0 ? QStringLiteral("statutory") : m_pfType->currentData().toString();
    s.voluntaryPfAmount = 0;
    s.pieceRate = 0;
    s.workingDaysPerMonth = m_workingDays;
    s.standardHoursPerDay = 8;
    s.notes = std::nullopt;
    s.createdAt = now;
    s.lastModifiedAt = now;
    s.createdBy = session.userId();
    s.isSynced = false;
    s.isDeleted = false;
    return s;
}

// saveEnded() follows a refused field, a failed write and a successful one, but not a call ignored
// because the form is loading or already saving.
void SalaryStructureScreen::save() {
    if (isLoading() || m_saving) return;
    // All errors are cleared, not just the current one, because the type may have changed since
    // the last refusal and left a message on another card.
    for (QLabel* e : m_errors) e->hide();
    const QString key = requiredKey();
    // Only blank text is refused here; a typed 0 counts as filled in.
    if (!key.isEmpty() && m_fields[key]->text().trimmed().isEmpty()) {
        QLabel* error = m_errors[key];
        error->setText(error->property("message").toString());
        error->show();
        Q_EMIT saveEnded();
        return;
    }
    m_saving = true;
    staff_texts::showSaving(m_save, true);
    PayrollService* payroll = &m_context.staff().payroll();
    // The record is built before the write starts and copied into the task, so later typing does
    // not change what is being saved.
    const SalaryStructure record = buildRecord();
    runAsync(
        this, [payroll, record] { return payroll->saveSalaryStructure(record); },
        [this](AsyncResult<SalaryStructure> result) {
            // Cleared for both outcomes, so that a failed save can be tried again with the form as
            // it stands.
            m_saving = false;
            staff_texts::showSaving(m_save, false);
            if (!result.ok()) {
                SnackBar::showError(this, QStringLiteral("Error: ") + result.message());
                Q_EMIT saveEnded();
                return;
            }
            SnackBar::show(this, QStringLiteral("Salary structure saved"), SnackBar::Kind::success, 4000);
            Q_EMIT saveEnded();
            // Comes last because it closes the screen, after the snack bar and the signal have
            // used it.
            finish(true);
        });
}
