#include "screens/purchasing/add_supplier_screen.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDateTime>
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

#include "services/purchasing/supplier_service.h"
#include "services/session/auth_service.h"
#include "services/session/vendor_service.h"
#include "services/shell/pincode_service.h"
#include "utils/error_handler.h"
#include "utils/system_time.h"
#include "utils/number_forms.h"
#include "widgets/busy_spinner.h"
#include "widgets/responsive.h"
#include "widgets/party_form_dialogs.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"

namespace {

struct FieldLabels {
    const char* wide;
    const char* mobile;
};

constexpr FieldLabels kLabels[AddSupplierScreen::kFieldCount] = {
    {"Business / Supplier Legal Name", "Supplier Name"},
    {"Contact Phone", "Contact Phone"},
    {"Email Address", "Email Address"},
    {"GSTIN Number (Optional)", "GSTIN Number"},
    {"Current Outstanding Balance", "Opening Balance"},
    {"Building, Street and Area", "Office Address"},
    {"City", "City"},
    {"Pincode", "Pincode"},
    {"District", "District"},
    {"State", "State"},
};

std::optional<QString> present(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

} // namespace

AddSupplierScreen::AddSupplierScreen(Services services, std::optional<Supplier> editing, QWidget* parent)
    : QWidget(parent), m_services(services), m_editing(std::move(editing)) {
    setObjectName(QStringLiteral("AddSupplierScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 10, 16, 10);
    m_title = new QLabel(isEditing() ? QStringLiteral("Edit Supplier") : QStringLiteral("Supplier Registration"), this);
    m_title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    m_hint = new QLabel(QStringLiteral("Ctrl+S · Esc"), this);
    m_hint->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 11px;"));
    bar->addWidget(m_title);
    bar->addStretch(1);
    bar->addWidget(m_hint);
    outer->addLayout(bar);

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildForm());
    auto* busy = new QWidget(m_pages);
    auto* busyLayout = new QVBoxLayout(busy);
    busyLayout->addWidget(new BusySpinner(QColor(QStringLiteral("#2563eb")), 36, busy), 0, Qt::AlignCenter);
    m_pages->addWidget(busy);
    outer->addWidget(m_pages, 1);

    // Initial values: the edited supplier's, or an empty form with no opening balance.
    if (m_editing) {
        const Supplier& s = *m_editing;
        m_fields[Name]->setText(s.name);
        m_fields[Phone]->setText(s.phone.value_or(QString()));
        m_fields[Email]->setText(s.email.value_or(QString()));
        m_fields[Gst]->setText(s.gstNumber.value_or(QString()));
        m_fields[Address]->setText(s.address.value_or(QString()));
        m_fields[City]->setText(s.city.value_or(QString()));
        m_fields[State]->setText(s.state.value_or(QString()));
        m_fields[Pincode]->setText(s.pincode.value_or(QString()));
        m_fields[District]->setText(s.district.value_or(QString()));
        m_fields[Balance]->setText(NumberForms::shortestDecimal(s.outstandingBalance));
        // The balance follows the supplier's money records; an edit cannot set it.
        m_fields[Balance]->setReadOnly(true);
    } else {
        m_fields[Balance]->setText(QStringLiteral("0"));
    }
    // Attached only now, so an edited supplier's stored pincode starts no look-up.
    connect(m_fields[Pincode], &QLineEdit::textChanged, this, &AddSupplierScreen::onPincodeChanged);
    connect(m_fields[Pincode], &QLineEdit::cursorPositionChanged, this, &AddSupplierScreen::onPincodeChanged);

    auto* saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, &AddSupplierScreen::save);

    if (!m_editing) fetchShopLocation();
    m_fields[Name]->setFocus();
    applyWidth();
}

AddSupplierScreen::~AddSupplierScreen() = default;

QWidget* AddSupplierScreen::buildForm() {
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 24);

    auto* header =
        new QLabel(isEditing() ? QStringLiteral("Modify Supplier Profile") : QStringLiteral("Add New Supplier"), body);
    header->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    auto* subtitle = new QLabel(body);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    column->addWidget(header);
    column->addWidget(subtitle);

