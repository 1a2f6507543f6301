/*
 * Shows one transaction under a coloured header and runs the download, share and WhatsApp actions
 * for its voucher. The constructor builds the widgets from the transaction alone, then starts a
 * background read of the vendor and the party's phone, whose result fills the shop name and the
 * phone row and fades the body in. An action marks its button busy, does its work, with the
 * voucher's bytes made on a worker, and ends by freeing the button and emitting actionFinished.
 * The layout methods move widgets that already exist, so the cards and the bar are built before
 * anything places them.
 */
#include "screens/ledger/transaction_detail_screen.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "models/transaction_style.h"
#include "providers/app_context.h"
#include "providers/customer_services.h"
#include "providers/purchasing_services.h"
#include "screens/ledger/ledger_style.h"
#include "screens/ledger/transaction_share.h"
#include "services/customers/customer_service.h"
#include "services/documents/transaction_voucher.h"
#include "services/purchasing/supplier_service.h"
#include "services/session/vendor_service.h"
#include "utils/app_exception.h"
#include "utils/error_text.h"
#include "utils/file_services.h"
#include "widgets/busy_button.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/plain_label.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

// The body starts fully transparent and takes this many milliseconds to appear once the load has
// ended.
constexpr int kFadeMs = 420;

// What the loading worker hands back to the GUI thread; a part that could not be read stays empty,
// and the worker writes nowhere else.
struct Loaded {
    std::optional<Vendor> vendor;
    std::optional<QString> phone;
};

} // namespace

// A platform passed in replaces the desktop's as a whole; without one, system() builds it from the
// context. The context is kept by reference and must outlive the screen.
TransactionDetailScreen::TransactionDetailScreen(AppContext& context, FinancialTransaction transaction,
                                                 std::optional<TransactionDetailPlatform> platform, QWidget* parent)
    : QWidget(parent), m_context(context), m_transaction(std::move(transaction)),
      m_platform(platform ? std::move(*platform) : TransactionDetailPlatform::system(context)) {
    setObjectName(QStringLiteral("TransactionDetailScreen"));
    // A plain QWidget takes no focus by default; with this the screen itself can receive the
    // Escape that keyPressEvent handles.
    setFocusPolicy(Qt::StrongFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildHero());

    m_body = new QWidget(this);
    // The effect keeps the body invisible but laid out, so the cards are not seen before the phone
    // row is settled.
    m_fade = new QGraphicsOpacityEffect(m_body);
    m_fade->setOpacity(0);
    m_body->setGraphicsEffect(m_fade);
    // Comes before setWidget below, because Qt asks that a scroll area's widget already has its
    // layout, and CardColumns puts it on the body.
    buildCards();
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_body);
    outer->addWidget(scroll, 1);
    outer->addWidget(buildActionBar());
    // buildCards only lists the cards; this call gives them their first places. showEvent repeats
    // it, when the screen sits in its window.
    placeCards();
    loadAsync();
}

TransactionDetailScreen::~TransactionDetailScreen() = default;

// ---- the hero ----

