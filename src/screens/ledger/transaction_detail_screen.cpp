#include "screens/ledger/transaction_detail_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPropertyAnimation>
#include <QProgressBar>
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
#include "utils/file_services.h"
#include "widgets/busy_button.h"
#include "widgets/export_helper.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/system_url_opener.h"

namespace {

constexpr int kFadeMs = 420;
const QColor kCopyBlue(0x1565C0);

QString partyGlyph(EntityType type) {
    switch (type) {
    case EntityType::customer: return QStringLiteral("☺");
    case EntityType::supplier: return QStringLiteral("⌂");
    case EntityType::internal: break;
    }
    return QStringLiteral("▥");
}
// The flow's boxes know people and shops only.
QString flowGlyph(EntityType type) { return type == EntityType::customer ? QStringLiteral("☺") : QStringLiteral("⌂"); }

QString failureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QLabel* label(const QString& text, QWidget* parent, const QString& style = {}) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

struct Loaded {
    std::optional<Vendor> vendor;
    std::optional<QString> phone;
};

} // namespace

TransactionDetailPlatform TransactionDetailPlatform::system(AppContext& context) {
    AppContext* app = &context;
    TransactionDetailPlatform p;
    p.voucherBytes = [app](const FinancialTransaction& t, const std::optional<Vendor>& vendor) {
        return ExportHelper::transactionVoucherBytes(*app, t, vendor);
    };
    // The desktop's share of a PDF is its save dialog.
    p.shareFile = [app](const QString& path, const QString&, const QString&) {
        FileServices* files = app->fileServices();
        if (!files) throw AppException(QStringLiteral("No file services are available on this terminal"));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw AppException(QStringLiteral("The voucher could not be read"));
        files->sharePdf(file.readAll(), QFileInfo(path).fileName());
    };
    auto opener = std::make_shared<SystemUrlOpener>();
    p.launch = [opener](const QUrl& url) { return opener->open(url); };
    p.copyText = [](const QString& text) { QApplication::clipboard()->setText(text); };
    return p;
}

TransactionDetailScreen::TransactionDetailScreen(AppContext& context, FinancialTransaction transaction,
                                                 std::optional<TransactionDetailPlatform> platform, QWidget* parent)
    : QWidget(parent), m_context(context), m_transaction(std::move(transaction)),
      m_platform(platform ? std::move(*platform) : TransactionDetailPlatform::system(context)) {
    setObjectName(QStringLiteral("TransactionDetailScreen"));
    setFocusPolicy(Qt::StrongFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildHero());

    m_body = new QWidget(this);
    m_fade = new QGraphicsOpacityEffect(m_body);
    m_fade->setOpacity(0);
    m_body->setGraphicsEffect(m_fade);
    m_columns = new QHBoxLayout(m_body);
    m_movement = buildMovementCard();
    m_party = buildPartyCard();
    m_identity = buildIdentityCard();
    m_settlement = buildSettlementCard();
    m_notes = m_transaction.description.isEmpty() ? nullptr : buildNotesCard();
    m_audit = buildAuditCard();
    m_status = buildStatusCard();
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_body);
    outer->addWidget(scroll, 1);
    outer->addWidget(buildActionBar());
    placeCards();
    loadAsync();
}

TransactionDetailScreen::~TransactionDetailScreen() = default;

// ---- the hero ----

