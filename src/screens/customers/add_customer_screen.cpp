#include "screens/customers/add_customer_screen.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDebug>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <cmath>

#include "services/customers/customer_service.h"
#include "services/session/auth_service.h"
#include "services/session/vendor_service.h"
#include "services/shell/pincode_service.h"
#include "utils/number_forms.h"
#include "utils/system_time.h"
#include "widgets/busy_spinner.h"
#include "widgets/responsive.h"
#include "widgets/party_form_dialogs.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"

namespace {

enum Page { kForm, kBusy, kNotice };

struct FieldSpec {
    const char* wide;
    const char* mobile;
    int maxLength;
    bool numeric;
};

constexpr FieldSpec kSpecs[AddCustomerScreen::kFieldCount] = {
    {"Customer Full Legal Name", "Full Name", 100, false},
    {"Primary Phone", "Primary Phone", 15, true},
    {"Email Address", "Email Address", 100, false},
    {"GSTIN Number (Optional)", "GSTIN Number", 15, false},
    {"Approved Credit Limit", "Approved Credit Limit", 12, true},
    {"Building, Street and Area", "Street Address", 200, false},
    {"City", "City", 50, false},
    {"Pincode", "Pincode", 6, true},
    {"District", "District", 50, false},
    {"State", "State", 50, false},
};

std::optional<QString> present(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// Text that is not a finite number is no limit at all.
double creditLimitOf(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

} // namespace

AddCustomerScreen::AddCustomerScreen(Services services, std::optional<Customer> editing, QWidget* parent)
    : QWidget(parent), m_services(services), m_editing(std::move(editing)) {
    setObjectName(QStringLiteral("AddCustomerScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 10, 16, 10);
    m_title = new QLabel(isEditing() ? QStringLiteral("Update Client") : QStringLiteral("KYC Enrollment"), this);
    m_title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    m_hint = new QLabel(QStringLiteral("⌘ Ctrl+S · Esc"), this);
    m_hint->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 11px;"));
    bar->addWidget(m_title);
    bar->addStretch(1);
    bar->addWidget(m_hint);
    outer->addLayout(bar);

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildForm());
    auto* busy = new QWidget(m_pages);
    (new QVBoxLayout(busy))
        ->addWidget(new BusySpinner(QColor(QStringLiteral("#2563eb")), 36, busy), 0, Qt::AlignCenter);
    m_pages->addWidget(busy);
    m_notice = new QLabel(m_pages);
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setStyleSheet(QStringLiteral("font-size: 16px; color: #6b7280;"));
    m_pages->addWidget(m_notice);
    outer->addWidget(m_pages, 1);

    auto* saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, &AddCustomerScreen::save);

    if (m_editing) {
        loadStored();
    } else {
        fill(std::nullopt);
        fetchShopLocation();
    }
    m_fields[Name]->setFocus();
    applyWidth();
}

AddCustomerScreen::~AddCustomerScreen() {
    // A look-up that answers after the form has gone changes nothing.
    if (m_fields[Pincode]) disconnect(m_fields[Pincode], nullptr, this, nullptr);
}

QWidget* AddCustomerScreen::buildForm() {
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* centre = new QHBoxLayout(page);
    auto* body = new QWidget(page);
    body->setMaximumWidth(900);
    centre->addWidget(body, 1);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 24);

    auto* band = new QFrame(body);
    band->setObjectName(QStringLiteral("band"));
    band->setStyleSheet(QStringLiteral("#band { background: #eff6ff; border-radius: 12px; }"));
    auto* bandLayout = new QVBoxLayout(band);
    auto* header = new QLabel(QStringLiteral("👥 ") + (isEditing() ? QStringLiteral("Manage Client Data")
                                                                  : QStringLiteral("New Client Onboarding")),
                              band);
    header->setObjectName(QStringLiteral("header"));
    header->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    m_subtitle = new QLabel(band);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    bandLayout->addWidget(header);
    bandLayout->addWidget(m_subtitle);
    column->addWidget(band);

    for (int f = 0; f < kFieldCount; ++f) {
        m_fields[f] = new QLineEdit(body);
        m_fields[f]->setObjectName(QStringLiteral("field%1").arg(f));
        m_fields[f]->setMaxLength(kSpecs[f].maxLength);
        if (kSpecs[f].numeric) m_fields[f]->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        m_labels[f] = new QLabel(body);
        m_errors[f] = new QLabel(body);
        m_errors[f]->setStyleSheet(QStringLiteral("color: #dc2626; font-size: 11px;"));
        m_errors[f]->hide();
    }
    const auto cell = [&](Field f) {
        auto* box = new QWidget(body);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        layout->addWidget(m_labels[f]);
        layout->addWidget(m_fields[f]);
        layout->addWidget(m_errors[f]);
        return box;
    };
    const auto row = [&](std::initializer_list<Field> fields) {
        auto* layout = new QBoxLayout(QBoxLayout::LeftToRight);
        layout->setSpacing(12);
        for (Field f : fields) layout->addWidget(cell(f), 1);
        m_rows.push_back(layout);
        return layout;
    };
    const auto stack = [&](std::initializer_list<QBoxLayout*> rows) {
        auto* layout = new QVBoxLayout;
        for (QBoxLayout* r : rows) layout->addLayout(r);
        return layout;
    };
    column->addWidget(card(QStringLiteral("Personal & Contact Profile"), stack({row({Name}), row({Phone, Email})})));
    column->addWidget(card(QStringLiteral("Financial & Tax Identity"), stack({row({Gst, CreditLimit})})));
    column->addWidget(card(QStringLiteral("Residential / Office Address"),
                           stack({row({Address}), row({City, Pincode, District, State})})));

    m_saveButton = new QPushButton(body);
    m_saveButton->setObjectName(QStringLiteral("save"));
    m_saveButton->setMinimumHeight(56);
    connect(m_saveButton, &QPushButton::clicked, this, &AddCustomerScreen::save);
    column->addWidget(m_saveButton, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Enter moves on to the next field, the last one to the save button.
    for (int f = 0; f + 1 < kFieldCount; ++f) {
        QLineEdit* next = m_fields[f + 1];
        connect(m_fields[f], &QLineEdit::returnPressed, next, [next] { next->setFocus(); });
    }
    connect(m_fields[State], &QLineEdit::returnPressed, m_saveButton, [this] { m_saveButton->setFocus(); });
    connect(m_fields[Name], &QLineEdit::textChanged, m_subtitle, [this](const QString& name) {
        if (isEditing()) m_subtitle->setText(QStringLiteral("Review and adjust the details of ") + name);
    });
    m_subtitle->setText(isEditing() ? QStringLiteral("Review and adjust the details of ")
                                    : QStringLiteral("Establish a new relationship in your business database"));
    scroll->setWidget(page);
    return scroll;
}

QWidget* AddCustomerScreen::card(const QString& title, QLayout* content) {
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("card"));
    frame->setStyleSheet(
        QStringLiteral("#card { border: 1px solid #e5e7eb; border-radius: 10px; background: white; }"));
    auto* layout = new QVBoxLayout(frame);
    auto* heading = new QLabel(title.toUpper(), frame);
    heading->setObjectName(QStringLiteral("cardTitle"));
    heading->setStyleSheet(QStringLiteral("font-weight: 700; letter-spacing: 1px; color: #374151;"));
    layout->addWidget(heading);
    layout->addLayout(content);
    return frame;
}

void AddCustomerScreen::applyWidth() {
    m_mobile = Responsive::isMobile(this);
    for (int f = 0; f < kFieldCount; ++f)
        m_labels[f]->setText(QString::fromUtf8(m_mobile ? kSpecs[f].mobile : kSpecs[f].wide));
    for (QBoxLayout* r : m_rows) r->setDirection(m_mobile ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_hint->setVisible(!m_mobile);
    const QString verb = isEditing() ? QStringLiteral("COMMIT UPDATES") : QStringLiteral("FINALIZE ENROLLMENT");
    m_saveButton->setText(m_mobile ? verb : verb + QStringLiteral(" (Ctrl+S)"));
    if (m_mobile) {
        m_saveButton->setMinimumWidth(0);
        m_saveButton->setMaximumWidth(QWIDGETSIZE_MAX);
        m_saveButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        m_saveButton->setFixedWidth(400);
    }
}

void AddCustomerScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidth();
}

void AddCustomerScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    applyWidth();
    if (!isAncestorOf(QApplication::focusWidget())) m_fields[Name]->setFocus();
}

