// The detail screen's cards (movement, party, identity, settlement, notes, audit, status) and
// their places in one column or two.

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>
#include <utility>
#include <vector>

#include "screens/ledger/ledger_style.h"
#include "screens/ledger/transaction_detail_screen.h"
#include "screens/ledger/transaction_share.h"
#include "services/documents/transaction_voucher.h"
#include "widgets/responsive.h"
#include "widgets/plain_label.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

// An internal entity, or a value outside the enum, gets "▥" here, whereas flowGlyph gives it the
// "⌂" of a supplier.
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

// A caption and its value, with a copy button when `copy` is given.
QWidget* detailRow(QWidget* parent, const QString& icon, const QString& caption, const QString& value,
                   bool monospaced, const std::function<void()>& copy) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(plainLabel(icon, row));
    auto* texts = new QVBoxLayout;
    texts->addWidget(plainLabel(caption, row, Role::caption));
    texts->addWidget(monospaced ? plainLabel(value, row, Role::code) : plainLabel(value, row));
    layout->addLayout(texts, 1);
    if (copy) {
        auto* button = new QPushButton(QStringLiteral("Copy"), row);
        // The row is the connection's context, so the callback is dropped when the row goes. The
        // callbacks given here capture the screen, which owns the row.
        QObject::connect(button, &QPushButton::clicked, row, copy);
        layout->addWidget(button);
    }
    return row;
}

} // namespace

// The frame shared by the cards: a title in a vertical layout, which the builders fetch back
// through layout() and fill. The frame is a child of m_body, so the body has to exist first.
QFrame* TransactionDetailScreen::card(const QString& caption, bool typeColoured) {
    auto* frame = new QFrame(m_body);
    frame->setObjectName(QStringLiteral("detailCard"));
    theme::setRole(frame, Role::card);
    auto* layout = new QVBoxLayout(frame);
    const QColor colour = typeColoured ? LedgerStyle::typeMeta(m_transaction.type).color : tone::inkMuted;
    layout->addWidget(plainLabel(caption, frame, Role::strong, colour));
    return frame;
}