QWidget* TransactionDetailScreen::buildHero() {
    const LedgerStyle::TypeMeta meta = LedgerStyle::typeMeta(m_transaction.type);
    const QColor dark = QColor::fromRgba(txStyleFor(m_transaction.type).darkColor);
    auto* hero = new QFrame(this);
    hero->setObjectName(QStringLiteral("hero"));
    hero->setStyleSheet(
        QStringLiteral("#hero { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); }"
                       " #hero QLabel { color: white; }")
            .arg(dark.name(), meta.color.name()));
    auto* layout = new QVBoxLayout(hero);
    auto* top = new QHBoxLayout;
    auto* back = new QPushButton(QStringLiteral("←"), hero);
    back->setObjectName(QStringLiteral("back"));
    connect(back, &QPushButton::clicked, this, &TransactionDetailScreen::close);
    top->addWidget(back);
    auto* captions = new QVBoxLayout;
    captions->addWidget(label(QStringLiteral("Transaction Detail"), hero, QStringLiteral("font-weight: 700;")));
    m_shopName = label(QString(), hero);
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
    typeBox->addWidget(label(meta.icon, hero, QStringLiteral("font-size: 28px;")));
    typeBox->addWidget(
        label(TransactionVoucher::txLabel(m_transaction.type), hero, QStringLiteral("font-weight: 700;")));
    middle->addLayout(typeBox);
    middle->addStretch(1);
    auto* amountBox = new QVBoxLayout;
    const bool debit = m_transaction.debitAmount > 0;
    m_badge = label(debit ? QStringLiteral("DEBIT") : QStringLiteral("CREDIT"), hero,
                    QStringLiteral("background: %1; padding: 2px 6px; border-radius: 4px; font-weight: 700;")
                        .arg(debit ? QStringLiteral("#C62828") : QStringLiteral("#2E7D32")));
    auto* arrow = label(debit ? QStringLiteral("↑") : QStringLiteral("↓"), hero);
    auto* badgeRow = new QHBoxLayout;
    badgeRow->addStretch(1);
    badgeRow->addWidget(arrow);
    badgeRow->addWidget(m_badge);
    amountBox->addLayout(badgeRow);
    m_amount = label(LedgerStyle::money(TransactionShare::shownAmount(m_transaction)), hero,
                     QStringLiteral("font-size: 30px; font-weight: 800;"));
    amountBox->addWidget(m_amount, 0, Qt::AlignRight);
    amountBox->addWidget(label(m_transaction.entityName, hero), 0, Qt::AlignRight);
    amountBox->addWidget(label(TransactionShare::dateTime(m_transaction.date), hero), 0, Qt::AlignRight);
    middle->addLayout(amountBox);
    layout->addLayout(middle);

    auto* strip =
        new QPushButton(QStringLiteral("VOUCHER   ") + m_transaction.transactionId + QStringLiteral("   ⧉"), hero);
    strip->setObjectName(QStringLiteral("voucherStrip"));
    strip->setStyleSheet(QStringLiteral("font-family: monospace; text-align: left;"));
    connect(strip, &QPushButton::clicked, this,
            [this] { copyToClipboard(m_transaction.transactionId, QStringLiteral("Voucher ID")); });
    layout->addWidget(strip);
    return hero;
}

// ---- the cards ----

QFrame* TransactionDetailScreen::card(const QString& caption, bool typeColoured) {
    auto* frame = new QFrame(m_body);
    frame->setObjectName(QStringLiteral("detailCard"));
    frame->setStyleSheet(
        QStringLiteral("#detailCard { background: white; border: 1px solid #e5e7eb; border-radius: 10px; }"));
    auto* layout = new QVBoxLayout(frame);
    const QString colour =
        typeColoured ? LedgerStyle::typeMeta(m_transaction.type).color.name() : QStringLiteral("#546E7A");
    layout->addWidget(label(caption, frame, QStringLiteral("font-weight: 700; color: %1;").arg(colour)));
    return frame;
}

// A caption and its value, with a copy button when `copyCaption` is given.
static QWidget* detailRow(QWidget* parent, const QString& icon, const QString& caption, const QString& value,
                          bool monospaced, const std::function<void()>& copy) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(label(icon, row));
    auto* texts = new QVBoxLayout;
    texts->addWidget(label(caption, row, QStringLiteral("color: #6b7280; font-size: 11px;")));
    texts->addWidget(label(value, row, monospaced ? QStringLiteral("font-family: monospace;") : QString()));
    layout->addLayout(texts, 1);
    if (copy) {
        auto* button = new QPushButton(QStringLiteral("Copy"), row);
        QObject::connect(button, &QPushButton::clicked, row, copy);
        layout->addWidget(button);
    }
    return row;
}

