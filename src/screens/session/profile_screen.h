#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "models/user.h"
#include "screens/session/card_form.h"

class AppContext;
class QLabel;
class QLineEdit;

// "Personal Profile" ("/profile"): every signed-in user keeps their own record — name and contact,
// employee id, PAN and Aadhaar, home address (a six-digit pincode fills district and state) and
// the bank account their salary goes to. The form edits a copy: the session's user changes only
// when the save succeeds, which also closes the screen.
class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    using PincodeLookup = CardForm::PincodeLookup;

    ProfileScreen(AppContext& context, PincodeLookup lookup = {}, QWidget* parent = nullptr);

    // The field labelled `label` ("Full Name", "Pincode", …).
    QLineEdit* field(const QString& label) const { return m_form->field(label); }
    QLabel* requiredMark() const { return m_form->requiredMark(QStringLiteral("Full Name")); }
    bool isSaving() const { return m_form->isBusy(); }

    void save();

private:
    void load();
    void showHeader(const User& user);

    AppContext& m_context;
    CardForm* m_form = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_role = nullptr;
};