// Shows the two sides of the movement, with the amount between them, and below them the debit and
// credit columns. For a debit your account stands on the left, marked "Outgoing", and the party on
// the right; for a credit the two change places.
QFrame* TransactionDetailScreen::buildMovementCard() {
    const FinancialTransaction& t = m_transaction;
    QFrame* frame = card(QStringLiteral("FINANCIAL MOVEMENT"), true);
    auto* layout = static_cast<QVBoxLayout*>(frame->layout());
    // The same test as in the hero, so that the badge and the flow agree on the side.
    const bool debit = t.debitAmount > 0;
    auto* flowBox = new QWidget(frame);
    flowBox->setObjectName(QStringLiteral("flowBox"));
    auto* flow = new QHBoxLayout(flowBox);
    // Makes one side of the flow from three centred labels. They sit below flowBox in the widget
    // tree, which is how flowText finds them. The lambda captures by reference and is used only
    // inside this method.
    const auto box = [&](const QColor& colour, const QString& icon, const QString& name, const QString& note) {
        auto* b = new QFrame(flowBox);
        theme::setRole(b, Role::bannerCard, colour);
        auto* l = new QVBoxLayout(b);
        l->addWidget(plainLabel(icon, b), 0, Qt::AlignHCenter);
        l->addWidget(plainLabel(name, b, Role::strong), 0, Qt::AlignHCenter);
        l->addWidget(plainLabel(note, b), 0, Qt::AlignHCenter);
        return b;
    };
    const QString party = flowGlyph(t.entityType);
    // The same amount as in the hero, so the two places cannot differ.
    const QString chip = LedgerStyle::money(TransactionShare::shownAmount(t));
    auto* middle = new QVBoxLayout;
    if (debit) {
        flow->addWidget(box(LedgerStyle::sideColour(true), QStringLiteral("₹"), QStringLiteral("YOUR ACCOUNT"),
                            QStringLiteral("Outgoing")),
                        1);
        middle->addWidget(plainLabel(QStringLiteral("→"), flowBox), 0, Qt::AlignHCenter);
    } else {
        flow->addWidget(box(LedgerStyle::sideColour(false), party, t.entityName.toUpper(), QStringLiteral("Incoming")),
                        1);
        middle->addWidget(plainLabel(QStringLiteral("←"), flowBox), 0, Qt::AlignHCenter);
    }
    middle->addWidget(plainLabel(chip, flowBox, Role::strong, LedgerStyle::typeMeta(t.type).color), 0,
                      Qt::AlignHCenter);
    flow->addLayout(middle);
    if (debit)
        flow->addWidget(box(tone::accent, party, t.entityName.toUpper(), QStringLiteral("Received")), 1);
    else
        flow->addWidget(
            box(tone::accent, QStringLiteral("₹"), QStringLiteral("YOUR ACCOUNT"), QStringLiteral("Received")), 1);
    layout->addWidget(flowBox);

    auto* columns = new QHBoxLayout;
    // An amount of zero or less shows as a faint dash: a credit of 500 gives "—" under DEBIT and
    // "₹500.00" under CREDIT. The name is the one that debitColumnText and creditColumnText look
    // up, so it is set on either form of the label.
    const auto column = [&](const char* name, const QString& caption, double amount, const QColor& colour) {
        auto* c = new QVBoxLayout;
        c->addWidget(plainLabel(caption, frame, Role::caption));
        QLabel* value = amount > 0 ? plainLabel(LedgerStyle::money(amount), frame, Role::headline, colour)
                                   : plainLabel(QStringLiteral("—"), frame, Role::faint);
        value->setObjectName(QString::fromLatin1(name));
        c->addWidget(value);
        columns->addLayout(c, 1);
    };
    column("debitColumn", QStringLiteral("DEBIT (−)"), t.debitAmount, LedgerStyle::sideColour(true));
    column("creditColumn", QStringLiteral("CREDIT (+)"), t.creditAmount, LedgerStyle::sideColour(false));
    layout->addLayout(columns);
    return frame;
}

// Built before the party's record has been read: the name and the ID come from the transaction
// itself. The phone row starts hidden under a running progress bar, and showPhone settles both
// when the load ends.
QFrame* TransactionDetailScreen::buildPartyCard() {
    const FinancialTransaction& t = m_transaction;
    QFrame* frame = card(QStringLiteral("PARTY DETAILS"), true);
    auto* layout = static_cast<QVBoxLayout*>(frame->layout());
    auto* head = new QHBoxLayout;
    auto* icon = plainLabel(partyGlyph(t.entityType), frame, Role::headline);
    icon->setObjectName(QStringLiteral("partyIcon"));
    head->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->addWidget(plainLabel(t.entityName, frame, Role::strong));
    // Takes the stored enum name in upper case, not the wording of LedgerStyle::entityLabel.
    auto* badge = plainLabel(storedEnumName(t.entityType).toUpper(), frame, Role::badge, tone::indigo);
    badge->setObjectName(QStringLiteral("partyBadge"));
    texts->addWidget(badge, 0, Qt::AlignLeft);
    texts->addWidget(plainLabel(QStringLiteral("ID: ") + t.entityId, frame, Role::muted));
    head->addLayout(texts, 1);
    layout->addLayout(head);
    auto* progress = new QProgressBar(frame);
    // A range from 0 to 0 turns the bar into an endless busy indicator, as the load has no
    // measurable progress.
    progress->setRange(0, 0);
    progress->setMaximumHeight(3);
    progress->setTextVisible(false);
    m_partyLoading = progress;
    layout->addWidget(progress);
    m_phoneRow = new QWidget(frame);
    auto* phone = new QHBoxLayout(m_phoneRow);
    phone->setContentsMargins(0, 0, 0, 0);
    phone->addWidget(plainLabel(QStringLiteral("☎"), m_phoneRow));
    m_phoneLabel = plainLabel(QString(), m_phoneRow);
    phone->addWidget(m_phoneLabel, 1);
    auto* copy = new QPushButton(QStringLiteral("Copy number"), m_phoneRow);
    // Reads m_phone at the press, because it is still empty when the card is built. The check
    // keeps an unset number from being dereferenced.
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
    // The copy callback runs long after this method has returned, so it captures the screen and
    // reads the member instead of the local t.
    layout->addWidget(
        detailRow(frame, QStringLiteral("#"), QStringLiteral("Voucher No"), t.transactionId, true,
                  [this] { copyToClipboard(m_transaction.transactionId, QStringLiteral("Voucher ID")); }));
    layout->addWidget(detailRow(frame, QStringLiteral("🕒"), QStringLiteral("Date & Time"),
                                TransactionShare::dateTime(t.date), false, {}));
    layout->addWidget(detailRow(frame, QStringLiteral("🏷"), QStringLiteral("Type"),
                                TransactionVoucher::txLabel(t.type), false, {}));
    // A missing or empty reference adds no row. The transaction does not change after
    // construction, so the callback may dereference referenceId without testing it again.
    if (t.referenceId && !t.referenceId->isEmpty())
        layout->addWidget(
            detailRow(frame, QStringLiteral("↗"), QStringLiteral("Linked Document"), *t.referenceId, true,
                      [this] { copyToClipboard(*m_transaction.referenceId, QStringLiteral("Reference ID")); }));
    return frame;
}