QFrame* TransactionDetailScreen::buildMovementCard() {
    const FinancialTransaction& t = m_transaction;
    QFrame* frame = card(QStringLiteral("FINANCIAL MOVEMENT"), true);
    auto* layout = static_cast<QVBoxLayout*>(frame->layout());
    const bool debit = t.debitAmount > 0;
    m_flowBox = new QWidget(frame);
    auto* flow = new QHBoxLayout(m_flowBox);
    const auto box = [&](const QString& colour, const QString& icon, const QString& name, const QString& note) {
        auto* b = new QFrame(m_flowBox);
        b->setStyleSheet(
            QStringLiteral("QFrame { background: %1; border-radius: 8px; } QLabel { color: white; }").arg(colour));
        auto* l = new QVBoxLayout(b);
        l->addWidget(label(icon, b), 0, Qt::AlignHCenter);
        l->addWidget(label(name, b, QStringLiteral("font-weight: 700;")), 0, Qt::AlignHCenter);
        l->addWidget(label(note, b), 0, Qt::AlignHCenter);
        return b;
    };
    const QString party = flowGlyph(t.entityType);
    const QString chip = LedgerStyle::money(TransactionShare::shownAmount(t));
    auto* middle = new QVBoxLayout;
    if (debit) {
        flow->addWidget(box(QStringLiteral("#C62828"), QStringLiteral("₹"), QStringLiteral("YOUR ACCOUNT"),
                            QStringLiteral("Outgoing")),
                        1);
        middle->addWidget(label(QStringLiteral("→"), m_flowBox), 0, Qt::AlignHCenter);
    } else {
        flow->addWidget(box(QStringLiteral("#2E7D32"), party, t.entityName.toUpper(), QStringLiteral("Incoming")), 1);
        middle->addWidget(label(QStringLiteral("←"), m_flowBox), 0, Qt::AlignHCenter);
    }
    middle->addWidget(
        label(chip, m_flowBox,
              QStringLiteral("color: %1; font-weight: 700;").arg(LedgerStyle::typeMeta(t.type).color.name())),
        0, Qt::AlignHCenter);
    flow->addLayout(middle);
    if (debit)
        flow->addWidget(box(QStringLiteral("#1565C0"), party, t.entityName.toUpper(), QStringLiteral("Received")), 1);
    else
        flow->addWidget(box(QStringLiteral("#1565C0"), QStringLiteral("₹"), QStringLiteral("YOUR ACCOUNT"),
                            QStringLiteral("Received")),
                        1);
    layout->addWidget(m_flowBox);

    auto* columns = new QHBoxLayout;
    const auto column = [&](const QString& caption, double amount, const QString& colour) {
        auto* c = new QVBoxLayout;
        c->addWidget(label(caption, frame, QStringLiteral("color: #6b7280; font-size: 11px;")));
        QLabel* value = amount > 0 ? label(LedgerStyle::money(amount), frame,
                                           QStringLiteral("font-size: 20px; font-weight: 700; color: %1;").arg(colour))
                                   : label(QStringLiteral("—"), frame, QStringLiteral("color: #9ca3af;"));
        c->addWidget(value);
        columns->addLayout(c, 1);
        return value;
    };
    m_debitColumn = column(QStringLiteral("DEBIT (−)"), t.debitAmount, QStringLiteral("#C62828"));
    m_creditColumn = column(QStringLiteral("CREDIT (+)"), t.creditAmount, QStringLiteral("#2E7D32"));
    layout->addLayout(columns);
    return frame;
}

QFrame* TransactionDetailScreen::buildPartyCard() {
    const FinancialTransaction& t = m_transaction;
    QFrame* frame = card(QStringLiteral("PARTY DETAILS"), true);
    auto* layout = static_cast<QVBoxLayout*>(frame->layout());
    auto* head = new QHBoxLayout;
    m_partyIcon = label(partyGlyph(t.entityType), frame, QStringLiteral("font-size: 22px;"));
    head->addWidget(m_partyIcon);
    auto* texts = new QVBoxLayout;
    texts->addWidget(label(t.entityName, frame, QStringLiteral("font-weight: 700;")));
    m_partyBadge = label(storedEnumName(t.entityType).toUpper(), frame,
                         QStringLiteral("background: #eef2ff; padding: 1px 6px; border-radius: 4px;"));
    texts->addWidget(m_partyBadge, 0, Qt::AlignLeft);
    texts->addWidget(label(QStringLiteral("ID: ") + t.entityId, frame, QStringLiteral("color: #6b7280;")));
    head->addLayout(texts, 1);
    layout->addLayout(head);
    auto* progress = new QProgressBar(frame);
    progress->setRange(0, 0);
    progress->setMaximumHeight(3);
    progress->setTextVisible(false);
    m_partyLoading = progress;
    layout->addWidget(progress);
    m_phoneRow = new QWidget(frame);
    auto* phone = new QHBoxLayout(m_phoneRow);
    phone->setContentsMargins(0, 0, 0, 0);
    phone->addWidget(label(QStringLiteral("☎"), m_phoneRow));
    m_phoneLabel = label(QString(), m_phoneRow);
    phone->addWidget(m_phoneLabel, 1);
    auto* copy = new QPushButton(QStringLiteral("Copy number"), m_phoneRow);
    connect(copy, &QPushButton::clicked, this, [this] {
        if (m_phone) copyToClipboard(*m_phone, QStringLiteral("Phone number"));
    });
    phone->addWidget(copy);
    m_phoneRow->hide();
    layout->addWidget(m_phoneRow);
    return frame;
}

