// The form's behaviour: what it shows for its state, the checks, the save, the delete and the date.

#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QToolButton>
#include <cmath>

#include "config/app_router.h"
#include "models/expense_categories.h"
#include "screens/expenses/add_edit_expense_screen.h"
#include "screens/expenses/expense_glyphs.h"
#include "services/expenses/expenses_service.h"
#include "utils/clock.h"
#include "utils/number_forms.h"
#include "widgets/app_theme.h"
#include "widgets/busy_button.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/day_picker.h"
#include "widgets/glyph_icon.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

// Handed to the day picker by openDatePicker(). Nothing else here compares a date with it, so an
// opened expense dated earlier keeps its date until another day is picked.
const QDate kFirstDay(2020, 1, 1);

// Text of nothing but spaces counts as no text: "  Ravi " gives "Ravi" and "   " gives none.
// save() relies on this to store blank optional fields as none.
std::optional<QString> trimmedOrNone(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

// The amount as typed, when the text is a number at all.
std::optional<double> readAmount(const QString& text) {
    // The C locale reads a dot as the decimal point whatever the system language, which matches
    // the text populate() writes into the field.
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    // A conversion can succeed and still give inf or nan, which must not count as an amount.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The locale is fixed, so day and month names stay English on every system: 5 March 2024 becomes
// "Tuesday, 05 March 2024".
QString longDate(const QDateTime& at) {
    return QLocale(QLocale::English, QLocale::India).toString(at.date(), QStringLiteral("dddd, dd MMMM yyyy"));
}

QString shortDate(const QDateTime& at) {
    return QLocale(QLocale::English, QLocale::India).toString(at.date(), QStringLiteral("dd MMM yyyy"));
}

// The tile's own colour goes to the theme in both states; selection changes the role and draws the
// glyph in the surface tone instead.
void styleTile(QToolButton* tile, const QString& glyph, const QColor& own, bool selected) {
    tile->setIcon(glyphIcon(glyph, selected ? tone::surface : own, 22));
    theme::setRole(tile, selected ? Role::washTileSelected : Role::washTile, own);
}

} // namespace

// ---- the state on screen ----

void AddEditExpenseScreen::populate(const Expense& e) {
    // The constructor calls this before it connects the fields' textChanged signals, so filling
    // them triggers no refresh; the refresh at the constructor's end shows the result. Missing
    // optional values become empty text, which save() turns back into none.
    m_expenseDate = e.expenseDate;
    m_category = e.expenseCategory;
    m_customName->setText(e.customCategory.value_or(QString()));
    // Plain digits with two decimals and no grouping, so 1250.5 becomes "1250.50". save() reads
    // the amount back from this text.
    m_amount->setText(QString::number(e.amount, 'f', 2));
    m_description->setPlainText(e.description.value_or(QString()));
    m_paymentMode = e.paymentMode;
    m_payee->setText(e.vendorName.value_or(QString()));
    m_reference->setText(e.referenceNo.value_or(QString()));
}

// For display only: empty, unreadable, zero and negative input all give 0. validate() and save()
// use readAmount() instead, because they must tell these cases apart.
double AddEditExpenseScreen::parsedAmount() const {
    const auto value = readAmount(m_amount->text());
    return value && *value > 0 ? *value : 0;
}

QString AddEditExpenseScreen::formattedAmount() const {
    const double amount = parsedAmount();
    // The exact comparison works because parsedAmount() returns a plain 0 for everything that is
    // not positive.
    return amount == 0 ? QStringLiteral("₹ 0.00") : NumberForms::indianMoney(amount);
}

void AddEditExpenseScreen::setCategory(const QString& category) {
    // A custom name already typed is left in its field, so it is there again if the user returns
    // to the custom category. save() drops it for other categories.
    m_category = category;
    refresh();
}

void AddEditExpenseScreen::setPaymentMode(const QString& mode) {
    m_paymentMode = mode;
    refresh();
}

// Redraws the form from the members and the field texts, and must run after any of them changes.
// It must not set text in the fields whose textChanged signal is connected to it, or it would call
// itself again.
void AddEditExpenseScreen::refresh() {
    // Everything the form shows takes the tone of the chosen category.
    const QColor colour = expense_glyphs::categoryColour(m_category);
    refreshHeader(colour);
    refreshTiles(colour);
    refreshPreview(colour);
    // card() added each frame with its heading to this list, so a new card built there is toned
    // without a change here.
    for (const auto& [frame, heading] : m_cards) {
        theme::setRole(frame, Role::toneCard, colour);
        theme::setRole(heading, Role::strong, colour);
    }
    theme::setRole(m_amount, Role::amountField, colour);
    theme::setRole(m_amountPrefix, Role::headline, colour);
    m_dateButton->setText(QStringLiteral("▦   ") + longDate(m_expenseDate) + QStringLiteral("   ▾"));
    theme::setRole(m_dateButton, Role::textButton, colour);
    for (QWidget* w : {static_cast<QWidget*>(m_customName), static_cast<QWidget*>(m_payee),
                       static_cast<QWidget*>(m_reference), static_cast<QWidget*>(m_description)})
        theme::setRole(w, Role::toneField, colour);
    theme::setRole(m_save, Role::primaryAction, colour);
    // The box holds the label, the field and the error line, so all three disappear together for
    // other categories.
    m_customBox->setVisible(m_category == ExpenseCategories::kCustomCategory);
}

void AddEditExpenseScreen::refreshHeader(const QColor& colour) {
    theme::setRole(m_header, Role::toneBar, colour);
    m_headerIcon->setPixmap(glyphIcon(expense_glyphs::categoryGlyph(m_category), tone::surface, 24).pixmap(24, 24));
    m_summary->setText(formattedAmount() + QStringLiteral("  ·  ") + m_category);
}

void AddEditExpenseScreen::refreshTiles(const QColor& colour) {
    // Category tiles each keep their own colour, while the payment tiles below take that of the
    // chosen category. A stored category or mode that matches no tile leaves that group with none
    // selected.
    for (const auto& [name, tile] : m_categoryTiles)
        styleTile(tile, expense_glyphs::categoryGlyph(name), expense_glyphs::categoryColour(name), name == m_category);
    for (const auto& [key, tile] : m_modeTiles) styleTile(tile, expense_glyphs::modeGlyph(key), colour, key == m_paymentMode);
}

void AddEditExpenseScreen::refreshPreview(const QColor& colour) {
    m_previewIcon->setPixmap(glyphIcon(expense_glyphs::categoryGlyph(m_category), colour, 22).pixmap(22, 22));
    theme::setRole(m_previewIcon, Role::iconSquare, colour);
    QString title = m_category;
    // The typed name follows the category after a dash; with an empty field the category stands
    // alone.
    if (m_category == ExpenseCategories::kCustomCategory && !m_customName->text().isEmpty())
        title += QStringLiteral(" — ") + m_customName->text();
    m_previewTitle->setText(title);
    m_previewDate->setText(shortDate(m_expenseDate));
    const double amount = parsedAmount();
    // With no usable amount the preview shows a dash, where the header's summary shows "₹ 0.00".
    m_previewAmount->setText(amount > 0 ? NumberForms::indianMoney(amount) : QStringLiteral("₹ —"));
    theme::setRole(m_previewAmount, Role::amount, colour);
    const QString payee = m_payee->text();
    const QString notes = m_description->toPlainText();
    // The upper dividing line is shown when there is a payee or a note under it; each of the two
    // labels then hides if its own text is empty.
    const bool details = !payee.isEmpty() || !notes.isEmpty();
    m_previewDetailsRule->setVisible(details);
    m_previewPayee->setVisible(details && !payee.isEmpty());
    m_previewPayee->setText(QStringLiteral("⌂  ") + payee);
    m_previewDescription->setVisible(details && !notes.isEmpty());
    m_previewDescription->setText(QStringLiteral("✎  ") + notes);
    m_previewMode->setText(expense_glyphs::modeGlyph(m_paymentMode) + QStringLiteral("  ") +
                           ExpenseCategories::modeLabel(m_paymentMode));
}

// ---- checks and saving ----

bool AddEditExpenseScreen::validate() {
    // Both checks run before anything is returned, so two problems show up together. Each call
    // also clears the message of a field that has since been corrected.
    std::optional<QString> amountProblem;
    // Empty text gets the "required" message. "0.00" is readable but not above zero, so it gets
    // the "invalid" one, as does text that is no number.
    if (m_amount->text().isEmpty()) {
        amountProblem = kAmountRequired;
    } else if (const auto value = readAmount(m_amount->text()); !value || *value <= 0) {
        amountProblem = kInvalidAmount;
    }
    std::optional<QString> customProblem;
    // Trimmed as in trimmedOrNone(), so a custom category that passes here has a name left to
    // store.
    if (m_category == ExpenseCategories::kCustomCategory && m_customName->text().trimmed().isEmpty())
        customProblem = kCustomRequired;
    m_amountError->setText(amountProblem.value_or(QString()));
    m_amountError->setVisible(amountProblem.has_value());
    m_customError->setText(customProblem.value_or(QString()));
    m_customError->setVisible(customProblem.has_value());
    return !amountProblem && !customProblem;
}

// The flag makes save() and confirmDelete() return at once while a save runs. The Delete button
// exists only in edit mode, hence the null check.
void AddEditExpenseScreen::setSaving(bool saving) {
    m_saving = saving;
    m_save->setBusy(saving);
    m_cancel->setEnabled(!saving);
    if (m_delete) m_delete->setEnabled(!saving);
}

void AddEditExpenseScreen::save() {
    if (m_saving) return;
    if (!validate()) return;
    setSaving(true);

    ExpensesService::NewExpense v;
    v.expenseDate = m_expenseDate;
    v.expenseCategory = m_category;
    // A name left in the hidden custom field must not be stored with an ordinary category.
    v.customCategory =
        m_category == ExpenseCategories::kCustomCategory ? trimmedOrNone(m_customName->text()) : std::nullopt;
    // Dereferencing is sound here because validate() has just found this same text readable and
    // above zero.
    v.amount = *readAmount(m_amount->text());
    v.description = trimmedOrNone(m_description->toPlainText());
    v.paymentMode = m_paymentMode;
    v.vendorName = trimmedOrNone(m_payee->text());
    v.referenceNo = trimmedOrNone(m_reference->text());

    // The work below captures this pointer and copies of the values instead of the screen, so it
    // reads no widgets or members while it runs.
    ExpensesService* expenses = &m_services.expenses;
    // Filled only when an expense was opened for editing; the work uses its presence to choose
    // between update and create.
    std::optional<Expense> edited;
    if (m_editing) {
        // Field by field, so that a cleared field is stored as none; the rest stays as opened.
        Expense e = *m_editing;
        e.expenseDate = v.expenseDate;
        e.expenseCategory = v.expenseCategory;
        e.customCategory = v.customCategory;
        e.amount = v.amount;
        e.description = v.description;
        e.paymentMode = v.paymentMode;
        e.vendorName = v.vendorName;
        e.referenceNo = v.referenceNo;
        edited = std::move(e);
    }
    runAsync(
        this,
        [expenses, v, edited] {
            if (edited)
                expenses->updateExpense(*edited);
            else
                expenses->createExpense(v);
        },
        [this](AsyncResult<void> result) {
            // Comes before the result is looked at, so that after a failure the buttons work again
            // and the typed values can be saved once more.
            setSaving(false);
            if (!result.ok()) {
                SnackBar::showError(this, QStringLiteral("Error: ") + result.message());
                return;
            }
            leave(true);
        });
}

void AddEditExpenseScreen::confirmDelete() {
    // A new expense has nothing to delete, and finishDelete() reads m_editing without checking it
    // again.
    if (!m_editing || m_saving) return;
    ConfirmationDialog::Options options;
    options.title = QStringLiteral("Delete Expense?");
    options.message = QStringLiteral("This expense record will be permanently removed.");
    options.confirmLabel = QStringLiteral("Delete");
    options.cancelLabel = QStringLiteral("Cancel");
    options.variant = ConfirmDialogVariant::danger;
    if (!ConfirmationDialog::show(this, options)) return;
    finishDelete();
}

void AddEditExpenseScreen::finishDelete() {
    ExpensesService* expenses = &m_services.expenses;
    // The id is copied out so that the work does not reach into the screen for it.
    const QString expenseId = m_editing->expenseId;
    runAsync(
        this, [expenses, expenseId] { expenses->softDeleteExpense(expenseId); },
        [this](AsyncResult<void> result) {
            if (!result.ok()) {
                SnackBar::showError(this, QStringLiteral("Error: ") + result.message());
                return;
            }
            leave(true);
        });
}

// A value closes the screen with that result for whoever opened it. None, sent by the back and
// Cancel buttons, asks the router to pop instead, and does nothing if no router is found.
void AddEditExpenseScreen::leave(std::optional<bool> result) {
    if (result) {
        finish(*result);
    } else if (AppRouter* router = AppRouter::of(this)) {
        router->maybePop();
    }
}

// ---- the date ----

void AddEditExpenseScreen::openDatePicker() {
    // The picker gets today from the device clock, the same source as a new form's date, and the
    // date now on the form.
    DayPick pick{{}, kFirstDay, m_services.deviceClock.now().date(), m_expenseDate.date(), true};
    pick.buttonTone = expense_glyphs::categoryColour(m_category);
    pickDay(this, pick, [this](const QDate& day) { pickDate(day); });
}

void AddEditExpenseScreen::pickDate(const QDate& day) {
    // An invalid day leaves the form's date as it was.
    if (!day.isValid()) return;
    // A picked day is stored as its midnight. Until one is picked, a new expense carries the time
    // at which the form was opened.
    m_expenseDate = QDateTime(day, QTime(0, 0));
    refresh();
}