    for (int f = 0; f < kFieldCount; ++f) {
        m_fields[f] = new QLineEdit(body);
        m_fields[f]->setObjectName(QStringLiteral("field%1").arg(f));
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
    column->addWidget(
        card(QStringLiteral("Business & Contact Information"), stack({row({Name}), row({Phone, Email})})));
    column->addWidget(card(QStringLiteral("Financial & Tax Registration"), stack({row({Gst, Balance})})));
    column->addWidget(card(QStringLiteral("Primary Location Address"),
                           stack({row({Address}), row({City, Pincode, District, State})})));

    m_saveButton = new QPushButton(body);
    m_saveButton->setMinimumHeight(60);
    connect(m_saveButton, &QPushButton::clicked, this, &AddSupplierScreen::save);
    column->addWidget(m_saveButton, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Enter moves on to the next field; the last one saves.
    for (int f = 0; f + 1 < kFieldCount; ++f) {
        QLineEdit* next = m_fields[f + 1];
        connect(m_fields[f], &QLineEdit::returnPressed, next, [next] { next->setFocus(); });
    }
    connect(m_fields[State], &QLineEdit::returnPressed, this, &AddSupplierScreen::save);
    connect(m_fields[Name], &QLineEdit::textChanged, subtitle, [this, subtitle](const QString& name) {
        if (isEditing()) subtitle->setText(QStringLiteral("Adjust contact or tax details for ") + name);
    });
    subtitle->setText(isEditing() ? QStringLiteral("Adjust contact or tax details for ")
                                  : QStringLiteral("Create a new entry for your procurement chain"));
    scroll->setWidget(body);
    return scroll;
}

QWidget* AddSupplierScreen::card(const QString& title, QLayout* content) {
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("card"));
    frame->setStyleSheet(
        QStringLiteral("#card { border: 1px solid #e5e7eb; border-radius: 10px; background: white; }"));
    auto* layout = new QVBoxLayout(frame);
    auto* heading = new QLabel(title.toUpper(), frame);
    heading->setStyleSheet(QStringLiteral("font-weight: 700; letter-spacing: 1px; color: #374151;"));
    layout->addWidget(heading);
    layout->addLayout(content);
    return frame;
}

void AddSupplierScreen::applyWidth() {
    m_mobile = Responsive::isMobile(this);
    for (int f = 0; f < kFieldCount; ++f)
        m_labels[f]->setText(QString::fromUtf8(m_mobile ? kLabels[f].mobile : kLabels[f].wide));
    for (QBoxLayout* r : m_rows) r->setDirection(m_mobile ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_hint->setVisible(!m_mobile);
    const QString verb = isEditing() ? QStringLiteral("UPDATE SUPPLIER") : QStringLiteral("REGISTER SUPPLIER");
    m_saveButton->setText(m_mobile ? verb : verb + QStringLiteral(" (Ctrl+S)"));
    if (m_mobile)
        m_saveButton->setMaximumWidth(QWIDGETSIZE_MAX);
    else
        m_saveButton->setFixedWidth(400);
}

void AddSupplierScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidth();
}

void AddSupplierScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    applyWidth();
    if (!isAncestorOf(QApplication::focusWidget())) m_fields[Name]->setFocus();
}

// ---- the shop's location and the pincode ----

void AddSupplierScreen::fetchShopLocation() {
    VendorService* vendors = &m_services.vendors;
    runAsync(
        this, [vendors] { return vendors->getCurrentVendor(); },
        [this](AsyncResult<std::optional<Vendor>> result) {
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("Failed to fetch vendor location: ") + result.message();
                return;
            }
            if (!result.value || !*result.value) return;
            const Vendor& shop = **result.value;
            // What the user typed meanwhile stays.
            const auto fill = [this](Field f, const QString& value) {
                if (!value.isEmpty() && m_fields[f]->text().isEmpty()) m_fields[f]->setText(value);
            };
            fill(State, shop.state);
            fill(Pincode, shop.pincode);
            fill(District, shop.district);
        });
}

void AddSupplierScreen::onPincodeChanged() {
    static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
    const QString code = m_fields[Pincode]->text().trimmed();
    if (code.size() == 6 && sixDigits.match(code).hasMatch()) lookupPincode(code);
}