QWidget* TransactionDetailScreen::buildHero() {
    // The type sets the header's tone and icon, while the caption under the icon comes from the
    // voucher's own label, not from meta.label.
    const LedgerStyle::TypeMeta meta = LedgerStyle::typeMeta(m_transaction.type);
    auto* hero = new QFrame(this);
    hero->setObjectName(QStringLiteral("hero"));
    theme::setRole(hero, Role::toneBar, meta.color);
    auto* layout = new QVBoxLayout(hero);
    auto* top = new QHBoxLayout;
    auto* back = new QPushButton(QStringLiteral("←"), hero);
    back->setObjectName(QStringLiteral("back"));
    connect(back, &QPushButton::clicked, this, &TransactionDetailScreen::close);
    top->addWidget(back);
    auto* captions = new QVBoxLayout;
    captions->addWidget(plainLabel(QStringLiteral("Transaction Detail"), hero, Role::strong));
    m_shopName = plainLabel(QString(), hero);
    // Stays hidden until the load brings a vendor whose business name is not blank, so that no
    // empty line takes up space.
    m_shopName->hide();
    captions->addWidget(m_shopName);
    top->addLayout(captions, 1);
    auto* copyId = new QPushButton(QStringLiteral("Copy Voucher ID"), hero);
    connect(copyId, &QPushButton::clicked, this,
            [this] { copyToClipboard(m_transaction.transactionId, QStringLiteral("Voucher ID")); });
    top->addWidget(copyId);
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    auto* typeBox = new QVBoxLayout;
    typeBox->addWidget(plainLabel(meta.icon, hero, Role::headline));
    typeBox->addWidget(plainLabel(TransactionVoucher::txLabel(m_transaction.type), hero, Role::strong));
    middle->addLayout(typeBox);
    middle->addStretch(1);
    auto* amountBox = new QVBoxLayout;
    // A positive debit makes this a debit; anything else counts as a credit, even when both
    // amounts are zero. With debitAmount 500 the badge reads "DEBIT", with debitAmount 0 and
    // creditAmount 500 it reads "CREDIT". The movement card makes the same test, so the two have
    // to change together.
    const bool debit = m_transaction.debitAmount > 0;
    auto* badge = plainLabel(debit ? QStringLiteral("DEBIT") : QStringLiteral("CREDIT"), hero);
    // badgeText looks the label up by this name; if only one of the two were renamed, it would
    // return an empty string. The same holds for "heroAmount" and amountText.
    badge->setObjectName(QStringLiteral("sideBadge"));
    theme::setRole(badge, Role::solidBadge, LedgerStyle::sideColour(debit));
    auto* arrow = plainLabel(debit ? QStringLiteral("↑") : QStringLiteral("↓"), hero);
    auto* badgeRow = new QHBoxLayout;
    badgeRow->addStretch(1);
    badgeRow->addWidget(arrow);
    badgeRow->addWidget(badge);
    amountBox->addLayout(badgeRow);
    auto* amount = plainLabel(LedgerStyle::money(TransactionShare::shownAmount(m_transaction)), hero, Role::headline);
    amount->setObjectName(QStringLiteral("heroAmount"));
    amountBox->addWidget(amount, 0, Qt::AlignRight);
    amountBox->addWidget(plainLabel(m_transaction.entityName, hero), 0, Qt::AlignRight);
    amountBox->addWidget(plainLabel(TransactionShare::dateTime(m_transaction.date), hero), 0, Qt::AlignRight);
    middle->addLayout(amountBox);
    layout->addLayout(middle);

    auto* strip =
        new QPushButton(QStringLiteral("VOUCHER   ") + m_transaction.transactionId + QStringLiteral("   ⧉"), hero);
    strip->setObjectName(QStringLiteral("voucherStrip"));
    theme::setRole(strip, Role::codeButton);
    connect(strip, &QPushButton::clicked, this,
            [this] { copyToClipboard(m_transaction.transactionId, QStringLiteral("Voucher ID")); });
    layout->addWidget(strip);
    return hero;
}

// ---- the action bar ----

QWidget* TransactionDetailScreen::buildActionBar() {
    const QColor colour = LedgerStyle::typeMeta(m_transaction.type).color;
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("actionBar"));
    theme::setRole(bar, Role::footerBar);
    // Listed in the order of the Action enum, because entry i becomes m_actions[i] and the enum
    // indexes that array elsewhere. Another order here would mark the wrong button busy.
    const struct {
        QString text;
        const char* name;
        Role role;
        QColor tone;
        void (TransactionDetailScreen::*pressed)();
    } actions[] = {
        {QStringLiteral("Download PDF"), "downloadPdf", Role::primaryAction, colour,
         &TransactionDetailScreen::downloadPdf},
        {QStringLiteral("Share PDF"), "sharePdf", Role::secondaryAction, colour, &TransactionDetailScreen::sharePdf},
        {QStringLiteral("WhatsApp"), "shareWhatsApp", Role::primaryAction, tone::successBright,
         &TransactionDetailScreen::shareWhatsApp}};
    // Kept as a member because placeActionBar moves the WhatsApp button about in this grid.
    m_bar = new QGridLayout(bar);
    for (int i = 0; i < 3; ++i) {
        m_actions[i] = new BusyButton(actions[i].text, bar);
        m_actions[i]->setObjectName(QLatin1String(actions[i].name));
        theme::setRole(m_actions[i], actions[i].role, actions[i].tone);
        connect(m_actions[i], &QPushButton::clicked, this, actions[i].pressed);
        m_bar->addWidget(m_actions[i], 0, i);
    }
    return bar;
}

