/*
 * Shows the given accounts grouped by type and hands back the one picked. Typing stores the query
 * and calls renderList, which refills m_shown and then gives the model one item for each entry.
 * The painting and choosing callbacks use a model row as an index into m_shown, so the two have to
 * keep the same order and length. A click on an account and Enter in the search field both end in
 * choose, which records the account, accepts the sheet and emits the signal.
 */
#include "screens/accounting/account_picker_sheet.h"
#include "screens/accounting/account_types.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "screens/accounting/journal_widgets.h"
#include "widgets/journal_painted_rows.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

using JournalWidgets::label;

AccountPickerSheet::AccountPickerSheet(std::vector<Account> accounts, std::optional<Account> current, QWidget* context)
    : BottomSheet(context, QStringLiteral("accountPickerSheet"), {QStringLiteral("accountPickerCard"), 0.78, true}),
      m_accounts(std::move(accounts)), m_current(std::move(current)) {
    addHandle();
    QVBoxLayout* column = this->column();
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(label(QStringLiteral("Select Account"), QStringLiteral("sheetTitle"), card(),
                              Role::title),
                        1);
    titleRow->addWidget(JournalWidgets::button<QToolButton>(QStringLiteral("✕"), QStringLiteral("closeButton"), card(),
                                                            this, &QDialog::reject));
    column->addLayout(titleRow);
    m_search = new QLineEdit(card());
    m_search->setObjectName(QStringLiteral("accountSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search by name or code…"));
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The query is stored before the redraw because renderList reads it through filtered().
        m_query = text;
        renderList();
    });
    // Enter takes the first account listed, so a code or name typed is chosen without the mouse.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        // When nothing matches, firstListed gives no account and Enter chooses nothing.
        if (const std::optional<Account> first = firstListed()) choose(*first);
    });
    column->addWidget(m_search);
    m_none = label(QStringLiteral("No accounts found"), QStringLiteral("noAccounts"), card(), Role::muted);
    m_none->setContentsMargins(24, 24, 24, 24);
    m_none->setAlignment(Qt::AlignCenter);
    column->addWidget(m_none);
    m_list = new PaintedRows::ListView(QStringLiteral("accountList"), card());
    m_list->setBuilder([this](const QModelIndex& index, int width, const QFont& font) {
        // renderList changes m_shown before it clears the model, so a row asked for in between may
        // lie past the end; it gets an empty Row instead of a bad index.
        return index.row() < int(m_shown.size()) ? draw(m_shown[size_t(index.row())], width, font)
                                                 : PaintedRows::Row();
    });
    m_model = new QStandardItemModel(m_list);
    m_list->setModel(m_model);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    m_list->onChoose([this](const QModelIndex& index) {
        // A heading holds no account, so the test also keeps the dereference below from reaching
        // an empty optional.
        if (index.row() < int(m_shown.size()) && m_shown[size_t(index.row())].account)
            choose(*m_shown[size_t(index.row())].account);
    });
    column->addWidget(m_list, 1);
    // The first fill comes last because it uses m_model, m_none and m_list.
    renderList();
}

QColor AccountPickerSheet::typeColour(const QString& type) {
    // The colours stand in the order of AccountTypes::order(): "Equity" is at index 2 and gets
    // purple. Reordering either list alone would recolour the types.
    return AccountTypes::pick<QColor>(type, {tone::accent, tone::pink, tone::purple, tone::success, tone::warning},
                                      tone::inkMuted);
}

const QStringList& AccountPickerSheet::typeOrder() { return AccountTypes::order(); }

// Both sides are lowered, so "CASH" finds "Cash in hand". The type is searched too, so "liab"
// brings up the Liability accounts. Spaces in the query count as typed.
std::vector<Account> AccountPickerSheet::matching(const std::vector<Account>& accounts, const QString& query) {
    if (query.isEmpty()) return accounts;
    const QString q = query.toLower();
    std::vector<Account> out;
    for (const Account& a : accounts)
        if (a.accountName.toLower().contains(q) || a.accountCode.toLower().contains(q) ||
            a.accountType.toLower().contains(q))
            out.push_back(a);
    return out;
}

QString AccountPickerSheet::normalLine(const Account& a) {
    QString text = QStringLiteral("Normal: ") + a.normalBalance;
    if (a.accountSubType) text += QStringLiteral("  ·  ") + *a.accountSubType;
    return text;
}

// Walks the types in the same order as renderList, so Enter picks the account that is drawn first,
// which need not be the first one in m_accounts.
std::optional<Account> AccountPickerSheet::firstListed() const {
    const std::vector<Account> list = filtered();
    for (const QString& type : typeOrder())
        for (const Account& a : list)
            if (a.accountType == type) return a;
    return std::nullopt;
}

