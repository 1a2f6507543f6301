#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "models/user.h"

class AppContext;
class BusyButton;
class BusySpinner;
class FlowLayout;
class PincodeLookup;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// The full-page form on which the shop administrator provisions a login user or changes one: the
// ACCESS CONTROL section (name, password, role, permission keys) and the PERSONAL PROFILE section
// (contact, statutory numbers, address, salary account). It is pushed by the users screen without a
// route of its own and edits a copy: the user is changed only by a save that succeeds, after which
// `onSaved` runs and the form closes. Ctrl+S saves, Ctrl+1 and Ctrl+2 switch the section, and
// Escape (the window's) closes it without saving.
class UserFormScreen : public QWidget {
    Q_OBJECT
public:
    enum Section { accessControl = 0, personalProfile = 1 };
    static constexpr int kSidebarWidth = 300;

    // `user` is the user to edit, none for a new one. `pincodes` fills district and state (none: a
    // pincode fills nothing).
    UserFormScreen(AppContext& context, std::optional<User> user, const PincodeLookup* pincodes,
                   std::function<void()> onSaved, QWidget* parent = nullptr);
    ~UserFormScreen() override;

    bool isEditing() const { return m_user.has_value(); }
    // The edited user's stored role is the administrator's.
    bool editsAdministrator() const;
    // The text field labelled `label` ("Full Legal Name", "Pincode", …); none when the form has none.
    QLineEdit* field(const QString& label) const;
    const QString& role() const { return m_role; }
    const QStringList& permissions() const { return m_permissions; }
    bool isSaving() const { return m_isSaving; }
    bool isPincodeLoading() const { return m_pincodeLoading; }
    // The shop's administrator and manager slots have been read.
    bool slotsChecked() const { return m_slotsChecked; }
    int section() const;
    void showSection(int section);

    // The card of a role the form offers, or none.
    QPushButton* roleCard(const QString& roleId) const;

    void save();
    // Closes the form without saving.
    void discard();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct TextField {
        QString label;
        std::optional<QString> User::*member; // none: the full name or the password
        QLineEdit* edit = nullptr;
        QLabel* required = nullptr;
    };
    struct ModuleCard {
        QString name;
        QStringList keys;
        QString viewKey;
        QLabel* counter = nullptr;
        std::vector<QPushButton*> chips;
    };
    struct CheckRow {
        QString label;
        bool required;
        QWidget* row = nullptr;
        QLabel* mark = nullptr;
        QLabel* text = nullptr;
        QLabel* tag = nullptr;
    };

    // user_form_screen.cpp: state, fields, the slots, the pincode and saving.
    QLineEdit* makeField(const QString& label, std::optional<QString> User::*member, const QString& glyph,
                         bool isPassword, bool required, QWidget** cell);
    void checkSlots();
    void onPincodeChanged();
    void lookUpPincode(const QString& pincode);
    bool validate();
    void saveNew();
    void saveEdited();
    void saveFailed(const QString& message);
    void closeForm();
    QString text(const QString& label) const;

    // user_form_access.cpp: the two sections' pages.
    QWidget* buildAccessControlSection();
    QWidget* buildPersonalProfileSection();
    QWidget* buildRoleSelector();
    QWidget* buildPermissionGrid();
    QWidget* buildModuleCard(ModuleCard& module);
    QWidget* fieldRow(const std::vector<QWidget*>& cells);
    void refreshRoles();
    void refreshPermissions();
    void tapChip(const QString& key);

    // user_form_frame.cpp: the header, side bar, strip, action bar, shortcuts and widths.
    QWidget* buildHeader();
    QWidget* buildSectionStrip();
    QWidget* buildSidebar();
    QWidget* buildActionBar();
    void installShortcuts();
    void applyWidth();
    void refresh();
    void refreshSidebar();

    AppContext& m_context;
    const std::optional<User> m_user;
    const PincodeLookup* m_pincodes;
    std::function<void()> m_onSaved;

    QString m_role;
    QStringList m_permissions;
    bool m_showPassword = false;
    bool m_adminExists = false;
    bool m_managerExists = false;
    bool m_slotsChecked = false;
    bool m_pincodeLoading = false;
    bool m_isSaving = false;

    std::vector<TextField> m_fields;
    std::vector<ModuleCard> m_modules;
    std::vector<CheckRow> m_checks;
    QMap<QString, QPushButton*> m_roleCards;
    std::vector<QBoxLayout*> m_rows;
    FlowLayout* m_roleFlow = nullptr;

    QStackedWidget* m_sections = nullptr;
    QPushButton* m_tabs[2] = {nullptr, nullptr};
    QWidget* m_grid = nullptr;
    QWidget* m_defaultsRow = nullptr;
    QPushButton* m_applyDefaults = nullptr;
    QPushButton* m_clearAll = nullptr;
    QPushButton* m_passwordEye = nullptr;
    BusySpinner* m_pincodeSpinner = nullptr;

    QWidget* m_sidebar = nullptr;
    QWidget* m_keyChips = nullptr;
    QLabel* m_avatar = nullptr;
    QLabel* m_previewName = nullptr;
    QLabel* m_rolePill = nullptr;
    QLabel* m_summary = nullptr;
    BusyButton* m_saveButton = nullptr;
    QPushButton* m_discard = nullptr;
};
