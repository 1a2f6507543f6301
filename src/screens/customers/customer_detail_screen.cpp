/*
 * Shows one customer with their balance, contact cards and invoice history. The constructor builds
 * the widgets and then calls load(), which reads the customer by id and, once that is found,
 * starts the read of their invoices. Each read has its own LoadingPane, so the profile can stand
 * while the history is still busy or has failed. m_customer is what the cards are drawn from:
 * load() and a saved edit replace it, and showCustomer() must follow each time. Invoices live in
 * the m_invoices model, and the list's height is set from its rows.
 */
#include "screens/customers/customer_detail_screen.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "screens/customers/customers_routes.h"
#include "screens/invoices/invoices_routes.h"
#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "providers/customer_services.h"
#include "services/billing/invoice_service.h"
#include "services/customers/customer_service.h"
#include "services/session/auth_service.h"
#include "utils/number_forms.h"
#include "widgets/app_theme.h"
#include "widgets/card_row_delegate.h"
#include "widgets/loading_pane.h"
#include "widgets/paged_list_view.h"
#include "widgets/plain_label.h"
#include "widgets/responsive.h"
#include "widgets/scroll_page.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"
#include "widgets/clear_layout.h"

namespace {

const QString kNoInvoices = QStringLiteral("🧾 No invoices found");
const QString kNotAvailable = QStringLiteral("N/A");

// A missing value and one of blanks alone both give "N/A"; any other text comes back untrimmed.
QString orNA(const std::optional<QString>& value) {
    return value && !value->trimmed().isEmpty() ? *value : kNotAvailable;
}

// The strings must match those tagOf() gives. DRAFT and CANCELLED match none here and take the
// muted ink.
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
    m_pages = new LoadingPane(this);
    m_pages->setBusySpinner(tone::action);
    theme::setRole(m_pages->failureLabel(), Role::notice);
    outer->addWidget(m_pages);

    auto* scroll = scrollPage();
    // A bar that is always there keeps the page width from jumping when the content grows past the
    // window.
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
    // The permission is asked once, here; edit() later goes by whether this button is hidden.
    m_edit->setVisible(context.auth().hasPermission(QStringLiteral("customer_edit")));
    connect(m_edit, &QPushButton::clicked, this, &CustomerDetailScreen::edit);
    bandTop->addWidget(m_edit);
    bandLayout->addLayout(bandTop);
    m_avatar = new QLabel(band);
    m_avatar->setFixedSize(64, 64);
    m_avatar->setAlignment(Qt::AlignCenter);
    theme::setRole(m_avatar, Role::avatarLarge);
    m_name = plainLabel(QString(), band, Role::title);
    m_name->setObjectName(QStringLiteral("name"));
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

    auto* historyTitle = plainLabel(QStringLiteral("🕘 Transaction History"), body, Role::sectionTitle);
    historyTitle->setContentsMargins(0, 16, 0, 0);
    column->addWidget(historyTitle);
    // buildHistory() creates m_history, m_invoices and m_invoiceList, so it has to run before the
    // connections below and before load().
    column->addWidget(buildHistory());
    column->addSpacing(40);
    column->addStretch(1);
    scroll->setWidget(body);
    m_pages->setContent(scroll);

    auto* notFound = plainLabel(CustomerService::kNotFound, nullptr, Role::notice);
    notFound->setAlignment(Qt::AlignCenter);
    m_pages->setEmptyPage(notFound);
    // A failed read of the customer or of their history is told in a snack bar as well.
    for (LoadingPane* pane : {m_pages, m_history})
        connect(pane, &LoadingPane::settled, this, [this, pane] {
            if (pane->state() == LoadingPane::State::failed) SnackBar::showError(this, pane->failureText());
            // When the customer's read settles as found, its callback has already started the
            // history read, so isLoading() holds loaded() back while that runs. A customer not
            // found or not read has no second read to wait for.
            if (!isLoading()) Q_EMIT loaded();
        });

    // Set before load(), because showCustomer() chooses the card layout by it.
    m_mobile = Responsive::isMobile(this);
    load();
}

// ---- loading ----

void CustomerDetailScreen::load() {
    CustomerService* customers = &m_context.customers().customers();
    InvoiceService* invoices = &m_context.billing().invoices();
    // The read functions capture the service and a copy of the id rather than this, so they do not
    // touch m_customer, which the result replaces.
    const QString customerId = m_customer.customerId;
    m_pages->load([customers, customerId] { return customers->getCustomer(customerId); },
                  [this, invoices, customerId](std::optional<Customer> customer) {
                      // False puts up the empty page, which is the not-found notice, and the
                      // history is not asked for.
                      if (!customer) return false;
                      m_customer = std::move(*customer);
                      showCustomer();
                      // Not knowing the history is not having none: a failed read shows its own text.
                      m_history->load([invoices, customerId] { return invoices->getCustomerInvoices(customerId); },
                                      [this](std::vector<Invoice> list) {
                                          // The rows go in before showInvoices(), which counts and
                                          // measures them.
                                          m_invoices->setRows(std::move(list));
                                          showInvoices();
                                          // False for no rows brings up the "No invoices found"
                                          // page.
                                          return m_invoices->rowCount() > 0;
                                      });
                      // True shows the profile now; the history below has its own spinner.
                      return true;
                  });
}