QString AddCustomerScreen::errorText(Field f) const {
    return m_errors[f]->isHidden() ? QString() : m_errors[f]->text();
}

QString AddCustomerScreen::notice() const { return m_pages->currentIndex() == kNotice ? m_notice->text() : QString(); }

void AddCustomerScreen::showNotice(const QString& text) {
    m_notice->setText(text);
    m_pages->setCurrentIndex(kNotice);
}

// ---- the stored customer ----

void AddCustomerScreen::loadStored() {
    m_loading = true;
    m_pages->setCurrentIndex(kBusy);
    CustomerService* customers = &m_services.customers;
    const QString customerId = m_editing->customerId;
    runAsync(
        this, [customers, customerId] { return customers->getCustomer(customerId); },
        [this](AsyncResult<std::optional<Customer>> result) {
            m_loading = false;
            if (!result.ok()) {
                SnackBar::showError(this, result.message());
                showNotice(result.message());
            } else if (!*result.value) {
                showNotice(CustomerService::kNotFound);
            } else {
                // What another terminal or a sale changed since the copy was made shows, and stays.
                m_editing = **result.value;
                fill(m_editing);
                m_pages->setCurrentIndex(kForm);
                m_fields[Name]->setFocus();
            }
            Q_EMIT ready();
        });
}

