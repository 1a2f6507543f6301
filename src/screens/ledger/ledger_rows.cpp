/*
 * Feeds the ledger list with a paged model over the financial service and describes how each row
 * is painted. Pages follow a cursor: readPage asks from the place the last answer named, applyPage
 * stores the rows and the next place, and endsList reports the end once there is none. The list
 * shows either cards or a table, and the table has captions above its transactions, so view rows
 * and stored transactions are numbered differently; kindAt, transactionAt and at translate between
 * them. For painting, draw picks the captions, a table row or a card, each returned as positioned
 * pieces for the given width and font.
 */
#include "screens/ledger/ledger_rows.h"

#include <QFontMetrics>
#include <QLocale>
#include <iterator>

#include "screens/ledger/ledger_style.h"
#include "utils/date_forms.h"
#include "widgets/run_async.h"
#include "widgets/theme_tones.h"

LedgerRowsModel::LedgerRowsModel(FinancialService& service, QObject* parent)
    : PagedListModel(FinancialService::kPageSize, 0, parent), m_service(service) {}

void LedgerRowsModel::setTable(bool table) {
    if (table == m_table) return;
    // Switching the form can add or remove the captions and changes how every row is drawn, so the
    // views must drop all they know. The early return above spares them that when nothing changes.
    beginResetModel();
    m_table = table;
    endResetModel();
}

// Qt's views ask this when they near the end of the list. The answer is always no, so scrolling a
// view does not start a read by itself; further pages have to be requested in another way.
bool LedgerRowsModel::canFetchMore(const QModelIndex&) const { return false; }

// The text, offset and limit the base class offers go unused, because the service is asked with a
// search object and a cursor.
void LedgerRowsModel::readPage(quint64 generation, const QString&, int, int) {
    // A copy, so a change to the model's search while the read is running does not reach it.
    FinancialService::Search search = m_search;
    // A first read starts where the search itself says; later ones continue from the place the
    // previous page named.
    if (!readingFirst() && m_next) search.from = *m_next;
    FinancialService* service = &m_service;
    // The work captures the service and the copied search, not the model, so it touches no model
    // state while it runs. The service must outlive the read.
    runAsync(
        this, [service, search] { return service->searchPage(search); },
        [this, generation](AsyncResult<FinancialService::Page> answer) {
            // The generation travels with the answer so that an older read can be told from the
            // current one. The page is handed over by pointer into the answer, null on failure,
            // and is valid only during this call.
            takePage(generation, 0, answer.ok() ? &*answer.value : nullptr, answer.message());
        });
}

int LedgerRowsModel::applyPage(int, void* given) {
    // The pointer must be the page that readPage handed over; the cast does not check it.
    auto& page = *static_cast<FinancialService::Page*>(given);
    m_next = page.next;
    const int count = int(page.rows.size());
    // The table's captions come with its first row, so a first row resets the list too.
    if (readingFirst() || m_rows.empty()) {
        beginResetModel();
        if (readingFirst()) m_rows.clear();
        m_rows.insert(m_rows.end(), std::make_move_iterator(page.rows.begin()),
                      std::make_move_iterator(page.rows.end()));
        endResetModel();
    } else if (count > 0) {
        // rowCount includes the captions, as the views do. With one caption row and 20
        // transactions it is 21, so 5 new ones are announced as rows 21 to 25 though they are
        // stored at 20 to 24. An empty page never gets here, since its last row would come before
        // its first.
        const int first = rowCount();
        beginInsertRows({}, first, first + count - 1);
        m_rows.insert(m_rows.end(), std::make_move_iterator(page.rows.begin()),
                      std::make_move_iterator(page.rows.end()));
        endInsertRows();
    }
    return count;
}

// Goes by the cursor and not by the number of rows: a short or even empty page does not end the
// list while the service names a next place.
bool LedgerRowsModel::endsList(int) const { return !m_next; }

int LedgerRowsModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent has no children, as Qt expects of a list model.
    return parent.isValid() ? 0 : heads() + int(m_rows.size());
}

LedgerRowsModel::Kind LedgerRowsModel::kindAt(int row) const { return row < heads() ? HeadRow : TransactionRow; }

