#pragma once

#include <QDateTime>
#include <QMap>
#include <QWidget>
#include <optional>

#include "config/app_router.h"
#include "models/staff.h"

class AppContext;
class FormBlock;
struct FormEntry;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The form of one member of staff in four tabs (personal, employment, statutory, bank): a new
// member without a record, an edit of the given one otherwise. Saves one at a time through the staff
// service and closes with true. Only the full name, phone and designation are required; the form
// keeps only the last four digits of an Aadhaar number, and an emptied optional field is stored as
// none.
class AddEditStaffScreen : public QWidget, public ClosesWith<bool> {
    Q_OBJECT
public:
    // The 29 states whose professional-tax slabs the payroll knows.
    static const QStringList& states();

    AddEditStaffScreen(AppContext& context, std::optional<Staff> editing, QWidget* parent = nullptr);

    // A text field by its key: "name", "phone", "email", "designation", "department", "pan",
    // "aadhar", "pf", "esi", "bankName", "holder", "accountNo", "ifsc".
    QLineEdit* field(const QString& key) const;
    // The message under a required field ("" when none).
    QString fieldError(const QString& key) const;
    const QDateTime& joiningDate() const { return m_joining; }
    void setJoiningDate(const QDateTime& date);
    bool isSaving() const { return m_saving; }
    bool isEdit() const { return m_editing.has_value(); }

    void save();

Q_SIGNALS:
    // A save has ended, stored or not (tests wait on it).
    void saveEnded();
    // The shop's own state has been looked up (and chosen, unless a state was picked first).
    void shopStateLoaded();

private:
    QWidget* page(const QString& title, FormBlock* fields, const QString& note = {});
    FormEntry textField(const QString& key, const QString& labelText, const QString& hint = {},
                            bool required = false);
    FormEntry choiceField(const QString& key, const QString& labelText,
                              const QList<std::pair<QString, QString>>& items);
    void populate(const Staff& s);
    bool validate();
    // The end of a save: the snack of its outcome, and back with true once stored.
    void saveFinished(bool stored, const QString& error, const QString& success);
    QString text(const QString& key) const;
    std::optional<QString> optionalText(const QString& key, bool upper = false) const;
    QString chosen(const QString& key, const QString& fallback) const;

    AppContext& m_context;
    std::optional<Staff> m_editing;
    void loadShopState();

    bool m_saving = false;
    bool m_stateChosen = false;
    // Until the shop's own state is known, or when it is none of the states.
    QString m_defaultState = QStringLiteral("Maharashtra");
    QDateTime m_joining;
    QTabWidget* m_tabs = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_joiningButton = nullptr;
    QMap<QString, QLineEdit*> m_fields;
    // The message of each required field, shown under it while it is empty.
    QMap<QString, QString> m_required;
    QMap<QString, QComboBox*> m_choices;
    QMap<QString, QWidget*> m_fieldPage;
};
