#include "screens/customers/customer_detail_screen.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "screens/customers/customers_routes.h"
#include "screens/invoices/invoices_routes.h"
#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "providers/customer_services.h"
#include "screens/customers/customers_look.h"
#include "services/billing/invoice_service.h"
#include "services/customers/customer_service.h"
#include "services/session/auth_service.h"
#include "utils/number_forms.h"
#include "widgets/app_theme.h"
#include "widgets/busy_spinner.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"
#include "widgets/clear_layout.h"

namespace {

enum Page { kLoading, kShown, kNotice };
enum History { kHistoryBusy, kHistoryCards, kHistoryText };

const QString kNotAvailable = QStringLiteral("N/A");

QString orNA(const std::optional<QString>& value) {
    return value && !value->trimmed().isEmpty() ? *value : kNotAvailable;
}

QColor tagColour(const QString& tag) {
    if (tag == QStringLiteral("PAID")) return tone::success;
    if (tag == QStringLiteral("PARTIAL")) return tone::warning;
    if (tag == QStringLiteral("UNPAID")) return tone::danger;
    return tone::inkMuted;
}

} // namespace

CustomerDetailScreen::CustomerDetailScreen(AppContext& context, Customer customer, QWidget* parent)
    : QWidget(parent), m_context(context), m_customer(std::move(customer)) {
    setObjectName(QStringLiteral("CustomerDetailScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    auto* busy = new QWidget(m_pages);
    (new QVBoxLayout(busy))->addWidget(new BusySpinner(tone::action, 36, busy), 0, Qt::AlignCenter);
    m_pages->addWidget(busy);

    auto* scroll = new QScrollArea(m_pages);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 0, 16, 0);

    // The header band: avatar, name, id, and the edit button for those who may edit.
    auto* band = new QFrame(body);
    band->setObjectName(QStringLiteral("band"));
    band->setMinimumHeight(200);
    theme::setRole(band, Role::banner);
    auto* bandLayout = new QVBoxLayout(band);
    auto* bandTop = new QHBoxLayout;
    bandTop->addStretch(1);
    m_edit = new QPushButton(QStringLiteral("✎"), band);
    m_edit->setObjectName(QStringLiteral("edit"));
    m_edit->setToolTip(QStringLiteral("Edit"));
    m_edit->setVisible(context.auth().hasPermission(QStringLiteral("customer_edit")));
    connect(m_edit, &QPushButton::clicked, this, &CustomerDetailScreen::edit);
    bandTop->addWidget(m_edit);
    bandLayout->addLayout(bandTop);
    m_avatar = new QLabel(band);
    m_avatar->setFixedSize(64, 64);
    m_avatar->setAlignment(Qt::AlignCenter);
    theme::setRole(m_avatar, Role::avatarLarge);
    m_name = new QLabel(band);
    m_name->setObjectName(QStringLiteral("name"));
    theme::setRole(m_name, Role::title);
    m_id = new QLabel(band);
    m_id->setObjectName(QStringLiteral("customerId"));
    bandLayout->addWidget(m_avatar, 0, Qt::AlignHCenter);
    bandLayout->addWidget(m_name, 0, Qt::AlignHCenter);
    bandLayout->addWidget(m_id, 0, Qt::AlignHCenter);
    column->addWidget(band);

    m_profile = new QWidget(body);
    m_profileLayout = new QVBoxLayout(m_profile);
    m_profileLayout->setContentsMargins(0, 16, 0, 0);
    column->addWidget(m_profile);

    auto* historyTitle = new QLabel(QStringLiteral("🕘 Transaction History"), body);
    theme::setRole(historyTitle, Role::sectionTitle);
    historyTitle->setContentsMargins(0, 16, 0, 0);
    column->addWidget(historyTitle);
    m_history = new QStackedWidget(body);
    auto* historyBusy = new QWidget(m_history);
    (new QVBoxLayout(historyBusy))->addWidget(new BusySpinner(tone::action, 28, historyBusy), 0, Qt::AlignCenter);
    auto* cards = new QWidget(m_history);
    m_cardsLayout = new QVBoxLayout(cards);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_historyText = new QLabel(m_history);
    m_historyText->setAlignment(Qt::AlignCenter);
    m_history->addWidget(historyBusy);
    m_history->addWidget(cards);
    m_history->addWidget(m_historyText);
    column->addWidget(m_history);
    column->addSpacing(40);
    column->addStretch(1);
    scroll->setWidget(body);
    m_pages->addWidget(scroll);

    m_notice = new QLabel(m_pages);
    m_notice->setAlignment(Qt::AlignCenter);
    theme::setRole(m_notice, Role::notice);
    m_pages->addWidget(m_notice);

    m_mobile = Responsive::isMobile(this);
    load();
}

// ---- loading ----

void CustomerDetailScreen::load() {
    m_pages->setCurrentIndex(kLoading);
    CustomerService* customers = &m_context.customers().customers();
    InvoiceService* invoices = &m_context.billing().invoices();
    const QString customerId = m_customer.customerId;
    runAsync(
        this, [customers, customerId] { return customers->getCustomer(customerId); },
        [this, invoices, customerId](AsyncResult<std::optional<Customer>> result) {
            if (!result.ok() || !*result.value) {
                m_loading = false;
                m_found = false;
                if (!result.ok()) SnackBar::showError(this, result.message());
                m_notice->setText(result.ok() ? CustomerService::kNotFound : result.message());
                m_pages->setCurrentIndex(kNotice);
                Q_EMIT loaded();
                return;
            }
            m_customer = **result.value;
            showCustomer();
            m_pages->setCurrentIndex(kShown);
            m_history->setCurrentIndex(kHistoryBusy);
            runAsync(
                this, [invoices, customerId] { return invoices->getCustomerInvoices(customerId); },
                [this](AsyncResult<std::vector<Invoice>> list) {
                    m_loading = false;
                    if (!list.ok()) {
                        // Not knowing the history is not having none: no "No invoices found".
                        SnackBar::showError(this, list.message());
                        m_historyText->setText(list.message());
                        m_history->setCurrentIndex(kHistoryText);
                    } else {
                        m_invoices = std::move(*list.value);
                        m_invoicesLoaded = true;
                        showInvoices();
                    }
                    Q_EMIT loaded();
                });
        });
}

// ---- showing ----

QString CustomerDetailScreen::balanceIcon() const { return m_balanceIcon ? m_balanceIcon->text() : QString(); }

QString CustomerDetailScreen::notice() const {
    return m_pages->currentIndex() == kNotice ? m_notice->text() : QString();
}

void CustomerDetailScreen::showCustomer() {
    const Customer& c = m_customer;
    m_avatar->setText(c.name.isEmpty() ? QStringLiteral("?") : c.name.left(1).toUpper());
    m_name->setText(c.name);
    m_id->setText(QStringLiteral("Customer ID: ") + c.customerId);

    clearLayout(m_profileLayout);
    const bool owes = c.outstandingBalance > 0;
    auto* balanceCard = new QFrame(m_profile);
    balanceCard->setObjectName(QStringLiteral("balanceCard"));
    const QColor colour = owes ? tone::danger : tone::teal;
    theme::setRole(balanceCard, Role::card, colour);
    auto* balanceLayout = new QHBoxLayout(balanceCard);
    m_balanceIcon = new QLabel(owes ? QStringLiteral("⚠") : QStringLiteral("✓"), balanceCard);
    theme::setRole(m_balanceIcon, Role::headline, colour);
    auto* balanceText = new QVBoxLayout;
    balanceText->addWidget(new QLabel(QStringLiteral("OUTSTANDING BALANCE"), balanceCard));
    m_balance = new QLabel(NumberForms::screenMoney(c.outstandingBalance), balanceCard);
    m_balance->setObjectName(QStringLiteral("balance"));
    theme::setRole(m_balance, Role::headline, colour);
    balanceText->addWidget(m_balance);
    balanceLayout->addWidget(m_balanceIcon);
    balanceLayout->addLayout(balanceText, 1);
    m_profileLayout->addWidget(balanceCard);

    QWidget* contact = infoCard(QStringLiteral("Contact Details"), {{QStringLiteral("Phone"), orNA(c.phone)},
                                                                    {QStringLiteral("Email"), orNA(c.email)},
                                                                    {QStringLiteral("GSTIN"), orNA(c.gstNumber)}});
    QWidget* address =
        m_mobile ? infoCard(QStringLiteral("Address Information"), {{QStringLiteral("Street"), orNA(c.address)},
                                                                    {QStringLiteral("City"), orNA(c.city)},
                                                                    {QStringLiteral("State"), orNA(c.state)},
                                                                    {QStringLiteral("Pincode"), orNA(c.pincode)}})
                 : infoCard(QStringLiteral("Address Information"),
                            {{QStringLiteral("Street"), orNA(c.address)},
                             {QStringLiteral("City/State"), orNA(c.city) + QStringLiteral(", ") + orNA(c.state)},
                             {QStringLiteral("Pincode"), orNA(c.pincode)}});
    if (m_mobile) {
        m_profileLayout->addWidget(contact);
        m_profileLayout->addWidget(address);
    } else {
        auto* side = new QHBoxLayout;
        side->setSpacing(16);
        side->addWidget(contact, 1);
        side->addWidget(address, 1);
        m_profileLayout->addLayout(side);
    }
}

QWidget* CustomerDetailScreen::infoCard(const QString& title, const std::vector<std::pair<QString, QString>>& rows) {
    auto* card = new QFrame(m_profile);
    card->setObjectName(QStringLiteral("infoCard"));
    theme::setRole(card, Role::card);
    auto* layout = new QVBoxLayout(card);
    auto* heading = new QLabel(title.toUpper(), card);
    theme::setRole(heading, Role::sectionHeading);
    layout->addWidget(heading);
    for (const auto& [label, value] : rows) {
        auto* caption = new QLabel(label, card);
        theme::setRole(caption, Role::caption);
        auto* text = new QLabel(value, card);
        text->setObjectName(QStringLiteral("row:") + label);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(caption);
        layout->addWidget(text);
    }
    return card;
}

QString CustomerDetailScreen::rowValue(const QString& label) const {
    const auto* row = m_profile->findChild<QLabel*>(QStringLiteral("row:") + label);
    return row ? row->text() : QString();
}

QString CustomerDetailScreen::tagOf(const Invoice& invoice) {
    if (invoice.status == InvoiceStatus::draft) return QStringLiteral("DRAFT");
    if (invoice.status == InvoiceStatus::cancelled) return QStringLiteral("CANCELLED");
    switch (invoice.paymentStatus) {
    case PaymentStatus::unpaid: return QStringLiteral("UNPAID");
    case PaymentStatus::partiallyPaid: return QStringLiteral("PARTIAL");
    case PaymentStatus::paid:
    case PaymentStatus::refunded:
    case PaymentStatus::partiallyRefunded: return QStringLiteral("PAID");
    }
    return QStringLiteral("UNPAID");
}

void CustomerDetailScreen::showInvoices() {
    for (QWidget* c : m_cards) c->deleteLater();
    m_cards.clear();
    if (m_invoices.empty()) {
        m_historyText->setText(QStringLiteral("🧾 No invoices found"));
        m_history->setCurrentIndex(kHistoryText);
        return;
    }
    for (int i = 0; i < int(m_invoices.size()); ++i) {
        m_cards.push_back(makeInvoiceCard(i));
        m_cardsLayout->addWidget(m_cards.back());
    }
    m_history->setCurrentIndex(kHistoryCards);
}

QWidget* CustomerDetailScreen::makeInvoiceCard(int index) {
    const Invoice& invoice = m_invoices[size_t(index)];
    auto* card = new QPushButton(m_cardsLayout->parentWidget());
    card->setObjectName(QStringLiteral("invoiceCard"));
    card->setFlat(true);
    card->setMinimumHeight(64);
    theme::setRole(card, Role::cardButton);
    auto* layout = new QHBoxLayout(card);
    layout->addWidget(new QLabel(QStringLiteral("🧾"), card));
    auto* text = new QVBoxLayout;
    auto* number = new QLabel(QStringLiteral("Invoice #") + invoice.invoiceNo, card);
    theme::setRole(number, Role::strong);
    text->addWidget(number);
    text->addWidget(new QLabel(invoice.invoiceDate.toString(QStringLiteral("dd MMM yyyy, hh:mm AP")), card));
    layout->addLayout(text, 1);
    auto* right = new QVBoxLayout;
    auto* amount = new QLabel(NumberForms::screenMoney(invoice.totalAmount), card);
    theme::setRole(amount, Role::strong);
    const QString tagText = tagOf(invoice);
    auto* tag = new QLabel(tagText, card);
    tag->setObjectName(QStringLiteral("tag"));
    theme::setRole(tag, Role::solidBadge, tagColour(tagText));
    right->addWidget(amount, 0, Qt::AlignRight);
    right->addWidget(tag, 0, Qt::AlignRight);
    layout->addLayout(right);
    connect(card, &QPushButton::clicked, this, [this, index] { openInvoice(index); });
    return card;
}

QWidget* CustomerDetailScreen::invoiceCard(int index) const {
    return index >= 0 && index < int(m_cards.size()) ? m_cards[size_t(index)] : nullptr;
}

QString CustomerDetailScreen::invoiceTag(int index) const {
    QWidget* card = invoiceCard(index);
    const auto* tag = card ? card->findChild<QLabel*>(QStringLiteral("tag")) : nullptr;
    return tag ? tag->text() : QString();
}

QString CustomerDetailScreen::historyText() const {
    return m_history->currentIndex() == kHistoryText ? m_historyText->text() : QString();
}

void CustomerDetailScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool mobile = Responsive::isMobile(this);
    if (mobile == m_mobile) return;
    m_mobile = mobile;
    if (m_found && !m_loading) showCustomer();
}

// ---- actions ----

void CustomerDetailScreen::openInvoice(int index) {
    if (index < 0 || index >= int(m_invoices.size())) return;
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    QPointer<CustomerDetailScreen> self(this);
    // A bill finalized, cancelled or deleted there changes this customer's figures and history.
    router->push(kInvoiceDetailRoute, m_invoices[size_t(index)], [self](std::optional<bool> changed) {
        if (self && changed.value_or(false)) self->load();
    });
}

void CustomerDetailScreen::edit() {
    if (!m_found || m_loading || m_edit->isHidden()) return;
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    QPointer<CustomerDetailScreen> self(this);
    router->push(kEditCustomerRoute, m_customer, [self](std::optional<Customer> saved) {
        if (!self || !saved) return;
        // The saved customer shows at once; the history stays as it was read.
        self->m_customer = *saved;
        self->showCustomer();
    });
}