// The history's state counts only once the profile is up, since until then its read belongs to no
// shown customer.
bool CustomerDetailScreen::isLoading() const {
    return m_pages->state() == LoadingPane::State::busy ||
           (m_pages->state() == LoadingPane::State::content && m_history->state() == LoadingPane::State::busy);
}

bool CustomerDetailScreen::isFound() const {
    // This is also true while the first read is still running, so callers that need a customer in
    // hand check isLoading() as well.
    return m_pages->state() != LoadingPane::State::empty && m_pages->state() != LoadingPane::State::failed;
}

// ---- showing ----

QString CustomerDetailScreen::notice() const {
    return m_pages->state() == LoadingPane::State::empty ? CustomerService::kNotFound : m_pages->failureText();
}

// Draws the band and the cards anew from m_customer. It runs after a read, after a saved edit and
// when the width crosses the mobile limit, so it must be fit to repeat.
void CustomerDetailScreen::showCustomer() {
    const Customer& c = m_customer;
    // "green leaf" gives "G"; an empty name gives "?".
    m_avatar->setText(c.name.isEmpty() ? QStringLiteral("?") : c.name.left(1).toUpper());
    m_name->setText(c.name);
    m_id->setText(QStringLiteral("Customer ID: ") + c.customerId);

    // The old cards must go first, or each call would stack another set under them.
    clearLayout(m_profileLayout);
    // Zero counts as settled, and so does a negative balance: both get the tick and the teal tone.
    const bool owes = c.outstandingBalance > 0;
    auto* balanceCard = new QFrame(m_profile);
    balanceCard->setObjectName(QStringLiteral("balanceCard"));
    const QColor colour = owes ? tone::danger : tone::teal;
    theme::setRole(balanceCard, Role::card, colour);
    auto* balanceLayout = new QHBoxLayout(balanceCard);
    auto* icon = plainLabel(owes ? QStringLiteral("⚠") : QStringLiteral("✓"), balanceCard, Role::headline, colour);
    icon->setObjectName(QStringLiteral("balanceIcon"));
    auto* balanceText = new QVBoxLayout;
    balanceText->addWidget(new QLabel(QStringLiteral("OUTSTANDING BALANCE"), balanceCard));
    auto* balance = plainLabel(NumberForms::screenMoney(c.outstandingBalance), balanceCard, Role::headline, colour);
    balance->setObjectName(QStringLiteral("balance"));
    balanceText->addWidget(balance);
    balanceLayout->addWidget(icon);
    balanceLayout->addLayout(balanceText, 1);
    m_profileLayout->addWidget(balanceCard);

    QWidget* contact = infoCard(QStringLiteral("Contact Details"), {{QStringLiteral("Phone"), orNA(c.phone)},
                                                                    {QStringLiteral("Email"), orNA(c.email)},
                                                                    {QStringLiteral("GSTIN"), orNA(c.gstNumber)}});
    // A narrow screen gives City and State a row each; a wide one joins them, so a missing state
    // reads "Pune, N/A".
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
        // Equal stretch gives both cards half the width, whatever the length of their texts.
        side->addWidget(contact, 1);
        side->addWidget(address, 1);
        m_profileLayout->addLayout(side);
    }
}

// Makes a card with the title in capitals and each pair as a caption above its value, in the order
// given. The card is a child of m_profile from the start, but the caller still has to put it in a
// layout.
QWidget* CustomerDetailScreen::infoCard(const QString& title, const std::vector<std::pair<QString, QString>>& rows) {
    auto* card = new QFrame(m_profile);
    card->setObjectName(QStringLiteral("infoCard"));
    theme::setRole(card, Role::card);
    auto* layout = new QVBoxLayout(card);
    auto* heading = plainLabel(title.toUpper(), card, Role::sectionHeading);
    layout->addWidget(heading);
    for (const auto& [label, value] : rows) {
        auto* caption = plainLabel(label, card, Role::caption);
        auto* text = new QLabel(value, card);
        // The label is part of the object name, so labels should differ within a card for a value
        // to be found by name.
        text->setObjectName(QStringLiteral("row:") + label);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(caption);
        layout->addWidget(text);
    }
    return card;
}

// The invoice's own status goes before its payment: an unpaid draft is tagged DRAFT, not UNPAID.
QString CustomerDetailScreen::tagOf(const Invoice& invoice) {
    if (invoice.status == InvoiceStatus::draft) return QStringLiteral("DRAFT");
    if (invoice.status == InvoiceStatus::cancelled) return QStringLiteral("CANCELLED");
    switch (invoice.paymentStatus) {
    case PaymentStatus::unpaid: return QStringLiteral("UNPAID");
    case PaymentStatus::partiallyPaid: return QStringLiteral("PARTIAL");
    case PaymentStatus::paid:
    case PaymentStatus::refunded:
    // Refunds, whole or partial, share the tag of a paid invoice.
    case PaymentStatus::partiallyRefunded: return QStringLiteral("PAID");
    }
    // Reached by a value that is none of the enumerators; it keeps a return on each path.
    return QStringLiteral("UNPAID");
}