// A narrow window stacks "Send via WhatsApp" under the other two.
void TransactionDetailScreen::placeActionBar() {
    const bool mobile = Responsive::isMobile(this);
    m_actions[share]->setIdleText(mobile ? QStringLiteral("Share") : QStringLiteral("Share PDF"));
    m_actions[whatsApp]->setIdleText(mobile ? QStringLiteral("Send via WhatsApp") : QStringLiteral("WhatsApp"));
    // Taken out first so that the button does not hold two places in the grid. It remains a child
    // of the bar and goes either to row 1 across columns 0 and 1, or back to row 0, column 2.
    m_bar->removeWidget(m_actions[whatsApp]);
    if (mobile)
        m_bar->addWidget(m_actions[whatsApp], 1, 0, 1, 2);
    else
        m_bar->addWidget(m_actions[whatsApp], 0, 2);
}

void TransactionDetailScreen::setBusy(Action action, bool busy) { m_actions[action]->setBusy(busy); }

// Makes the voucher on a worker, then saves it among the documents and tries to open it. Success
// and failure meet at the end of the callback, where the button is freed and the signal sent.
void TransactionDetailScreen::downloadPdf() {
    // The method is public, so the check stands here and not only in the button.
    if (m_actions[download]->isBusy()) return;
    setBusy(download, true);
    // Copies for the worker, which must not read members while the GUI thread may change them:
    // m_vendor, for one, is set when the load ends. A press before that makes a voucher without
    // the vendor.
    const auto bytes = m_platform.voucherBytes;
    const FinancialTransaction t = m_transaction;
    const std::optional<Vendor> vendor = m_vendor;
    runAsync(
        this, [bytes, t, vendor] { return bytes(t, vendor); },
        [this](AsyncResult<QByteArray> result) {
            std::optional<QString> error;
            if (result.ok()) {
                // Saving and opening can throw too. The exception is turned into text here,
                // because the lines that free the button must still run.
                try {
                    FileServices* files = m_context.fileServices();
                    if (!files) throw AppException(QStringLiteral("No file services are available on this terminal"));
                    const QString path = m_files.saveInDocuments(
                        *files, TransactionShare::voucherFileName(m_transaction), *result.value);
                    // The message with the path stands in for a file that was saved but could not
                    // be opened, so it counts as a success.
                    if (!files->openFile(path)) SnackBar::showSuccess(this, QStringLiteral("Saved to ") + path);
                } catch (...) {
                    error = errorText(std::current_exception());
                }
            } else {
                error = errorText(result.error);
            }
            if (error) SnackBar::showError(this, QStringLiteral("Could not save PDF: ") + *error);
            setBusy(download, false);
            Q_EMIT actionFinished();
        });
}

// The way sharePdf takes and shareWhatsApp falls back on: bytes from a worker, a file in the
// sharing folder, then the platform's share. When the work has ended, done gets no value on
// success or else the error's text. Freeing the button is left to the caller, since two different
// buttons lead here.
void TransactionDetailScreen::runShareFallback(std::function<void(std::optional<QString> error)> done) {
    const auto bytes = m_platform.voucherBytes;
    const FinancialTransaction t = m_transaction;
    const std::optional<Vendor> vendor = m_vendor;
    runAsync(
        this, [bytes, t, vendor] { return bytes(t, vendor); },
        [this, done = std::move(done)](AsyncResult<QByteArray> result) {
            if (!result.ok()) return done(errorText(result.error));
            try {
                const QString path =
                    m_files.saveForSharing(TransactionShare::voucherFileName(m_transaction), *result.value);
                m_platform.shareFile(path, QStringLiteral("application/pdf"),
                                     TransactionShare::shareSubject(m_transaction));
            } catch (...) {
                return done(errorText(std::current_exception()));
            }
            // Stands outside the try, so that an exception thrown by done itself does not lead to
            // a second call of done.
            done(std::nullopt);
        });
}

