/*
 * Collects the data of a new shop, registers it with the cloud and signs the new administrator in.
 * The inputs are built once, and arrange() moves them between a one-column and a two-column form
 * as the window's width changes, so typed text survives. Submitting runs validate(),
 * registerRemote(), the success dialog and, if that is accepted, saveAuthData(), after which the
 * router goes to the start page. A complete pincode starts a separate lookup that fills district
 * and state. The flags m_registering and m_lookingUp keep each kind of request from overlapping
 * itself.
 */
#include "screens/session/register_screen.h"

#include <QAction>
#include <QFrame>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/session_services.h"
#include "providers/shell_services.h"
#include "services/session/account_service.h"
#include "services/session/auth_service.h"
#include "services/shell/pincode_service.h"
#include "services/shell/terminology_service.h"
#include "widgets/app_theme.h"
#include "widgets/busy_button.h"
#include "widgets/form_block.h"
#include "widgets/glyph_icon.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_roles.h"

namespace form = sign_in_form;

namespace {

using Field = RegisterScreen::Field;

// The fixed texts of one input. buildBlocks(), arrange() and validate() loop over these, so an
// input needs a row here as well as a place in both layouts of arrange().
struct FieldShape {
    Field field;
    const char* label;       // in two columns
    const char* narrowLabel; // in one column, when it differs
    // Also the key under which the input's label and error are found in its FormBlock.
    const char* objectName;
    const char* glyph;
};

// The rows must stand in the order of the Field enum, because isRequired() uses the enum value as
// the row number. A row out of place would give a field another one's required mark.
const FieldShape kFieldShapes[RegisterScreen::kFieldCount] = {
    {Field::shopName, "Shop Name*", "Business Name*", "shopNameField", "⌂"},
    {Field::email, "Email Address*", nullptr, "emailField", "✉"},
    {Field::mobile, "Mobile Number*", nullptr, "mobileField", "☎"},
    {Field::password, "Password*", nullptr, "passwordField", "⚷"},
    {Field::gstin, "GSTIN", nullptr, "gstinField", "№"},
    {Field::tradeLicense, "Trade License", nullptr, "tradeLicenseField", "▤"},
    {Field::location, "Location/Area*", nullptr, "locationField", "⌖"},
    {Field::landmark, "Landmark (Optional)", nullptr, "landmarkField", "⚑"},
    {Field::pincode, "Pincode*", nullptr, "pincodeField", "⌗"},
    {Field::district, "District*", nullptr, "districtField", "◫"},
    {Field::state, "State*", nullptr, "stateField", "◩"},
};

// The asterisk in the label is the rule itself, not just decoration: "Pincode*" must be filled,
// "GSTIN" may stay empty. Only the two-column label is read, so a narrow label has to carry the
// same mark.
bool isRequired(Field f) { return QString::fromUtf8(kFieldShapes[int(f)].label).endsWith(QLatin1Char('*')); }

// The trimmed text, or none when nothing is left of it.
std::optional<QString> optionalTrimmed(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

} // namespace

RegisterScreen::RegisterScreen(AppContext& context, RegistrationExtra extra, QWidget* parent)
    : GradientCardScreen(kTwoColumnsFrom, 1000, 0.95, parent), m_accounts(&context.session().accounts()),
      m_auth(&context.auth()), m_terms(&context.terminology()), m_pincodes(&context.shell().pincode()),
      m_extra(std::move(extra)) {
    setObjectName(QStringLiteral("RegisterScreen"));
    QVBoxLayout* column = cardLayout();
    QWidget* host = card();

    auto* icon = form::text(QStringLiteral("🏪"), Role::symbol, host);
    theme::setRole(icon, Role::symbol, tone::primary);
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addWidget(form::title(QStringLiteral("Business Registration"), host));
    m_headerLine = form::muted(QString(), host);
    m_headerLine->setObjectName(QStringLiteral("registerHeaderLine"));
    column->addWidget(m_headerLine);
    column->addSpacing(12);

    // Has to come before arrange(), which uses the box of each field. The submit area must exist
    // by then too, since arrange() puts it back below the form.
    buildBlocks();

    m_submitArea = new QWidget(host);
    auto* submit = new QVBoxLayout(m_submitArea);
    submit->setContentsMargins(0, 12, 0, 0);
    m_register = new BusyButton(QStringLiteral("Register My Business"), m_submitArea);
    m_register->setObjectName(QStringLiteral("registerButton"));
    form::makeMainButton(m_register);
    connect(m_register, &QPushButton::clicked, this, &RegisterScreen::handleRegister);
    submit->addWidget(m_register);
    auto* loginRow = new QHBoxLayout;
    loginRow->addStretch();
    loginRow->addWidget(form::text(QStringLiteral("Already have an account? "),
                                   Role::muted, m_submitArea));
    QPushButton* login = form::linkButton(QStringLiteral("Login here"), m_submitArea);
    login->setObjectName(QStringLiteral("loginHere"));
    connect(login, &QPushButton::clicked, this, [this] {
        // Goes back if there is a page to go back to; otherwise, as when this screen was opened
        // directly, it navigates to the login page.
        if (AppRouter* r = router(); r && !r->maybePop()) r->go(QStringLiteral("/login"));
    });
    loginRow->addWidget(login);
    loginRow->addStretch();
    submit->addLayout(loginRow);

    // Gives the screen a complete form from the start; windowWidthChanged() switches to two
    // columns when the width calls for it.
    arrange(false);

    field(Field::email)->setText(m_extra.email);
    // Typing the sixth digit fires both signals, and m_lookingUp drops the second. The cursor
    // signal also lets a lookup that failed be tried again by moving the cursor, without changing
    // the text.
    connect(field(Field::pincode), &QLineEdit::textChanged, this, &RegisterScreen::onPincodeChanged);
    connect(field(Field::pincode), &QLineEdit::cursorPositionChanged, this, &RegisterScreen::onPincodeChanged);

    refreshHeader();
    // With nobody signed in this settles on the universal wording.
    form::updateDomain(this, m_terms, [this] { refreshHeader(); });
}

void RegisterScreen::buildBlocks() {
    for (const FieldShape& shape : kFieldShapes) {
        // Stored by enum value, so m_fields can be indexed with a Field anywhere, whatever the
        // order of this loop.
        Block& block = m_fields[size_t(shape.field)];
        const QString key = QString::fromLatin1(shape.objectName);
        // Each input gets a FormBlock of its own, so that arrange() can place it freely and
        // validate() can ask for its errors alone. The card is only the first parent: the layouts
        // in arrange() take the blocks over.
        block.box = form::fieldBlock(QString(), card());
        block.box->setContentsMargins(0, 0, 0, 4);
        block.edit = form::field(key, QString::fromUtf8(shape.glyph), block.box);
        block.box->add({key, QString::fromUtf8(shape.label), block.edit});
    }
    QLineEdit* email = field(Field::email);
    // The address comes from m_extra and is sent together with the registration token from there,
    // so it may be seen but not changed here.
    email->setReadOnly(true);
    QAction* verified = email->addAction(glyphIcon(QStringLiteral("✔"), AppTheme::tertiary), QLineEdit::TrailingPosition);
    verified->setObjectName(QStringLiteral("verifiedMark"));
    verified->setToolTip(QStringLiteral("Email verified"));
    form::addPasswordToggle(field(Field::password));
    field(Field::mobile)->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    field(Field::pincode)->setInputMethodHints(Qt::ImhDigitsOnly);
}

QWidget* RegisterScreen::section(const QString& title, QWidget* parent) const {
    auto* label = form::text(title, Role::sectionTitle, parent);
    theme::setRole(label, Role::sectionTitle, tone::primary);
    label->setContentsMargins(0, 6, 0, 0);
    return label;
}

// Puts pincode and district side by side with equal widths. The row's layout makes the row the
// parent of both boxes at once, which takes them out of the form they stood in before.
QWidget* RegisterScreen::pincodeRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_fields[size_t(Field::pincode)].box, 1);
    layout->addWidget(m_fields[size_t(Field::district)].box, 1);
    return row;
}