void AddCustomerScreen::fill(const std::optional<Customer>& customer) {
    const auto text = [](const std::optional<QString>& value) { return value.value_or(QString()); };
    if (customer) {
        const Customer& c = *customer;
        m_fields[Name]->setText(c.name);
        m_fields[Phone]->setText(text(c.phone));
        m_fields[Email]->setText(text(c.email));
        m_fields[Gst]->setText(text(c.gstNumber));
        m_fields[Address]->setText(text(c.address));
        m_fields[City]->setText(text(c.city));
        m_fields[State]->setText(text(c.state));
        m_fields[Pincode]->setText(text(c.pincode));
        m_fields[District]->setText(text(c.district));
        m_fields[CreditLimit]->setText(NumberForms::shortestDecimal(c.creditLimit));
    } else {
        m_fields[CreditLimit]->setText(QStringLiteral("0"));
    }
    // Attached only now, so an edited customer's stored pincode starts no look-up.
    connect(m_fields[Pincode], &QLineEdit::textChanged, this, &AddCustomerScreen::onPincodeChanged,
            Qt::UniqueConnection);
}

// ---- the shop's location and the pincode ----

void AddCustomerScreen::fetchShopLocation() {
    VendorService* vendors = &m_services.vendors;
    runAsync(
        this, [vendors] { return vendors->getCurrentVendor(); },
        [this](AsyncResult<std::optional<Vendor>> result) {
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("Failed to fetch vendor location: ") + result.message();
                return;
            }
            if (!*result.value) return;
            const Vendor& shop = **result.value;
            // What the user typed meanwhile stays.
            const auto fillIn = [this](Field f, const QString& value) {
                if (!value.isEmpty() && m_fields[f]->text().isEmpty()) m_fields[f]->setText(value);
            };
            fillIn(State, shop.state);
            fillIn(Pincode, shop.pincode);
            fillIn(District, shop.district);
        });
}

void AddCustomerScreen::onPincodeChanged() {
    static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
    const QString code = m_fields[Pincode]->text().trimmed();
    if (sixDigits.match(code).hasMatch()) lookupPincode(code);
}

void AddCustomerScreen::lookupPincode(const QString& pincode) {
    // A second pincode while one is being looked up is dropped, not queued.
    if (m_lookingUp) return;
    m_lookingUp = true;
    PincodeLookup* lookup = &m_services.pincode;
    runAsync(
        this, [lookup, pincode] { return lookup->lookup(pincode); },
        [this](AsyncResult<std::optional<PincodeData>> result) {
            m_lookingUp = false;
            if (!result.ok()) {
                SnackBar::show(this, QStringLiteral("Pincode lookup failed: ") + result.message(),
                               SnackBar::Kind::error, 2000);
                return;
            }
            if (!*result.value) {
                SnackBar::show(this, kPincodeNotFound, SnackBar::Kind::info, 2000);
                return;
            }
            offerLocation((*result.value)->district, (*result.value)->state);
        });
}

void AddCustomerScreen::offerLocation(const QString& district, const QString& state) {
    offerPincodeLocation(this, m_fields[District], m_fields[State], district, state);
}