void TransactionDetailScreen::sharePdf() {
    if (m_actions[share]->isBusy()) return;
    setBusy(share, true);
    // The button stays busy until shareFile has returned, not just while the voucher is being
    // made.
    runShareFallback([this](std::optional<QString> error) {
        if (error) SnackBar::showError(this, QStringLiteral("Could not share PDF: ") + *error);
        setBusy(share, false);
        Q_EMIT actionFinished();
    });
}

// Tries a message link to the party's phone first and shares the voucher file when that is not
// possible. The exits after the busy check all end in finish, so one press gives one
// actionFinished.
void TransactionDetailScreen::shareWhatsApp() {
    if (m_actions[whatsApp]->isBusy()) return;
    setBusy(whatsApp, true);
    // This is copied into the fallback and can run long after the method has returned, so it
    // captures nothing but the screen.
    const auto finish = [this](std::optional<QString> error) {
        if (error) SnackBar::showError(this, QStringLiteral("Could not open WhatsApp: ") + *error);
        setBusy(whatsApp, false);
        Q_EMIT actionFinished();
    };
    // Only an Indian mobile number is messaged; any other (or none) gets the voucher file instead.
    const QString cleaned = m_phone ? TransactionShare::cleanPhone(*m_phone) : QString();
    // A press before the load has ended also takes this way, because m_phone is still unset then.
    if (!TransactionShare::isMessageable(cleaned)) return runShareFallback(finish);
    bool opened = false;
    try {
        opened = m_platform.launch(
            TransactionShare::whatsAppLink(cleaned, TransactionShare::buildWhatsAppText(m_transaction, m_vendor)));
    } catch (...) {
        // A launch that throws is reported as an error, while one that returns false leads to the
        // file instead.
        return finish(errorText(std::current_exception()));
    }
    if (!opened) return runShareFallback(finish);
    finish(std::nullopt);
}

// The caption names the copied thing in the message: "Voucher ID" gives "Voucher ID copied to
// clipboard".
void TransactionDetailScreen::copyToClipboard(const QString& text, const QString& caption) {
    m_platform.copyText(text);
    SnackBar::show(this, caption + QStringLiteral(" copied to clipboard"), SnackBar::Kind::info);
}

// ---- loading ----

void TransactionDetailScreen::loadAsync() {
    // The worker gets copies of what it needs and does not touch the screen. The context goes as a
    // pointer and has to outlive the work.
    AppContext* app = &m_context;
    const EntityType kind = m_transaction.entityType;
    const QString partyId = m_transaction.entityId;
    runAsync(
        this,
        [app, kind, partyId] {
            Loaded loaded;
            // The vendor and the party are read in separate try blocks, so a failure of the first
            // does not cost the second.
            try {
                loaded.vendor = app->vendors().getCurrentVendor();
            } catch (...) {
            }
            // A party that cannot be read leaves the screen without a phone.
            try {
                // An internal entity matches neither branch, so no record is looked up and the
                // phone stays empty.
                if (kind == EntityType::customer) {
                    if (const auto c = app->customers().customers().getCustomer(partyId)) loaded.phone = c->phone;
                } else if (kind == EntityType::supplier) {
                    if (const auto s = app->purchasing().suppliers().getSupplierById(partyId)) loaded.phone = s->phone;
                }
            } catch (...) {
            }
            // A blank number counts as none: "  " becomes an empty optional, which hides the phone
            // row and sends the WhatsApp action to the file.
            if (loaded.phone && loaded.phone->trimmed().isEmpty()) loaded.phone.reset();
            return loaded;
        },
        [this](AsyncResult<Loaded> result) {
            if (result.ok()) {
                m_vendor = result.value->vendor;
                m_phone = result.value->phone;
            }
            // Set even when the load failed. This and the steps that follow must not depend on the
            // result, or the progress bar would keep running and the body would stay transparent.
            m_loaded = true;
            if (m_vendor && !m_vendor->businessName.trimmed().isEmpty()) {
                m_shopName->setText(m_vendor->businessName.trimmed());
                m_shopName->show();
            }
            showPhone();
            // The screen is the parent, so an animation still running goes with it; one that ends
            // deletes itself.
            auto* fade = new QPropertyAnimation(m_fade, "opacity", this);
            fade->setDuration(kFadeMs);
            fade->setStartValue(0.0);
            fade->setEndValue(1.0);
            fade->setEasingCurve(QEasingCurve::OutCubic);
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        });
}

