#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "models/user.h"

class AppContext;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// "Personal Profile" ("/profile"): every signed-in user keeps their own record — name and contact,
// employee id, PAN and Aadhaar, home address (a six-digit pincode fills district and state) and
// the bank account their salary goes to. The form edits a copy: the session's user changes only
// when the save succeeds, which also closes the screen.
class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    // A pincode's district and state, or none. Blocking; never on the GUI thread. Without one, a
    // pincode fills nothing.
    using PincodeLookup = std::function<std::optional<std::pair<QString, QString>>(const QString& pincode)>;

    ProfileScreen(AppContext& context, PincodeLookup lookup = {}, QWidget* parent = nullptr);

    // The field labelled `label` ("Full Name", "Pincode", …).
    QLineEdit* field(const QString& label) const;
    QPushButton* saveButton() const { return m_save; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* requiredMark() const { return m_required; }
    bool isSaving() const;

    void save();

private:
    struct Field {
        const char* card;
        const char* label;
        std::optional<QString> User::*member; // none: the full name
        int wideRow;
        QLineEdit* edit = nullptr;
    };
    QWidget* buildForm();
    void load();
    void onPincodeChanged();
    void showHeader(const User& user);

    AppContext& m_context;
    PincodeLookup m_lookup;
    std::vector<Field> m_fields;
    QLabel* m_name = nullptr;
    QLabel* m_role = nullptr;
    QLabel* m_required = nullptr;
    QPushButton* m_save = nullptr;
    QStackedWidget* m_stack = nullptr;
    bool m_lookingUp = false;
};