// Lists the payment mode, reference number and bank account that are recorded. Each one adds a row
// and also an entry in shown, so the two must be kept in step: a mode "upi" with the reference
// "12345" and no bank account gives "UPI|12345".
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
    // An empty list means that none of the three was recorded. Only then is m_settlementInfo set;
    // otherwise it stays null, and settlementText goes by that.
    if (shown.isEmpty()) {
        m_settlementInfo = plainLabel(QStringLiteral("No settlement details recorded."), frame, Role::muted);
        layout->addWidget(m_settlementInfo);
    }
    // Keeps the listed values on the frame for settlementText, which saves it from picking them
    // out of the rows' labels.
    frame->setProperty("shownText", shown.join(u'|'));
    return frame;
}

QFrame* TransactionDetailScreen::buildNotesCard() {
    QFrame* frame = card(QStringLiteral("NOTES & DESCRIPTION"), false);
    QLabel* text = plainLabel(m_transaction.description, frame);
    // Without wrapping, the label would ask for the width of its longest line and a long
    // description would widen the whole body.
    text->setWordWrap(true);
    frame->layout()->addWidget(text);
    return frame;
}

QFrame* TransactionDetailScreen::buildAuditCard() {
    const FinancialTransaction& t = m_transaction;
    QFrame* frame = card(QStringLiteral("AUDIT TRAIL"), false);
    // An empty name leaves the date alone; otherwise "by " and the name follow on a second line.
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
    // One flag sets the icon, both texts and the colour. It is read once, from the screen's own
    // copy of the transaction, so a sync that ends later does not change the card.
    const bool synced = m_transaction.isSynced;
    const QColor colour = synced ? tone::success : tone::warning;
    auto* row = new QHBoxLayout;
    row->addWidget(plainLabel(synced ? QStringLiteral("☁✓") : QStringLiteral("⇪"), frame, Role::toneText, colour));
    auto* texts = new QVBoxLayout;
    texts->addWidget(plainLabel(synced ? QStringLiteral("Synced to Cloud") : QStringLiteral("Pending Sync"), frame,
                                Role::strong, colour));
    texts->addWidget(
        plainLabel(synced ? QStringLiteral("Data is backed up") : QStringLiteral("Will sync when connected"), frame,
                   Role::toneText, colour));
    row->addLayout(texts, 1);
    // layout() returns a plain QLayout, which has no addLayout. The cast holds because card()
    // gives the frame a QVBoxLayout.
    static_cast<QVBoxLayout*>(frame->layout())->addLayout(row);
    return frame;
}