// Ends the party card's waiting state: the progress bar goes whether or not a phone was found, and
// the row appears only for a customer or supplier with a number.
void TransactionDetailScreen::showPhone() {
    m_partyLoading->hide();
    const bool shown = m_phone.has_value() && m_transaction.entityType != EntityType::internal;
    if (shown) m_phoneLabel->setText(*m_phone);
    m_phoneRow->setVisible(shown);
}

// ---- what tests read ----

QString TransactionDetailScreen::shownText(const char* name) const {
    // Searches the whole widget tree below the screen, so a name looked up here has to be unique
    // within it.
    const auto* l = findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QString();
}
QString TransactionDetailScreen::badgeText() const { return shownText("sideBadge"); }
QString TransactionDetailScreen::amountText() const { return shownText("heroAmount"); }
QString TransactionDetailScreen::flowText() const {
    QStringList texts;
    // Joins the labels box by box in the order they were made; a debit begins "₹|YOUR
    // ACCOUNT|Outgoing|→". The box is not checked for null, because buildMovementCard makes it for
    // every transaction.
    for (QLabel* l : findChild<QWidget*>(QStringLiteral("flowBox"))->findChildren<QLabel*>()) texts << l->text();
    return texts.join(u'|');
}
QString TransactionDetailScreen::debitColumnText() const { return shownText("debitColumn"); }
QString TransactionDetailScreen::creditColumnText() const { return shownText("creditColumn"); }
QString TransactionDetailScreen::partyIconText() const { return shownText("partyIcon"); }
QString TransactionDetailScreen::partyBadgeText() const { return shownText("partyBadge"); }
// Asks for the row's own hidden flag; isVisible would also be false while the screen itself has
// not been shown.
bool TransactionDetailScreen::showsPhoneRow() const { return !m_phoneRow->isHidden(); }
QString TransactionDetailScreen::settlementText() const {
    // The info label exists only when the card had nothing to list, so its presence decides which
    // text is returned.
    return m_settlementInfo ? m_settlementInfo->text() : m_settlement->property("shownText").toString();
}
// buildCards asks this too, so the answer and the presence of the notes card agree. Only an empty
// text counts as no notes; one made of blanks gets a card.
bool TransactionDetailScreen::showsNotes() const { return !m_transaction.description.isEmpty(); }

// ---- closing and layout ----

void TransactionDetailScreen::close() {
    // Hides QWidget::close, so the back button and Escape ask the router to pop the screen.
    // Outside a router nothing happens.
    if (AppRouter* router = AppRouter::of(this)) router->maybePop();
}

void TransactionDetailScreen::keyPressEvent(QKeyEvent* event) {
    // Only a bare Escape closes; with a modifier, or for another key, the base class handles the
    // event.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) return close();
    QWidget::keyPressEvent(event);
}

void TransactionDetailScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The screen can be shown in another window than before, so the filter follows it: off the old
    // window, onto the new one. The QPointer turns null when the old window has been destroyed,
    // which the inner check allows for.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    // The window may have changed size since the last placing, while the screen was not in it.
    placeCards();
    placeActionBar();
}

bool TransactionDetailScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watchedWindow && event->type() == QEvent::Resize) {
        placeCards();
        placeActionBar();
    }
    // The event is passed on after the new placing; returning true would keep the window from
    // handling its own resize.
    return QWidget::eventFilter(watched, event);
}