QFrame* TransactionDetailScreen::buildIdentityCard() {
    const FinancialTransaction& t = m_transaction;
    QFrame* frame = card(QStringLiteral("VOUCHER IDENTITY"), true);
    auto* layout = frame->layout();
    layout->addWidget(
        detailRow(frame, QStringLiteral("#"), QStringLiteral("Voucher No"), t.transactionId, true,
                  [this] { copyToClipboard(m_transaction.transactionId, QStringLiteral("Voucher ID")); }));
    layout->addWidget(detailRow(frame, QStringLiteral("🕒"), QStringLiteral("Date & Time"),
                                TransactionShare::dateTime(t.date), false, {}));
    layout->addWidget(detailRow(frame, QStringLiteral("🏷"), QStringLiteral("Type"),
                                TransactionVoucher::txLabel(t.type), false, {}));
    if (t.referenceId && !t.referenceId->isEmpty())
        layout->addWidget(
            detailRow(frame, QStringLiteral("↗"), QStringLiteral("Linked Document"), *t.referenceId, true,
                      [this] { copyToClipboard(*m_transaction.referenceId, QStringLiteral("Reference ID")); }));
    return frame;
}

QFrame* TransactionDetailScreen::buildSettlementCard() {
    const FinancialTransaction& t = m_transaction;
    QFrame* frame = card(QStringLiteral("SETTLEMENT"), true);
    auto* layout = frame->layout();
    QStringList shown;
    if (!t.paymentMode.isEmpty()) {
        layout->addWidget(detailRow(frame, LedgerStyle::payModeGlyph(t.paymentMode), QStringLiteral("Payment Mode"),
                                    t.paymentMode.toUpper(), false, {}));
        shown << t.paymentMode.toUpper();
    }
    if (t.referenceNo && !t.referenceNo->isEmpty()) {
        layout->addWidget(
            detailRow(frame, QStringLiteral("↺"), QStringLiteral("Reference No"), *t.referenceNo, true,
                      [this] { copyToClipboard(*m_transaction.referenceNo, QStringLiteral("Reference No")); }));
        shown << *t.referenceNo;
    }
    if (t.bankAccountName && !t.bankAccountName->isEmpty()) {
        layout->addWidget(
            detailRow(frame, QStringLiteral("≡"), QStringLiteral("Bank Account"), *t.bankAccountName, false, {}));
        shown << *t.bankAccountName;
    }
    if (shown.isEmpty()) {
        m_settlementInfo =
            label(QStringLiteral("No settlement details recorded."), frame, QStringLiteral("color: #6b7280;"));
        layout->addWidget(m_settlementInfo);
    }
    frame->setProperty("shownText", shown.join(u'|'));
    return frame;
}

QFrame* TransactionDetailScreen::buildNotesCard() {
    QFrame* frame = card(QStringLiteral("NOTES & DESCRIPTION"), false);
    QLabel* text = label(m_transaction.description, frame);
    text->setWordWrap(true);
    frame->layout()->addWidget(text);
    return frame;
}

