#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class QBoxLayout;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;

// The texts the staff screens share: money, dates, initials and stored codes as a user reads them.
namespace staff_texts {

// A stored code as a table of a screen shows it: its text and its colour.
struct CodeLook {
    const char* code;
    const char* text;
    QColor colour;
};

// "1,25,000.00": Indian digit grouping, two decimals; "₹" in front with `rupee`.
QString money(double value, bool rupee = true);
// "05 Jun 2025".
QString date(const QDateTime& value);
// The trimmed name split at single blanks, the first letter of each of the first two parts upper-cased
// ("Ravi  Kumar" gives "R": the second part is empty); `blank` when the trimmed name is empty.
QString initials(const QString& name, const QString& blank = QStringLiteral("?"));
// "monthly_fixed" as "Monthly fixed".
QString codeText(const QString& code);
// The shortest decimal form with at least one decimal place: 40 as "40.0", 8.33 as "8.33".
QString shortDecimal(double value);
// "XXXX-XXXX-" and the last four digits of the stored number.
QString maskedAadhaar(const QString& stored);
// The last four digits among `typed`, none when it holds no digit.
std::optional<QString> aadhaarToStore(const QString& typed);

// A plain-text label with an object name tests can find.
QLabel* label(const QString& text, QWidget* parent, const char* name = nullptr);
// "Cancel" and `accept` at the foot of `dialog`'s `column`, closing it as they say; the accept button.
QPushButton* answerButtons(QDialog* dialog, QBoxLayout* column, const QString& accept);
// A button at the end of a page's bar: its text, the object name tests find it by (none when
// empty) and its tip, running `action` when clicked.
QPushButton* barButton(QWidget* screen, QBoxLayout* bar, const QString& text, const QString& name,
                       const std::function<void()>& action, const QString& tip = {});
// A save under way on its button ("⟳", not to be clicked again) or over ("Save").
void showSaving(QPushButton* save, bool saving);

// The two export buttons of a screen's header, enabled together while there is something to export.
struct ExportButtons {
    QPushButton* excel = nullptr;
    QPushButton* pdf = nullptr;
    void setEnabled(bool enabled) const;
};
// "⊞" (Export Excel, named "exportExcel"), "⎙" (Export PDF, "exportPdf") and "⟳" (Refresh) at the end
// of `bar`, each running its action.
ExportButtons headerTools(QWidget* parent, QBoxLayout* bar, const std::function<void()>& excel,
                          const std::function<void()>& pdf, const std::function<void()>& refresh);

// A small rounded badge in `colour`.
QLabel* badge(const QString& text, const QColor& colour, QWidget* parent, const char* name = nullptr);

} // namespace staff_texts