void AddSupplierScreen::lookupPincode(const QString& pincode) {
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

void AddSupplierScreen::offerLocation(const QString& district, const QString& state) {
    offerPincodeLocation(this, m_fields[District], m_fields[State], district, state);
}

// ---- checks ----

QString AddSupplierScreen::errorText(Field f) const {
    return m_errors[f]->isHidden() ? QString() : m_errors[f]->text();
}

bool AddSupplierScreen::validate() {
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

void AddSupplierScreen::setSaving(bool saving) {
    m_saving = saving;
    m_pages->setCurrentIndex(saving ? 1 : 0);
}

void AddSupplierScreen::save() {
    if (m_saving) return;
    if (!validate()) return;
    setSaving(true);
    const QString name = m_fields[Name]->text().trimmed();
    const QString phone = m_fields[Phone]->text().trimmed();
    if (isEditing() || name.isEmpty()) {
        store();
        return;
    }
    SupplierService* suppliers = &m_services.suppliers;
    const std::optional<QString> phoneArg = phone.isEmpty() ? std::nullopt : std::optional<QString>(phone);
    runAsync(
        this, [suppliers, name, phoneArg] { return suppliers->findPotentialDuplicates(name, phoneArg); },
        [this](AsyncResult<std::vector<Supplier>> result) {
            if (!result.ok()) {
                SnackBar::showError(this, AppErrorHandler::toUserMessage(result.error));
                setSaving(false);
                return;
            }
            if (result.value->empty()) {
                store();
                return;
            }
            askAboutDuplicates(*result.value);
        });
}

void AddSupplierScreen::askAboutDuplicates(const std::vector<Supplier>& found) {
    QPointer<AddSupplierScreen> self(this);
    askAboutDuplicateParty(this, QStringLiteral("supplier"), QStringLiteral("Possible Duplicate Supplier"),
                           duplicateLines(found), [self](bool create) {
                               if (!self) return;
                               if (create)
                                   self->store();
                               else
                                   self->setSaving(false);
                           });
}

void AddSupplierScreen::store() {
    std::array<QString, kFieldCount> text;
    for (int f = 0; f < kFieldCount; ++f) text[f] = m_fields[f]->text();
    SupplierService* suppliers = &m_services.suppliers;
    VendorService* vendors = &m_services.vendors;
    AuthService* auth = &m_services.auth;
    SystemTime* clock = &m_services.systemTime;
    const std::optional<Supplier> editing = m_editing;
    runAsync(
        this,
        [suppliers, vendors, auth, clock, text, editing]() {
            const std::optional<Vendor> shop = vendors->getCurrentVendor();
            PartyContact contact;
            contact.phone = present(text[Phone]);
            contact.email = present(text[Email]);
            contact.gstNumber = present(text[Gst].toUpper());
            contact.address = present(text[Address]);
            contact.city = present(text[City]);
            contact.district = present(text[District]);
            contact.pincode = present(text[Pincode]);
            contact.state = present(text[State]);
            if (!contact.state && shop) contact.state = present(shop->state);

            const QString name = text[Name].trimmed();
            Supplier supplier = editing ? *editing : Supplier(clock->now());
            if (editing) {
                setNameAndContact(supplier, name, contact);
            } else {
                Supplier::CreateArgs args;
                args.supplierId = suppliers->generateSupplierId();
                args.name = name;
                args.vendorId = auth->currentVendorId();
                args.createdBy = auth->currentUserId();
                args.contact = contact;
                supplier = Supplier::create(args, clock->now());
                // The opening balance; text that is not a number is none. The service records it
                // as the supplier's first money record.
                bool ok = false;
                const double balance = text[Balance].trimmed().toDouble(&ok);
                supplier.outstandingBalance = ok ? balance : 0;
            }
            suppliers->saveSupplier(supplier);
            return supplier;
        },
        [this](AsyncResult<Supplier> result) {
            setSaving(false);
            if (!result.ok()) {
                SnackBar::showError(this, AppErrorHandler::toUserMessage(result.error));
                return;
            }
            SnackBar::showSuccess(this, isEditing() ? QStringLiteral("Supplier records updated")
                                                    : QStringLiteral("New supplier profile created"));
            if (AppRouter* router = AppRouter::of(this)) router->maybePop(std::any(*result.value));
        });
}