QFrame* TransactionDetailScreen::buildAuditCard() {
    const FinancialTransaction& t = m_transaction;
    QFrame* frame = card(QStringLiteral("AUDIT TRAIL"), false);
    const auto stamp = [](const QDateTime& at, const QString& by) {
        return TransactionShare::dateTime(at) + (by.isEmpty() ? QString() : QStringLiteral("\nby ") + by);
    };
    frame->layout()->addWidget(detailRow(frame, QStringLiteral("+"), QStringLiteral("Created On"),
                                         stamp(t.createdAt, t.createdBy), false, {}));
    frame->layout()->addWidget(detailRow(frame, QStringLiteral("✎"), QStringLiteral("Last Modified"),
                                         stamp(t.lastModifiedAt, t.lastModifiedBy), false, {}));
    return frame;
}

QFrame* TransactionDetailScreen::buildStatusCard() {
    QFrame* frame = card(QStringLiteral("STATUS"), false);
    const bool synced = m_transaction.isSynced;
    const QString colour = synced ? QStringLiteral("#2E7D32") : QStringLiteral("#E65100");
    auto* row = new QHBoxLayout;
    row->addWidget(
        label(synced ? QStringLiteral("☁✓") : QStringLiteral("⇪"), frame, QStringLiteral("color: %1;").arg(colour)));
    auto* texts = new QVBoxLayout;
    texts->addWidget(label(synced ? QStringLiteral("Synced to Cloud") : QStringLiteral("Pending Sync"), frame,
                           QStringLiteral("color: %1; font-weight: 700;").arg(colour)));
    texts->addWidget(label(synced ? QStringLiteral("Data is backed up") : QStringLiteral("Will sync when connected"),
                           frame, QStringLiteral("color: %1;").arg(colour)));
    row->addLayout(texts, 1);
    static_cast<QVBoxLayout*>(frame->layout())->addLayout(row);
    return frame;
}

// Desktop-wide: the party, settlement, notes and audit on the left (3 parts), the movement, identity
// and status on the right (2 parts). Otherwise one column in the reading order.
void TransactionDetailScreen::placeCards() {
    const bool two = Responsive::isDesktop(this);
    if (m_left && two == m_twoColumn) return;
    m_twoColumn = two;
    if (!m_left) {
        auto* left = new QWidget(m_body);
        auto* right = new QWidget(m_body);
        m_left = new QVBoxLayout(left);
        m_right = new QVBoxLayout(right);
        m_left->setContentsMargins(0, 0, 0, 0);
        m_right->setContentsMargins(0, 0, 0, 0);
        m_divider = new QFrame(m_body);
        m_divider->setFrameShape(QFrame::VLine);
        m_columns->addWidget(left, 3);
        m_columns->addWidget(m_divider);
        m_columns->addWidget(right, 2);
    }
    for (QVBoxLayout* column : {m_left, m_right})
        while (QLayoutItem* item = column->takeAt(0)) delete item; // the cards stay, only their places go
    const auto add = [](QVBoxLayout* column, QFrame* c) {
        if (c) column->addWidget(c);
    };
    if (two) {
        for (QFrame* c : {m_party, m_settlement, m_notes, m_audit}) add(m_left, c);
        for (QFrame* c : {m_movement, m_identity, m_status}) add(m_right, c);
    } else {
        for (QFrame* c : {m_movement, m_party, m_identity, m_settlement, m_notes, m_audit, m_status}) add(m_left, c);
    }
    m_left->addStretch(1);
    m_right->addStretch(1);
    m_divider->setVisible(two);
    m_right->parentWidget()->setVisible(two);
}

// ---- the action bar ----

QWidget* TransactionDetailScreen::buildActionBar() {
    const QString colour = LedgerStyle::typeMeta(m_transaction.type).color.name();
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("actionBar"));
    bar->setStyleSheet(QStringLiteral("#actionBar { background: white; border-top: 1px solid #e5e7eb; }"));
    m_download = new BusyButton(QStringLiteral("Download PDF"), bar);
    m_share = new BusyButton(QStringLiteral("Share PDF"), bar);
    m_whatsApp = new BusyButton(QStringLiteral("WhatsApp"), bar);
    m_download->setStyleSheet(QStringLiteral("background: %1; color: white;").arg(colour));
    m_share->setStyleSheet(QStringLiteral("border: 1px solid %1; color: %1;").arg(colour));
    m_whatsApp->setStyleSheet(QStringLiteral("background: #25D366; color: white;"));
    connect(m_download, &QPushButton::clicked, this, &TransactionDetailScreen::downloadPdf);
    connect(m_share, &QPushButton::clicked, this, &TransactionDetailScreen::sharePdf);
    connect(m_whatsApp, &QPushButton::clicked, this, &TransactionDetailScreen::shareWhatsApp);
    m_bar = new QGridLayout(bar);
    m_bar->addWidget(m_download, 0, 0);
    m_bar->addWidget(m_share, 0, 1);
    m_bar->addWidget(m_whatsApp, 0, 2);
    return bar;
}