void RegisterScreen::windowWidthChanged(int width) {
    // Only crossing the limit rebuilds the form: going from 899 to 900 pixels arranges two
    // columns, while going from 900 to 1200 changes nothing.
    const bool twoColumns = width >= kTwoColumnsFrom;
    if (!m_arranged || twoColumns != m_twoColumns) arrange(twoColumns);
}

void RegisterScreen::arrange(bool twoColumns) {
    m_arranged = true;
    m_twoColumns = twoColumns;
    // Only the shop's name has a narrow label: it reads "Business Name*" in one column and "Shop
    // Name*" in two. The other rows keep their single label in both forms.
    for (const FieldShape& shape : kFieldShapes)
        m_fields[size_t(shape.field)].box->label(QString::fromLatin1(shape.objectName))
            ->setText(QString::fromUtf8(!twoColumns && shape.narrowLabel ? shape.narrowLabel : shape.label));

    // The blocks move into a new form; the old one goes with its section titles only.
    QWidget* old = m_form;
    m_form = new QWidget(card());
    m_form->setObjectName(QStringLiteral("registerForm"));
    // Adding a box to a layout that already belongs to a widget also moves the box to that widget.
    // This is how the same inputs, with their text and errors, pass from the old form to the new
    // one.
    auto add = [this](QVBoxLayout* to, Field f) { to->addWidget(m_fields[size_t(f)].box); };
    if (twoColumns) {
        auto* columns = new QHBoxLayout(m_form);
        columns->setContentsMargins(0, 0, 0, 0);
        columns->setSpacing(28);
        auto* left = new QVBoxLayout;
        left->addWidget(section(QStringLiteral("Basic Information"), m_form));
        for (Field f : {Field::shopName, Field::email, Field::mobile, Field::password}) add(left, f);
        left->addWidget(section(QStringLiteral("Additional Details"), m_form));
        for (Field f : {Field::gstin, Field::tradeLicense}) add(left, f);
        left->addStretch();
        auto* right = new QVBoxLayout;
        right->addWidget(section(QStringLiteral("Shop Address"), m_form));
        for (Field f : {Field::location, Field::landmark}) add(right, f);
        right->addWidget(pincodeRow(m_form));
        add(right, Field::state);
        right->addStretch();
        // The two column layouts have no widget of their own, so the boxes added to them directly
        // become children of the new form only here. This must happen before the old form is
        // deleted below.
        columns->addLayout(left, 1);
        columns->addLayout(right, 1);
    } else {
        auto* single = new QVBoxLayout(m_form);
        single->setContentsMargins(0, 0, 0, 0);
        single->addWidget(section(QStringLiteral("Basic Information"), m_form));
        for (Field f : {Field::shopName, Field::email, Field::mobile, Field::password}) add(single, f);
        single->addWidget(section(QStringLiteral("Shop Address"), m_form));
        for (Field f : {Field::location, Field::landmark}) add(single, f);
        single->addWidget(pincodeRow(m_form));
        add(single, Field::state);
        single->addWidget(section(QStringLiteral("Additional Details (Optional)"), m_form));
        for (Field f : {Field::gstin, Field::tradeLicense}) add(single, f);
    }
    QVBoxLayout* column = cardLayout();
    // Taken out and added again after the new form; otherwise the form would be appended below the
    // register button.
    column->removeWidget(m_submitArea);
    if (old) {
        column->removeWidget(old);
        // Deletes everything still inside the old form. Both branches above must therefore place
        // all eleven fields: one left out would be destroyed here, and m_fields would keep
        // pointers to it.
        delete old;
    }
    column->addWidget(m_form);
    // At once, not when the layout gets round to it: the inputs moved in while the screen is shown.
    m_form->show();
    column->addWidget(m_submitArea, 0, twoColumns ? Qt::AlignHCenter : Qt::Alignment());
    if (twoColumns) {
        m_submitArea->setFixedWidth(400);
    } else {
        // setFixedWidth() sets both the minimum and the maximum, so both have to be released for
        // the area to fill the single column again.
        m_submitArea->setMinimumWidth(0);
        m_submitArea->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void RegisterScreen::refreshHeader() {
    m_headerLine->setText(m_terms->getString(TermKey::setupPharmacy) +
                          QStringLiteral(" in minutes and start managing efficiently."));
}

QString RegisterScreen::text(Field f) const { return m_fields[size_t(f)].edit->text(); }

// Checks in a fixed order: the password by its own rules, then a missing required value, then the
// pattern of the field if it has one. The first problem found is the one reported.
QString RegisterScreen::fieldProblem(Field f, const QString& value) {
    if (f == Field::password) {
        // Counted as typed: blanks are characters of the password.
        if (value.isEmpty()) return QStringLiteral("Please enter password");
        // Six blanks pass and five letters do not; the length is the only demand on the
        // characters.
        if (value.size() < 6) return QStringLiteral("At least 6 characters required");
        return QString();
    }
    if (isRequired(f) && value.trimmed().isEmpty()) return QStringLiteral("This field is required");
    // An optional field left empty passes before its pattern is tried. Blanks alone are not empty:
    // "  " passes as a landmark, which has no pattern, but fails as a GSTIN.
    if (value.isEmpty()) return QString();
    // The patterns see the text as typed: a blank before a number is refused, though it would be
    // trimmed when sent.
    struct Rule {
        Field field;
        QRegularExpression pattern;
        QString message;
    };
    // Built once, on the first call that gets this far. The mobile rule takes "9876543210" but not
    // "5876543210", as the first digit must be 6 to 9. The GSTIN rule adds up to 2+5+4+1+1+1+1 =
    // 15 characters and accepts capitals only.
    static const Rule rules[] = {
        {Field::email, QRegularExpression(QStringLiteral("^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$")),
         QStringLiteral("Enter a valid email address")},
        {Field::mobile, QRegularExpression(QStringLiteral("^[6-9][0-9]{9}$")),
         QStringLiteral("Enter a valid 10-digit mobile number")},
        {Field::gstin, QRegularExpression(QStringLiteral("^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z]{1}[1-9A-Z]{1}Z[0-9A-Z]{1}$")),
         QStringLiteral("Enter a valid 15-character GSTIN")},
        {Field::pincode, QRegularExpression(QStringLiteral("^[0-9]{6}$")),
         QStringLiteral("Enter a valid 6-digit pincode")},
    };
    // Fields without a rule, such as the district or the trade license, only had to pass the
    // required test.
    for (const Rule& rule : rules)
        if (rule.field == f && !rule.pattern.match(value).hasMatch()) return rule.message;
    return QString();
}

bool RegisterScreen::validate() {
    bool ok = true;
    for (const FieldShape& shape : kFieldShapes) {
        const Block& block = m_fields[size_t(shape.field)];
        // Set for each field, also with an empty message, so that a corrected field loses its old
        // error.
        block.box->setError(QString::fromLatin1(shape.objectName), fieldProblem(shape.field, block.edit->text()));
        // The loop does not stop at the first problem, so one submit marks all the faulty fields.
        ok = !block.box->hasErrors() && ok;
    }
    return ok;
}

void RegisterScreen::onPincodeChanged() {
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    const QString pincode = text(Field::pincode).trimmed();
    // Anything short of six digits is ignored, so "60000" asks nothing and "600001" starts a
    // lookup. While one lookup runs, further signals are dropped.
    if (m_lookingUp || !sixDigits.match(pincode).hasMatch()) return;
    m_lookingUp = true;
    PincodeLookup* pincodes = m_pincodes;
    runAsync(
        this, [pincodes, pincode] { return pincodes->lookup(pincode); },
        [this](AsyncResult<std::optional<PincodeData>> result) {
            // Cleared before the result is judged; otherwise one failed lookup would block all
            // later ones.
            m_lookingUp = false;
            // A failed or unknown lookup is silent: the district and state stay as typed.
            if (!result.ok() || !*result.value) return;
            // Replaces whatever stands in both fields. Neither field is connected to this slot, so
            // filling them starts no new lookup.
            field(Field::district)->setText((*result.value)->district);
            field(Field::state)->setText((*result.value)->state);
        });
}

void RegisterScreen::handleRegister() {
    // The flag is tested first, so a second click during a request neither sends again nor touches
    // the error marks.
    if (m_registering || !validate()) return;
    m_registering = true;
    m_register->setBusy(true);
    RegistrationInput input;
    input.businessName = text(Field::shopName).trimmed();
    input.email = text(Field::email).trimmed();
    // Not trimmed, unlike the other texts: fieldProblem() counted the blanks as part of the
    // password, so they must be sent as well.
    input.password = text(Field::password);
    input.phone = text(Field::mobile).trimmed();
    // An optional field holding nothing or only blanks is sent as none, not as an empty string.
    input.gstNumber = optionalTrimmed(text(Field::gstin));
    input.location = text(Field::location).trimmed();
    input.landmark = optionalTrimmed(text(Field::landmark));
    input.pincode = text(Field::pincode).trimmed();
    input.district = text(Field::district).trimmed();
    input.state = text(Field::state).trimmed();
    input.tradeLicense = optionalTrimmed(text(Field::tradeLicense));
    input.registrationToken = m_extra.token;
    AccountService* accounts = m_accounts;
    runAsync(
        this, [accounts, input] { return accounts->registerRemote(input); },
        [this](AsyncResult<LoginResult> outcome) {
            // Once the screen is no longer shown the outcome is dropped, before any widget is
            // touched.
            if (!stillShown()) return;
            m_registering = false;
            m_register->setBusy(false);
            // There are two ways to fail: here the call itself did not complete, below it
            // completed but the registration was refused. Either way the button is free again and
            // the typed values stay for another try.
            if (!outcome.ok()) {
                SnackBar::showError(this, outcome.message());
                return;
            }
            if (!outcome.value->success) {
                SnackBar::showError(this, outcome.value->message);
                return;
            }
            // Without data the dialog still opens, with an empty user id, and
            // completeRegistration() then ends at the missing token.
            showSuccess(outcome.value->data.value_or(QJsonObject()));
        });
}

void RegisterScreen::showSuccess(const QJsonObject& data) {
    const QString userId = data.value(QStringLiteral("user")).toObject().value(QStringLiteral("userId")).toString();
    // The password as it stands now is the one the cloud registered.
    const QString password = text(Field::password);

    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("registrationSuccessDialog"));
    dialog->setWindowTitle(QStringLiteral("Registration Successful"));
    dialog->setModal(true);
    dialog->setMinimumWidth(420);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    auto* heading = new QHBoxLayout;
    auto* tick = form::text(QStringLiteral("✔"), Role::headline, dialog);
    theme::setRole(tick, Role::headline, tone::success);
    heading->addWidget(tick);
    heading->addWidget(form::text(QStringLiteral("Registration Successful"),
                                  Role::title, dialog),
                       1);
    column->addLayout(heading);
    column->addWidget(form::text(QStringLiteral("Your business has been registered successfully."), dialog));
    auto* box = new QFrame(dialog);
    box->setObjectName(QStringLiteral("userIdBox"));
    theme::setRole(box, Role::panel, tone::accentTint);
    auto* boxColumn = new QVBoxLayout(box);
    auto* caption =
        form::text(QStringLiteral("YOUR USER ID"), Role::caption, box);
    caption->setAlignment(Qt::AlignCenter);
    boxColumn->addWidget(caption);
    auto* id = form::text(userId, Role::headline, box);
    id->setObjectName(QStringLiteral("registeredUserId"));
    id->setAlignment(Qt::AlignCenter);
    // Lets the user copy the id, by mouse or keyboard, rather than retype it.
    id->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    boxColumn->addWidget(id);
    column->addWidget(box);
    column->addWidget(form::text(
        QStringLiteral("Please note down this User ID. You will need it to login to your dashboard."), dialog));
    auto* complete = new QPushButton(QStringLiteral("Complete Registration"), dialog);
    complete->setObjectName(QStringLiteral("completeRegistration"));
    // Qt makes push buttons in a dialog auto-default, which lets Enter press them; this switches
    // that off.
    complete->setAutoDefault(false);
    form::makeMainButton(complete);
    column->addWidget(complete);

    connect(complete, &QPushButton::clicked, dialog, &QDialog::accept);
    // Data and password are captured by value, because showSuccess() has long returned when the
    // dialog closes. With the screen as context object, the connection ends if the screen is
    // destroyed first.
    connect(dialog, &QDialog::finished, this, [this, dialog, data, password](int code) {
        // Not a plain delete: this code runs inside a signal of the dialog itself, which must live
        // until the signal has returned.
        dialog->deleteLater();
        // The QPointer would clear itself only when the deferred delete happens; cleared here,
        // successDialog() is null as soon as the dialog has closed.
        m_dialog = nullptr;
        // Escape closes the dialog like a route, without a session.
        if (code == QDialog::Accepted) completeRegistration(data, password);
    });
    m_dialog = dialog;
    // Returns at once instead of waiting for the user; the answer arrives through the finished
    // handler above.
    dialog->open();
}

void RegisterScreen::completeRegistration(const QJsonObject& data, const QString& password) {
    const QJsonValue token = data.value(QStringLiteral("token"));
    // Without an access token there is no session to store, so the user stays on this screen.
    if (!token.isString()) return;
    auto optionalText = [&data](const char* key) -> std::optional<QString> {
        const QJsonValue v = data.value(QLatin1String(key));
        // A missing or non-string value becomes none, while an empty string is passed on as a
        // value. The lambda holds data by reference and is only used before the asynchronous work
        // starts.
        if (!v.isString()) return std::nullopt;
        return v.toString();
    };
    const std::optional<QString> refreshToken = optionalText("refreshToken");
    const std::optional<QString> syncSecret = optionalText("syncSecret");
    const QString accessToken = token.toString();
    const QJsonObject user = data.value(QStringLiteral("user")).toObject();
    AuthService* auth = m_auth;
    runAsync(
        this,
        [auth, password, refreshToken, syncSecret, accessToken, user] {
            auth->saveAuthData(password, refreshToken, syncSecret, accessToken, user);
        },
        [this](AsyncResult<void> result) {
            if (!stillShown()) return;
            if (!result.ok()) {
                // The shop is registered but this terminal could not store its session: the user
                // can still sign in with the id shown.
                SnackBar::showError(this, result.message());
                return;
            }
            // Reached only after the session was stored.
            if (AppRouter* r = router()) r->go(QStringLiteral("/"));
        });
}