void AccountPickerSheet::choose(const Account& account) {
    // Recorded before accept() so that a slot on the accepted signal can already read
    // chosenAccount(); the chosen signal follows after that.
    m_chosen = account;
    accept();
    Q_EMIT chosen(account);
}

// Each type's accounts are added first and its heading is then inserted in front of them, once
// their number is known. With two assets and one income account, the asset heading goes in at 0
// with count 2, the income group starts at 3 and its heading goes in there with count 1, giving
// five rows.
void AccountPickerSheet::renderList() {
    const std::vector<Account> list = filtered();
    m_shown.clear();
    for (const QString& type : typeOrder()) {
        const std::size_t heading = m_shown.size();
        for (const Account& a : list)
            if (a.accountType == type) m_shown.push_back({type, 0, a});
        // A type without a matching account gets no heading.
        if (m_shown.size() == heading) continue;
        m_shown.insert(m_shown.begin() + std::ptrdiff_t(heading), {type, int(m_shown.size() - heading), std::nullopt});
    }
    m_model->clear();
    for (const Shown& shown : m_shown) {
        auto* item = new QStandardItem(shown.account ? shown.account->accountName : shown.type);
        // A heading is passed over by the keys and the clicks.
        item->setFlags(shown.account ? Qt::ItemIsEnabled : Qt::NoItemFlags);
        m_model->appendRow(item);
    }
    m_none->setVisible(list.empty());
    m_list->setVisible(!list.empty());
}

PaintedRows::Row AccountPickerSheet::draw(const Shown& shown, int width, const QFont& font) const {
    using PaintedRows::measure;
    using PaintedRows::sized;
    using PaintedRows::textPiece;
    const QColor colour = typeColour(shown.type);
    const QFont strong = sized(font, QFontInfo(font).pixelSize(), QFont::DemiBold);
    const int line = QFontMetrics(strong).height();
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    PaintedRows::Row row;
    if (!shown.account) {
        const int top = 10;
        row.add(PaintedRows::boxPiece(QRect(0, top + (line - 16) / 2, 4, 16), colour, 2));
        const int nameWidth = measure(shown.type, strong).width();
        row.add(textPiece(QStringLiteral("groupName"), shown.type, QRect(12, top, nameWidth, line), strong, colour, left));
        row.add(textPiece(QStringLiteral("groupCount"), QString::number(shown.count),
                          QRect(12 + nameWidth + 8, top, width, line), font, tone::inkMuted, left));
        row.size = QSize(width, top + line + 2);
        return row;
    }
    const Account& a = *shown.account;
    // Compared by id, so the mark does not depend on the name or code; without a present account
    // no row is marked.
    const bool current = m_current && m_current->accountId == a.accountId;
    const QFont small = sized(font, 11);
    const int pad = 8, second = QFontMetrics(small).height(), h = line + second + 2 * pad;
    // The account in force is washed in its type's tone.
    if (current) {
        QColor wash = colour;
        wash.setAlpha(30);
        row.add(PaintedRows::boxPiece(QRect(0, 0, width, h), wash, 8));
    }
    PaintedRows::Piece code = PaintedRows::badge(QStringLiteral("codeBadge"), a.accountCode, colour, font, {pad, 0});
    // Codes up to this width share one badge size, so their names start at the same x; a longer
    // code moves only its own name to the right.
    code.rect.setWidth(std::max(48, code.rect.width()));
    code.rect.moveTop((h - code.rect.height()) / 2);
    row.add(code);
    const int textLeft = code.rect.right() + 12, checkWidth = current ? line + pad : 0;
    // Room for the check is taken only on the marked row. In a narrow sheet the difference could
    // fall below zero, so it stops at 0.
    const int textWidth = std::max(0, width - textLeft - checkWidth - pad);
    row.add(textPiece(QStringLiteral("accountName"), a.accountName, QRect(textLeft, pad, textWidth, line), strong,
                      current ? colour : tone::inkStrong, left));
    row.add(textPiece(QStringLiteral("normalLine"), normalLine(a), QRect(textLeft, pad + line, textWidth, second), small,
                      tone::inkMuted, left));
    if (current)
        row.add(textPiece(QStringLiteral("currentCheck"), QStringLiteral("✓"),
                          QRect(width - checkWidth, 0, line, h), strong, colour, Qt::AlignCenter));
    // The 4 extra pixels are a gap below the row that the wash, which is h high, does not cover.
    row.size = QSize(width, h + 4);
    return row;
}

void AccountPickerSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_search->setFocus();
}