// A narrow window stacks "Send via WhatsApp" under the other two.
void TransactionDetailScreen::placeActionBar() {
    const bool mobile = Responsive::isMobile(this);
    m_share->setIdleText(mobile ? QStringLiteral("Share") : QStringLiteral("Share PDF"));
    m_whatsApp->setIdleText(mobile ? QStringLiteral("Send via WhatsApp") : QStringLiteral("WhatsApp"));
    m_bar->removeWidget(m_whatsApp);
    if (mobile)
        m_bar->addWidget(m_whatsApp, 1, 0, 1, 2);
    else
        m_bar->addWidget(m_whatsApp, 0, 2);
}

void TransactionDetailScreen::setBusy(Action action, bool busy) {
    m_busy[action] = busy;
    BusyButton* buttons[] = {m_download, m_share, m_whatsApp};
    buttons[action]->setBusy(busy);
}

void TransactionDetailScreen::downloadPdf() {
    if (m_busy[download]) return;
    setBusy(download, true);
    const auto bytes = m_platform.voucherBytes;
    const FinancialTransaction t = m_transaction;
    const std::optional<Vendor> vendor = m_vendor;
    runAsync(
        this, [bytes, t, vendor] { return bytes(t, vendor); },
        [this](AsyncResult<QByteArray> result) {
            std::optional<QString> error;
            if (result.ok()) {
                try {
                    FileServices* files = m_context.fileServices();
                    if (!files) throw AppException(QStringLiteral("No file services are available on this terminal"));
                    const QString path = m_files.saveInDocuments(
                        *files, TransactionShare::voucherFileName(m_transaction), *result.value);
                    files->openFile(path);
                } catch (...) {
                    error = failureText(std::current_exception());
                }
            } else {
                error = failureText(result.error);
            }
            if (error) SnackBar::showError(this, QStringLiteral("Could not save PDF: ") + *error);
            setBusy(download, false);
            Q_EMIT actionFinished();
        });
}

void TransactionDetailScreen::runShareFallback(std::function<void(std::optional<QString> error)> done) {
    const auto bytes = m_platform.voucherBytes;
    const FinancialTransaction t = m_transaction;
    const std::optional<Vendor> vendor = m_vendor;
    runAsync(
        this, [bytes, t, vendor] { return bytes(t, vendor); },
        [this, done = std::move(done)](AsyncResult<QByteArray> result) {
            if (!result.ok()) return done(failureText(result.error));
            try {
                const QString path =
                    m_files.saveForSharing(TransactionShare::voucherFileName(m_transaction), *result.value);
                m_platform.shareFile(path, QStringLiteral("application/pdf"),
                                     TransactionShare::shareSubject(m_transaction));
            } catch (...) {
                return done(failureText(std::current_exception()));
            }
            done(std::nullopt);
        });
}

void TransactionDetailScreen::sharePdf() {
    if (m_busy[share]) return;
    setBusy(share, true);
    runShareFallback([this](std::optional<QString> error) {
        if (error) SnackBar::showError(this, QStringLiteral("Could not share PDF: ") + *error);
        setBusy(share, false);
        Q_EMIT actionFinished();
    });
}

void TransactionDetailScreen::shareWhatsApp() {
    if (m_busy[whatsApp]) return;
    setBusy(whatsApp, true);
    const auto finish = [this](std::optional<QString> error) {
        if (error) SnackBar::showError(this, QStringLiteral("Could not open WhatsApp: ") + *error);
        setBusy(whatsApp, false);
        Q_EMIT actionFinished();
    };
    // Only an Indian mobile number is messaged; any other (or none) gets the voucher file instead.
    const QString cleaned = m_phone ? TransactionShare::cleanPhone(*m_phone) : QString();
    if (!TransactionShare::isMessageable(cleaned)) return runShareFallback(finish);
    bool opened = false;
    try {
        opened = m_platform.launch(
            TransactionShare::whatsAppLink(cleaned, TransactionShare::buildWhatsAppText(m_transaction, m_vendor)));
    } catch (...) {
        return finish(failureText(std::current_exception()));
    }
    if (!opened) return runShareFallback(finish);
    finish(std::nullopt);
}