// The history is a list of painted card rows over the invoices read, as tall as its rows: the page
// around it scrolls, not the list.
QWidget* CustomerDetailScreen::buildHistory() {
    // It has no parent yet; adding it to the page's column in the constructor gives it one.
    m_history = new LoadingPane;
    m_history->setBusySpinner(tone::action, 28);
    // The model starts empty and asks invoiceRow() for what each role shows; load() fills it.
    m_invoices = new PagedRowsModel<Invoice>({}, &CustomerDetailScreen::invoiceRow, this);
    m_invoiceList = new PagedListView(nullptr, PagedListView::Rules::bounded);
    m_invoiceList->setObjectName(QStringLiteral("invoiceHistory"));
    m_invoiceList->setFrameShape(QFrame::NoFrame);
    // showInvoices() makes the list as tall as its rows, so there is nothing for a bar of its own
    // to scroll.
    m_invoiceList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_invoiceList->setItemDelegate(new CardRowDelegate(m_invoiceList, false));
    m_invoiceList->setModel(m_invoices);
    connect(m_invoiceList, &PagedListView::chosen, this, &CustomerDetailScreen::openInvoice);
    m_history->setContent(m_invoiceList);
    auto* none = new QLabel(kNoInvoices);
    none->setAlignment(Qt::AlignCenter);
    m_history->setEmptyPage(none);
    return m_history;
}

// Turns an invoice into what the card delegate asks for, role by role. The tag and its colour both
// come from tagOf(), so they cannot disagree.
QVariant CustomerDetailScreen::invoiceRow(const Invoice& invoice, int role) {
    switch (role) {
    case Qt::DisplayRole: return QStringLiteral("Invoice #") + invoice.shownNo();
    case CardRowDelegate::DetailRole: return invoice.invoiceDate.toString(QStringLiteral("dd MMM yyyy, hh:mm AP"));
    case CardRowDelegate::AmountRole: return NumberForms::screenMoney(invoice.totalAmount);
    case CardRowDelegate::AmountDetailRole: return tagOf(invoice);
    case CardRowDelegate::AmountDetailColourRole: return tagColour(tagOf(invoice));
    default: return {};
    }
}

// This refers to the model's own rows, which the next load() replaces, so do not hold on to it
// across a reload.
const std::vector<Invoice>& CustomerDetailScreen::invoices() const { return m_invoices->rows(); }

void CustomerDetailScreen::showInvoices() {
    const int rows = m_invoices->rowCount();
    // The first row's height stands for all, which relies on the delegate giving rows one height:
    // 5 rows of 70 without a frame make 350. No rows make 0, and row 0 is not asked for.
    const int rowHeight = rows > 0 ? m_invoiceList->sizeHintForRow(0) : 0;
    m_invoiceList->setFixedHeight(rows * rowHeight + 2 * m_invoiceList->frameWidth());
}

QString CustomerDetailScreen::historyText() const {
    return m_history->state() == LoadingPane::State::empty ? kNoInvoices : m_history->failureText();
}

void CustomerDetailScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool mobile = Responsive::isMobile(this);
    // Most resizes stay on one side of the mobile limit and need no new cards; m_mobile remembers
    // the side last seen.
    if (mobile == m_mobile) return;
    m_mobile = mobile;
    if (isFound() && !isLoading()) showCustomer();
}

// ---- actions ----

void CustomerDetailScreen::openInvoice(int index) {
    if (index < 0 || index >= int(invoices().size())) return;
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    // The result may come after this screen is gone; the QPointer is null by then, where a
    // captured this would dangle.
    QPointer<CustomerDetailScreen> self(this);
    // A bill finalized, cancelled or deleted there changes this customer's figures and history.
    router->push(kInvoiceDetailRoute, invoices()[size_t(index)], [self](std::optional<bool> changed) {
        // Coming back without a result counts as no change, so the customer and history are not
        // read again.
        if (self && changed.value_or(false)) self->load();
    });
}

void CustomerDetailScreen::edit() {
    // Checked here too, as edit() is public and can be called without the button. isHidden() tells
    // a button hidden for want of permission from one whose window is just not showing yet;
    // isVisible() would be false for both.
    if (!isFound() || isLoading() || m_edit->isHidden()) return;
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    QPointer<CustomerDetailScreen> self(this);
    router->push(kEditCustomerRoute, m_customer, [self](std::optional<Customer> saved) {
        // No saved customer means the form was left without saving, and the page stays as it is.
        if (!self || !saved) return;
        // The saved customer shows at once; the history stays as it was read.
        self->m_customer = *saved;
        self->showCustomer();
    });
}
