#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <any>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "screens/returns/return_list_screen.h"
#include "services/documents/pdf_service.h"
#include "services/session/vendor_service.h"
#include "widgets/snack_bar.h"

class LoadingPane;
class QVBoxLayout;

// A return's figures as its detail shows them.
struct ReturnDetailHeader {
    QString returnNo;
    QString partyName;
    QString status;
    QDateTime returnDate;
    // The bill it was made against; none for a return out picked by hand.
    std::optional<QString> invoiceNo;
    std::optional<QString> reason;
    double subtotal = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    double totalAmount = 0;
};

// A line of a return as its detail shows it; `rate` is what a unit was sold or bought at.
struct ReturnDetailLine {
    QString productName;
    QString batchNumber;
    double rate = 0;
    double quantity = 0;
    QString unit;
    double amount = 0;
};

// What sets one direction's detail apart: its words, look and the calls to its service.
struct ReturnDetailKind {
    QString objectName;
    QString accent;
    QString editText;
    QString deleteText;
    // Changing a return needs this right (none: anyone who may open it).
    QString changeRight;
    QString partyCaption;
    QString referenceCaption;
    QString itemsTitle;
    QString rateCaption;
    QString totalLabel;
    QString printText;
    QString deleteTitle;
    QString deleteMessage;
    QString deleteIcon; // none when empty
    // Rules between the parts of the header, the lines and the summary.
    bool ruled = false;
    // The accent's look: the edit and cancel in their tones, the status a badge, the items' title
    // small, a line's quantity strong and its amount quiet, the total large in the accent.
    bool accented = false;
    // The IGST row, when there is IGST; without it an inter-state return's IGST shows only in its total.
    bool showsIgst = false;
    // A failure to read the lines says so; otherwise the items card stays empty.
    bool saysWhyLinesFailed = false;
    int mobileMargin = 16;
    QString (*failureText)(const std::exception_ptr&) = nullptr;
    SnackBar::Kind deleteFailureKind = SnackBar::Kind::error;
    QString editPath;

    // On a worker: the return's lines (as its own record type), its printing and its cancellation.
    std::function<std::any(const std::any& record)> readLines;
    std::function<void(const std::any& record, const std::any& lines)> print;
    std::function<void(const std::any& record)> remove;
    // On the GUI thread: the lines as shown, and what the entry screen edits.
    std::function<std::vector<ReturnDetailLine>(const std::any& lines)> describe;
    std::function<std::any(const std::any& record, const std::any& lines)> editing;

    static ReturnDetailKind of(ReturnDirection direction);
};

// One return with its lines and totals: printed as its note, opened for editing, or cancelled (its
// stock and money given back). Shows the return as it was handed over. Closes with true after an
// edit or a cancellation.
class ReturnDetailScreen : public QWidget, public ClosesWith<bool> {
    Q_OBJECT
public:
    ReturnDetailScreen(AppContext& context, ReturnDetailKind kind, ReturnDetailHeader header, std::any record,
                       QWidget* parent = nullptr);

    bool isLoading() const;
    // The label and amount of each summary row, top first.
    std::vector<std::pair<QString, QString>> summaryRows() const;
    QString referenceText() const;
    // The quantity and unit of line `index` as shown ("2.0 strip").
    QString lineQuantity(int index) const;
    QString lineDetail(int index) const;

    void printReturn();
    void editReturn();
    void deleteReturn();

Q_SIGNALS:
    // A load, a print or a failed cancellation has ended (tests wait on it).
    void settled();

protected:
    // The lines as read, in the return's own record type (none until they are).
    template <class Line>
    std::vector<Line> linesAs() const {
        const auto* read = std::any_cast<std::vector<Line>>(&m_linesRecord);
        return read ? *read : std::vector<Line>{};
    }

private:
    void build();

    AppContext& m_context;
    const ReturnDetailKind m_kind;
    const ReturnDetailHeader m_header;
    const std::any m_record;
    std::any m_linesRecord;
    std::vector<ReturnDetailLine> m_lines;
    LoadingPane* m_pages = nullptr;
    QVBoxLayout* m_body = nullptr;
};

// That direction's detail over its return service and note: `partyName` names the return's party,
// `rate` a line's unit price; the entry screen edits an `Edit` of the return and its lines.
template <class Edit, class Service, class Return, class Line>
ReturnDetailKind returnDetailKind(ReturnDirection direction, AppContext& context, Service& service,
                                  std::vector<Line> (Service::*items)(const QString&),
                                  void (Service::*remove)(const QString&),
                                  void (PdfService::*print)(const std::vector<Line>&, const Return&,
                                                            const PdfService::Shop&),
                                  double Line::*rate) {
    ReturnDetailKind kind = ReturnDetailKind::of(direction);
    Service* s = &service;
    AppContext* ctx = &context;
    kind.readLines = [s, items](const std::any& record) {
        return std::any((s->*items)(std::any_cast<const Return&>(record).returnId));
    };
    kind.print = [ctx, print](const std::any& record, const std::any& lines) {
        const std::optional<Vendor> shop = ctx->vendors().getCurrentVendor();
        const auto* read = std::any_cast<std::vector<Line>>(&lines);
        (ctx->pdf().*print)(read ? *read : std::vector<Line>{}, std::any_cast<const Return&>(record), shop);
    };
    kind.remove = [s, remove](const std::any& record) { (s->*remove)(std::any_cast<const Return&>(record).returnId); };
    kind.describe = [rate](const std::any& lines) {
        std::vector<ReturnDetailLine> shown;
        if (const auto* read = std::any_cast<std::vector<Line>>(&lines))
            for (const Line& l : *read)
                shown.push_back({l.productName, l.batchNumber, l.*rate, l.quantity, l.unit, l.amount});
        return shown;
    };
    kind.editing = [](const std::any& record, const std::any& lines) {
        const auto* read = std::any_cast<std::vector<Line>>(&lines);
        return std::any(Edit{std::any_cast<const Return&>(record), read ? *read : std::vector<Line>{}});
    };
    return kind;
}

// A return's figures for its detail; `partyName` names its party.
template <class Return>
ReturnDetailHeader returnDetailHeader(const Return& r, QString Return::*partyName) {
    return {r.returnNo,  r.*partyName, r.status, r.returnDate, std::optional<QString>(r.originalInvoiceNo),
            r.reason,    r.subtotal,   r.cgst,   r.sgst,       r.igst,
            r.totalAmount};
}