void TransactionDetailScreen::copyToClipboard(const QString& text, const QString& caption) {
    m_platform.copyText(text);
    SnackBar::show(this, caption + QStringLiteral(" copied to clipboard"), SnackBar::Kind::info);
}

// ---- loading ----

void TransactionDetailScreen::loadAsync() {
    AppContext* app = &m_context;
    const EntityType kind = m_transaction.entityType;
    const QString partyId = m_transaction.entityId;
    runAsync(
        this,
        [app, kind, partyId] {
            Loaded loaded;
            try {
                loaded.vendor = app->vendors().getCurrentVendor();
            } catch (...) {
            }
            // A party that cannot be read leaves the screen without a phone.
            try {
                if (kind == EntityType::customer) {
                    if (const auto c = app->customers().customers().getCustomer(partyId)) loaded.phone = c->phone;
                } else if (kind == EntityType::supplier) {
                    if (const auto s = app->purchasing().suppliers().getSupplierById(partyId)) loaded.phone = s->phone;
                }
            } catch (...) {
            }
            if (loaded.phone && loaded.phone->trimmed().isEmpty()) loaded.phone.reset();
            return loaded;
        },
        [this](AsyncResult<Loaded> result) {
            if (result.ok()) {
                m_vendor = result.value->vendor;
                m_phone = result.value->phone;
            }
            m_loaded = true;
            if (m_vendor && !m_vendor->businessName.trimmed().isEmpty()) {
                m_shopName->setText(m_vendor->businessName.trimmed());
                m_shopName->show();
            }
            showPhone();
            auto* fade = new QPropertyAnimation(m_fade, "opacity", this);
            fade->setDuration(kFadeMs);
            fade->setStartValue(0.0);
            fade->setEndValue(1.0);
            fade->setEasingCurve(QEasingCurve::OutCubic);
            fade->start(QAbstractAnimation::DeleteWhenStopped);
            Q_EMIT loadFinished();
        });
}

void TransactionDetailScreen::showPhone() {
    m_partyLoading->hide();
    const bool shown = m_phone.has_value() && m_transaction.entityType != EntityType::internal;
    if (shown) m_phoneLabel->setText(*m_phone);
    m_phoneRow->setVisible(shown);
}

// ---- what tests read ----

QString TransactionDetailScreen::badgeText() const { return m_badge->text(); }
QString TransactionDetailScreen::amountText() const { return m_amount->text(); }
QString TransactionDetailScreen::flowText() const {
    QStringList texts;
    for (QLabel* l : m_flowBox->findChildren<QLabel*>()) texts << l->text();
    return texts.join(u'|');
}
QString TransactionDetailScreen::debitColumnText() const { return m_debitColumn->text(); }
QString TransactionDetailScreen::creditColumnText() const { return m_creditColumn->text(); }
QString TransactionDetailScreen::partyIconText() const { return m_partyIcon->text(); }
QString TransactionDetailScreen::partyBadgeText() const { return m_partyBadge->text(); }
bool TransactionDetailScreen::showsPhoneRow() const { return !m_phoneRow->isHidden(); }
QString TransactionDetailScreen::settlementText() const {
    return m_settlementInfo ? m_settlementInfo->text() : m_settlement->property("shownText").toString();
}
bool TransactionDetailScreen::showsNotes() const { return m_notes != nullptr; }

// ---- closing and layout ----

void TransactionDetailScreen::close() {
    if (AppRouter* router = AppRouter::of(this)) router->maybePop();
}

void TransactionDetailScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) return close();
    QWidget::keyPressEvent(event);
}

void TransactionDetailScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (window() != m_watchedWindow) {
        if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    placeCards();
    placeActionBar();
}

bool TransactionDetailScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watchedWindow && event->type() == QEvent::Resize) {
        placeCards();
        placeActionBar();
    }
    return QWidget::eventFilter(watched, event);
}