// The body's cards in one column in their reading order or, desktop-wide, in two: those kept left
// (3 parts) and those that go right (2 parts), a line between them.
class TransactionDetailScreen::CardColumns : public QObject {
public:
    // A child of the body, so it is deleted with it. The constructor puts the outer row on the
    // body, which must not have a layout yet, and leaves both columns empty until place is called.
    explicit CardColumns(QWidget* body) : QObject(body) {
        auto* row = new QHBoxLayout(body);
        auto* left = new QWidget(body);
        auto* right = new QWidget(body);
        m_left = new QVBoxLayout(left);
        m_right = new QVBoxLayout(right);
        m_left->setContentsMargins(0, 0, 0, 0);
        m_right->setContentsMargins(0, 0, 0, 0);
        m_divider = new QFrame(body);
        m_divider->setFrameShape(QFrame::VLine);
        row->addWidget(left, 3);
        row->addWidget(m_divider);
        row->addWidget(right, 2);
    }
    // The next card in reading order, and whether a wide window puts it in the right column.
    void add(QFrame* card, bool right) { m_cards.push_back({card, right}); }
    // Also false before the first place, when no column has been filled.
    bool two() const { return m_two.value_or(false); }
    void place(bool two) {
        // m_two starts empty, and an empty optional equals neither true nor false, so the first
        // call does the layout whatever it is given. Later calls with an unchanged value return
        // here, which matters because each resize of the window leads to one.
        if (m_two == two) return;
        m_two = two;
        // Emptying the columns also removes the stretch added last time; otherwise one more would
        // pile up between the cards at each change.
        for (QVBoxLayout* column : {m_left, m_right})
            while (QLayoutItem* item = column->takeAt(0)) delete item; // the cards stay, only their places go
        // With two columns, movement, identity and status go right, while party, settlement, notes
        // and audit stay left. With one, the flag is ignored and all cards go left in the order
        // they were added.
        for (const auto& [card, right] : m_cards) (two && right ? m_right : m_left)->addWidget(card);
        // Takes up the spare height at the end, so that the cards keep to the top of the column
        // instead of spreading over it.
        m_left->addStretch(1);
        m_right->addStretch(1);
        m_divider->setVisible(two);
        // With one column the right side holds no card; hiding its widget gives the left side the
        // full width.
        m_right->parentWidget()->setVisible(two);
    }

private:
    // Only refers to the cards, which belong to their parent widgets. The order is the reading
    // order, and the flag says whether a card goes right.
    std::vector<std::pair<QFrame*, bool>> m_cards;
    QVBoxLayout* m_left;
    QVBoxLayout* m_right;
    QFrame* m_divider;
    std::optional<bool> m_two;
};

void TransactionDetailScreen::buildCards() {
    // Made before the cards, which are handed to it one by one. Nothing is placed here; the
    // constructor calls placeCards afterwards.
    m_columns = new CardColumns(m_body);
    // Built in reading order, the one a narrow window shows them in.
    m_columns->add(buildMovementCard(), true);
    m_columns->add(buildPartyCard(), false);
    m_columns->add(buildIdentityCard(), true);
    // Kept in a member because settlementText reads the property set on this frame.
    m_settlement = buildSettlementCard();
    m_columns->add(m_settlement, false);
    // An empty description adds no card, so the columns hold either six cards or seven.
    if (showsNotes()) m_columns->add(buildNotesCard(), false);
    m_columns->add(buildAuditCard(), false);
    m_columns->add(buildStatusCard(), true);
}

bool TransactionDetailScreen::isTwoColumn() const { return m_columns->two(); }

// Goes by isDesktop, while placeActionBar goes by isMobile, so a window that is neither shows one
// column of cards over three buttons in a row.
void TransactionDetailScreen::placeCards() { m_columns->place(Responsive::isDesktop(this)); }