// Gives -1 for a caption or a row outside the list. With one caption row, view row 3 is
// transaction 2.
int LedgerRowsModel::transactionAt(int row) const {
    const int i = row - heads();
    return i >= 0 && i < int(m_rows.size()) ? i : -1;
}

// The pointer leads into the stored rows, so it must not be kept past the next page or reset.
const FinancialTransaction* LedgerRowsModel::at(int row) const {
    const int i = transactionAt(row);
    return i >= 0 ? &m_rows[size_t(i)] : nullptr;
}

QVariant LedgerRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const FinancialTransaction* t = at(index.row());
    switch (role) {
    case KindRole: return int(kindAt(index.row()));
    case TransactionIdRole: return t ? t->transactionId : QString();
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (!t) return {};
        // The rows are painted and hold no widgets, so this one line is what assistive tools can
        // read: type, party and amount, the debit if there is one and otherwise the credit.
        return LedgerStyle::typeMeta(t->type).label + QStringLiteral(", ") + t->entityName + QStringLiteral(", ") +
               LedgerStyle::money(t->debitAmount > 0 ? t->debitAmount : t->creditAmount);
    default: return {};
    }
}

Qt::ItemFlags LedgerRowsModel::flags(const QModelIndex& index) const {
    // Rows are enabled but not selectable, and captions are neither.
    return at(index.row()) ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

namespace {

using PaintedRows::boxPiece;
using PaintedRows::Piece;
using PaintedRows::sized;
using PaintedRows::textPiece;

// kGap also makes the space between rows: each row reports a height larger than what it paints by
// that much.
constexpr int kGap = 4, kSide = 12, kSpacing = 6, kPadX = 10, kPadY = 8;
const int kLeft = Qt::AlignLeft | Qt::AlignVCenter;
const int kRight = Qt::AlignRight | Qt::AlignVCenter;

// Twelve-hour time: 14:05 reads "02:05 PM".
QString clockTime(const QDateTime& at) { return QLocale(QLocale::English).toString(at, QStringLiteral("hh:mm AP")); }

// QFontInfo gives the pixel size in use even for a font set in points, where QFont's own
// pixelSize() is -1.
QFont weighted(const QFont& font, int weight) { return sized(font, QFontInfo(font).pixelSize(), weight); }
int lineOf(const QFont& font) { return QFontMetrics(font).height(); }

QString modeText(const FinancialTransaction& t) {
    return LedgerStyle::payModeGlyph(t.paymentMode) + QStringLiteral(" ") + t.paymentMode;
}

Piece syncMark(bool synced, const QRect& rect, const QFont& font) {
    Piece p = textPiece(QStringLiteral("syncMark"), synced ? QStringLiteral("☁✓") : QStringLiteral("⇪"), rect, font,
                        synced ? tone::success : tone::warning, Qt::AlignCenter);
    p.toolTip = synced ? QStringLiteral("Synced") : QStringLiteral("Pending sync");
    return p;
}

// A white card with a hairline border and its type's colour down its left edge.
Piece card(const QRect& rect, const QColor& edge, int radius) {
    Piece p = boxPiece(rect, tone::surface, radius);
    p.outline = tone::line;
    p.edge = edge;
    p.edgeWidth = 4;
    return p;
}

// The table's columns: the type's icon, date, party, type, reference, mode, debit, credit and the
// sync mark; the captions stand over the same columns as the rows.
QList<QRect> tableColumns(int width, int top, int height) {
    return PaintedRows::columns({22, -20, -26, -16, -18, -14, -18, -18, 24}, kSide, width - kSide, kSpacing, top,
                                height);
}

PaintedRows::Row tableHead(int width, const QFont& font) {
    PaintedRows::Row row;
    const QFont caption = sized(font, 10, QFont::Bold);
    const int h = lineOf(caption) + kGap;
    const QList<QRect> c = tableColumns(width, 0, h);
    const char* const captions[] = {"DATE", "PARTY", "TYPE", "REFERENCE", "MODE", "DEBIT (−)", "CREDIT (+)"};
    // The icon in column 0 and the sync mark in column 8 have no caption, so caption i stands over
    // column i + 1. The last two are aligned right, like the amounts beneath them.
    for (int i = 0; i < 7; ++i)
        row.add(textPiece(QStringLiteral("tableHead"), QString::fromUtf8(captions[i]), c[i + 1], caption,
                          tone::inkMuted, i >= 5 ? kRight : kLeft));
    row.size = QSize(width, h + kGap);
    return row;
}

PaintedRows::Row tableRow(const FinancialTransaction& t, int width, const QFont& font) {
    const LedgerStyle::TypeMeta meta = LedgerStyle::typeMeta(t.type);
    const QFont strong = weighted(font, QFont::DemiBold);
    const QFont bold = weighted(font, QFont::Bold);
    const QFont muted = sized(font, 11);
    const int first = lineOf(strong), second = lineOf(muted);
    const int h = first + second + 2 * kPadY;
    PaintedRows::Row row;
    row.add(card(QRect(0, 0, width, h), meta.color, 6));
    const QList<QRect> c = tableColumns(width, 0, h);
    const int top = (h - first - second) / 2;
    const auto upper = [&](const QRect& col) { return QRect(col.left(), top, col.width(), first); };
    const auto lower = [&](const QRect& col) { return QRect(col.left(), top + first, col.width(), second); };
    row.add(textPiece(QStringLiteral("typeIcon"), meta.icon, c[0], font, meta.color, Qt::AlignCenter));
    row.add(textPiece(QStringLiteral("date"), DateForms::day(t.date), upper(c[1]), strong, tone::inkStrong));
    row.add(textPiece(QStringLiteral("time"), clockTime(t.date), lower(c[1]), muted, tone::inkMuted));
    row.add(textPiece(QStringLiteral("party"), t.entityName, upper(c[2]), strong, tone::inkStrong));
    row.add(textPiece(QStringLiteral("entity"), LedgerStyle::entityLabel(t.entityType), lower(c[2]), muted,
                      tone::inkMuted));
    row.add(textPiece(QStringLiteral("type"), meta.label, c[3], sized(font, 11, QFont::Bold), meta.color));
    QFont mono = font;
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    row.add(textPiece(QStringLiteral("reference"), t.referenceNo.value_or(QStringLiteral("—")), c[4], mono,
                      tone::inkStrong));
    row.add(textPiece(QStringLiteral("mode"), t.paymentMode.isEmpty() ? QStringLiteral("—") : modeText(t), c[5], font,
                      tone::inkStrong));
    // A side without a positive amount gets a dash in the plain font, so the side that carries the
    // money stands out.
    const auto side = [&](const char* name, double value, bool debit, const QRect& col) {
        const bool any = value > 0;
        row.add(textPiece(QString::fromLatin1(name), any ? LedgerStyle::money(value) : QStringLiteral("—"), col,
                          any ? bold : font, any ? LedgerStyle::sideColour(debit) : tone::inkStrong, kRight));
    };
    side("debit", t.debitAmount, true, c[6]);
    side("credit", t.creditAmount, false, c[7]);
    row.add(syncMark(t.isSynced, c[8], font));
    row.size = QSize(width, h + kGap);
    return row;
}

PaintedRows::Row cardRow(const FinancialTransaction& t, int width, const QFont& font) {
    const LedgerStyle::TypeMeta meta = LedgerStyle::typeMeta(t.type);
    const QFont name = weighted(font, QFont::Bold);
    const QFont tag = sized(font, 11, QFont::Bold);
    const QFont small = sized(font, 11);
    const QFont heavy = weighted(font, QFont::ExtraBold);
    const QFont sideFont = sized(font, 10, QFont::Bold);
    PaintedRows::Row row;
    // The card's height is known only after its content is placed. Its index is kept, not a
    // pointer, because adding pieces can move the earlier ones in memory.
    const int back = int(row.pieces.size());
    row.add(card(QRect(0, 0, width, 0), meta.color, 8));
    const int left = 4 + kPadX, right = width - kPadX;
    int y = kPadY;

    // A card shows one side only. Without a positive debit it shows the credit, even if that is
    // zero.
    const bool debit = t.debitAmount > 0;
    const QString amount = LedgerStyle::money(debit ? t.debitAmount : t.creditAmount);
    const QString sideText = debit ? QStringLiteral("DEBIT −") : QStringLiteral("CREDIT +");
    const int amountWidth =
        std::max(PaintedRows::measure(amount, heavy).width(), PaintedRows::measure(sideText, sideFont).width());
    const int iconWidth = PaintedRows::measure(meta.icon, font).width();
    const int nameLine = lineOf(name), tagLine = lineOf(tag);
    // The names on the left and the amount on the right are two stacks of two lines; the taller
    // one sets the height.
    const int topHeight = std::max(nameLine + tagLine, lineOf(heavy) + lineOf(sideFont));
    row.add(textPiece(QStringLiteral("typeIcon"), meta.icon, QRect(left, y, iconWidth, topHeight), font, meta.color));
    const int namesLeft = left + iconWidth + kSpacing;
    // The amount is measured first and the names get what is left. At width 300 with an amount 80
    // wide, they end at 290 - 80 - 6 = 204, so a long party name cannot run into the amount.
    const int namesRight = right - amountWidth - kSpacing;
    row.add(textPiece(QStringLiteral("party"), t.entityName, QRect(namesLeft, y, namesRight - namesLeft, nameLine),
                      name, tone::inkStrong));
    const int typeWidth = PaintedRows::measure(meta.label, tag).width();
    row.add(textPiece(QStringLiteral("type"), meta.label, QRect(namesLeft, y + nameLine, typeWidth, tagLine), tag,
                      meta.color));
    if (!t.paymentMode.isEmpty()) {
        // The mode follows the type's label on the same line; if that label already fills the
        // space, the width is held at 0 instead of turning negative.
        const int modeLeft = namesLeft + typeWidth + kSpacing;
        row.add(textPiece(QStringLiteral("mode"), modeText(t),
                          QRect(modeLeft, y + nameLine, std::max(0, namesRight - modeLeft), tagLine), small,
                          tone::inkStrong));
    }
    row.add(textPiece(QStringLiteral("amount"), amount, QRect(right - amountWidth, y, amountWidth, lineOf(heavy)),
                      heavy, LedgerStyle::sideColour(debit), kRight));
    row.add(textPiece(QStringLiteral("side"), sideText,
                      QRect(right - amountWidth, y + lineOf(heavy), amountWidth, lineOf(sideFont)), sideFont,
                      tone::inkStrong, kRight));
    y += topHeight + kGap;
    row.add(boxPiece(QRect(left, y, right - left, 1), tone::line));
    y += 1 + kGap;

    QString when = DateForms::day(t.date) + QStringLiteral(" · ") + clockTime(t.date);
    // The reference is optional and may also be an empty text; in both cases the tag is left out.
    if (t.referenceNo && !t.referenceNo->isEmpty()) when += QStringLiteral("  ·  🏷 ") + *t.referenceNo;
    const int markWidth = 24;
    const int footLine = lineOf(small);
    row.add(textPiece(QStringLiteral("when"), when, QRect(left, y, right - markWidth - kSpacing - left, footLine),
                      small, tone::inkMuted));
    row.add(syncMark(t.isSynced, QRect(right - markWidth, y, markWidth, footLine), font));
    y += footLine;
    // Only a card with a note gets this extra line, so card heights differ from one transaction to
    // the next.
    if (!t.description.isEmpty()) {
        QFont note = font;
        note.setItalic(true);
        y += kGap;
        // One line of the note; the rest is cut with an ellipsis.
        row.add(textPiece(QStringLiteral("description"), t.description, QRect(left, y, right - left, lineOf(note)),
                          note, tone::inkMuted));
        y += lineOf(note);
    }
    const int bottom = y + kPadY;
    // Gives the card added first its real height, now that the last line is placed.
    row.pieces[back].rect.setHeight(bottom);
    row.size = QSize(width, bottom + kGap);
    return row;
}

} // namespace

PaintedRows::Row LedgerRowsModel::draw(const QModelIndex& index, int width, const QFont& font) {
    // The model is taken from the index, so an index of another model, such as a proxy, yields an
    // empty row.
    const auto* m = qobject_cast<const LedgerRowsModel*>(index.model());
    if (!m) return {};
    // Captions have to be handled before the lookup below, which finds no transaction for them.
    if (m->kindAt(index.row()) == HeadRow) return tableHead(width, font);
    const FinancialTransaction* t = m->at(index.row());
    if (!t) return {};
    return m->table() ? tableRow(*t, width, font) : cardRow(*t, width, font);
}