// ---- checks ----

bool AddCustomerScreen::validate() {
    std::array<std::optional<QString>, kFieldCount> problems{};
    problems[Name] = ContactChecks::required(m_fields[Name]->text());
    problems[Phone] = ContactChecks::phone(m_fields[Phone]->text());
    problems[Email] = ContactChecks::email(m_fields[Email]->text());
    problems[Gst] = ContactChecks::gst(m_fields[Gst]->text());
    bool ok = true;
    for (int f = 0; f < kFieldCount; ++f) {
        m_errors[f]->setText(problems[f].value_or(QString()));
        m_errors[f]->setVisible(problems[f].has_value());
        ok = ok && !problems[f];
    }
    return ok;
}

// ---- saving ----

void AddCustomerScreen::setSaving(bool saving) {
    m_saving = saving;
    m_pages->setCurrentIndex(saving ? kBusy : kForm);
}

void AddCustomerScreen::save() {
    if (m_saving || m_loading || m_pages->currentIndex() == kNotice) return;
    if (!validate()) return;
    setSaving(true);
    const QString name = m_fields[Name]->text().trimmed();
    const QString phone = m_fields[Phone]->text().trimmed();
    if (isEditing()) {
        store();
        return;
    }
    CustomerService* customers = &m_services.customers;
    const std::optional<QString> phoneArg = phone.isEmpty() ? std::nullopt : std::optional<QString>(phone);
    runAsync(
        this, [customers, name, phoneArg] { return customers->findPotentialDuplicates(name, phoneArg); },
        [this](AsyncResult<std::vector<Customer>> result) {
            if (!result.ok()) {
                setSaving(false);
                SnackBar::showError(this, result.message());
                return;
            }
            if (result.value->empty()) {
                store();
                return;
            }
            askAboutDuplicates(*result.value);
        });
}

void AddCustomerScreen::askAboutDuplicates(const std::vector<Customer>& found) {
    QPointer<AddCustomerScreen> self(this);
    askAboutDuplicateParty(this, QStringLiteral("customer"), QStringLiteral("Possible Duplicate Customer"),
                           duplicateLines(found), [self](bool create) {
                               if (!self) return;
                               if (create)
                                   self->store();
                               else
                                   self->setSaving(false);
                           });
}

void AddCustomerScreen::store() {
    std::array<QString, kFieldCount> text;
    for (int f = 0; f < kFieldCount; ++f) text[f] = m_fields[f]->text();
    CustomerService* customers = &m_services.customers;
    VendorService* vendors = &m_services.vendors;
    AuthService* auth = &m_services.auth;
    SystemTime* clock = &m_services.systemTime;
    const std::optional<Customer> editing = m_editing;
    runAsync(
        this,
        [customers, vendors, auth, clock, text, editing]() {
            const std::optional<Vendor> shop = vendors->getCurrentVendor();
            PartyContact contact;
            contact.phone = present(text[Phone]);
            contact.email = present(text[Email]);
            contact.gstNumber = present(text[Gst].toUpper());
            contact.address = present(text[Address]);
            contact.city = present(text[City]);
            contact.district = present(text[District]);
            contact.pincode = present(text[Pincode]);
            // A blank state is the shop's own.
            contact.state = present(text[State]);
            if (!contact.state && shop) contact.state = present(shop->state);

            const QString name = text[Name].trimmed();
            Customer customer = editing ? *editing : Customer(clock->now());
            if (editing) {
                setNameAndContact(customer, name, contact);
            } else {
                Customer::CreateArgs args;
                args.customerId = customers->generateCustomerId();
                args.name = name;
                args.vendorId = auth->currentVendorId();
                args.createdBy = auth->currentUserId();
                args.contact = contact;
                customer = Customer::create(args, clock->now());
            }
            customer.creditLimit = creditLimitOf(text[CreditLimit]);
            customers->saveCustomer(customer);
            return customer;
        },
        [this](AsyncResult<Customer> result) {
            setSaving(false);
            if (!result.ok()) {
                SnackBar::showError(this, result.message());
                return;
            }
            SnackBar::show(this, isEditing() ? kUpdated : kCreated, SnackBar::Kind::info);
            if (AppRouter* router = AppRouter::of(this)) router->maybePop(std::any(*result.value));
        });
}
