// The chat screen's composer: the message field and its send, the reply preview, the mention list
// of the users typing, the attach sheet, the picture and the three record pickers.

#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <type_traits>

#include "models/invoice.h"
#include "models/party.h"
#include "models/product.h"
#include "models/stored_enum.h"
#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "providers/customer_services.h"
#include "providers/inventory_services.h"
#include "screens/chat/chat_forms.h"
#include "screens/chat/chat_screen.h"
#include "screens/chat/chat_sheets.h"
#include "services/billing/invoice_service.h"
#include "services/chat/chat_service.h"
#include "services/customers/customer_service.h"
#include "services/inventory/product_service.h"
#include "utils/image_picker.h"
#include "utils/number_forms.h"
#include "widgets/plain_label.h"
#include "widgets/glyph_icon.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

namespace {

// The attach button's circle, tinted while its sheet is open. Its own padding is none: the
// application's push buttons are padded wider than this button is.
void styleAttachButton(QPushButton* button, bool open) {
    // The role is set again on each change of state, so the tint follows the flag passed in and
    // the button itself keeps no state of its own.
    theme::setRole(button, open ? Role::flatButtonOn : Role::flatButton);
}

// Reduces the message being answered to its id, so the sends hand their background work a small
// copy and not the whole message. With no reply open it gives nullopt, which goes on as the
// replyTo argument.
std::optional<QString> idOf(const std::optional<ChatMessage>& message) {
    if (!message) return std::nullopt;
    return message->messageId;
}

// The fields a shared customer travels with. A customer without a phone gets an empty string, so
// the phone key is present either way.
QJsonObject customerSummary(const Customer& c) {
    return {{QStringLiteral("customerId"), c.customerId},
            {QStringLiteral("customerName"), c.name},
            {QStringLiteral("phone"), c.phone.value_or(QString())},
            {QStringLiteral("outstandingBalance"), c.outstandingBalance}};
}

// The figures are those read when the picker was filled, so a price or stock change made while the
// picker is open is not in the shared summary.
QJsonObject productSummary(const Product& p) {
    return {{QStringLiteral("productId"), p.productId},
            {QStringLiteral("productName"), p.name},
            {QStringLiteral("mrp"), p.mrp},
            {QStringLiteral("sellingPrice"), p.sellingPrice},
            {QStringLiteral("currentStock"), p.totalStock}};
}

// The date is written in local time, with milliseconds and no zone mark: 09:30 UTC on a machine
// five hours ahead ends in T14:30:00.000. A reader of the summary can't tell the sender's zone
// from it.
QJsonObject invoiceSummary(const Invoice& i) {
    return {{QStringLiteral("invoiceId"), i.invoiceId},
            {QStringLiteral("invoiceNo"), i.invoiceNo},
            {QStringLiteral("customerName"), i.customerName},
            {QStringLiteral("grandTotal"), i.totalAmount},
            {QStringLiteral("invoiceDate"), i.invoiceDate.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))},
            {QStringLiteral("status"), storedEnumName(i.status)}};
}

} // namespace

// Stacks the attach sheet, the mention list, the reply preview and the input row from top to
// bottom. The first three start hidden and open in their place above the field. The widgets are
// kept in members that the other methods use without a null check, so this has to run before any
// of them.
QWidget* ChatScreen::buildComposer() {
    auto* composer = new QFrame(this);
    composer->setObjectName(QStringLiteral("composer"));
    auto* layout = new QVBoxLayout(composer);
    layout->setSpacing(6);
    // Read once while building: the margins here and the footer role at the end both follow this
    // one answer and do not change by themselves when the window is resized.
    const bool narrow = Responsive::isMobile(this);
    layout->setContentsMargins(narrow ? 8 : 24, 8, narrow ? 8 : 24, narrow ? 8 : 24);

    m_attachSheet = buildAttachSheet(composer);
    m_attachSheet->hide();
    layout->addWidget(m_attachSheet);

    m_mentions = new QListWidget(composer);
    m_mentions->setObjectName(QStringLiteral("mentionSuggestions"));
    m_mentions->setMaximumHeight(140);
    // Without focus of its own, the list leaves the keyboard and the text cursor in the field when
    // a name is clicked, and insertMention needs that cursor.
    m_mentions->setFocusPolicy(Qt::NoFocus);
    m_mentions->hide();
    // The two data roles are the ones onTextChanged fills, id first and name second, and must stay
    // in step with it. The strings are copied out before the call, which matters because
    // insertMention changes the text and can thereby clear the list along with this item.
    connect(m_mentions, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        insertMention(item->data(Qt::UserRole).toString(), item->data(Qt::UserRole + 1).toString());
    });
    layout->addWidget(m_mentions);

    m_replyPreview = new QFrame(composer);
    m_replyPreview->setObjectName(QStringLiteral("replyPreview"));
    theme::setRole(m_replyPreview, Role::quoteBox);
    auto* preview = new QHBoxLayout(m_replyPreview);
    auto* texts = new QVBoxLayout;
    m_replySender = plainLabel(QString(), m_replyPreview, Role::strong);
    texts->addWidget(m_replySender);
    m_replyLine = plainLabel(QString(), m_replyPreview);
    texts->addWidget(m_replyLine);
    preview->addLayout(texts, 1);
    auto* cancel = new QPushButton(QStringLiteral("✕"), m_replyPreview);
    cancel->setObjectName(QStringLiteral("cancelReply"));
    cancel->setAccessibleName(QStringLiteral("Cancel reply"));
    cancel->setFlat(true);
    connect(cancel, &QPushButton::clicked, this, &ChatScreen::cancelReply);
    preview->addWidget(cancel);
    m_replyPreview->hide();
    layout->addWidget(m_replyPreview);

    auto* row = new QHBoxLayout;
    m_attachButton = new QPushButton(composer);
    m_attachButton->setObjectName(QStringLiteral("attachButton"));
    m_attachButton->setAccessibleName(QStringLiteral("Attach (Ctrl+Shift+A)"));
    m_attachButton->setToolTip(QStringLiteral("Attach (Ctrl+Shift+A)"));
    m_attachButton->setFixedSize(40, 40);
    m_attachButton->setIcon(glyphIcon(QStringLiteral("⊕"), tone::accent, 30));
    m_attachButton->setIconSize(QSize(30, 30));
    styleAttachButton(m_attachButton, false);
    connect(m_attachButton, &QPushButton::clicked, this, &ChatScreen::toggleAttachSheet);
    row->addWidget(m_attachButton, 0, Qt::AlignBottom);
    m_field = new QPlainTextEdit(composer);
    m_field->setObjectName(QStringLiteral("messageField"));
    m_field->setPlaceholderText(kHint);
    m_field->setAccessibleName(kHint);
    m_field->setTabChangesFocus(true);
    m_field->setMaximumHeight(120);
    m_field->setMinimumHeight(40);
    // A fixed height sets the minimum and the maximum together, so from here on the limit of 120
    // is held by the std::min in the handler below.
    m_field->setFixedHeight(44);
    // The screen's own eventFilter gets the field's events, key presses among them, before the
    // field handles them.
    m_field->installEventFilter(this);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        const int lines = m_field->document()->blockCount();
        // Grows with the paragraphs, as blockCount counts hard line breaks and not wrapped lines.
        // With a line spacing of 16, one line gives 44, five give 108, and six would give 124 but
        // stop at 120, after which the field scrolls.
        m_field->setFixedHeight(std::min(120, 28 + lines * m_field->fontMetrics().lineSpacing()));
        onTextChanged();
    });
    // The mention lookup depends on where the cursor stands as well as on the text, so a bare
    // cursor move has to run it too. One keystroke can fire both signals, so onTextChanged must
    // bear being run twice for the same text.
    connect(m_field, &QPlainTextEdit::cursorPositionChanged, this, &ChatScreen::onTextChanged);
    row->addWidget(m_field, 1);
    auto* sendButton = new QPushButton(QStringLiteral("➤"), composer);
    sendButton->setObjectName(QStringLiteral("sendButton"));
    sendButton->setAccessibleName(QStringLiteral("Send"));
    sendButton->setFixedSize(48, 48);
    // The send key carries the chat's own diagonal blue, as the sender's bubbles do.
    theme::setRole(sendButton, Role::bannerAction);
    connect(sendButton, &QPushButton::clicked, this, &ChatScreen::send);
    row->addWidget(sendButton, 0, Qt::AlignBottom);
    layout->addLayout(row);
    // Narrow, the composer is the screen's foot; wide, it floats see-through under the messages.
    if (narrow) theme::setRole(composer, Role::footerBar);
    return composer;
}

// Builds the sheet from a table of options, one button to a row of the table. The three record
// kinds lead to pickAndShare and the picture to pickImage, and both of those close the sheet
// first.
QWidget* ChatScreen::buildAttachSheet(QWidget* parent) {
    auto* sheet = new QFrame(parent);
    sheet->setObjectName(QStringLiteral("attachSheet"));
    theme::setRole(sheet, Role::card);
    auto* row = new QHBoxLayout(sheet);
    struct Option {
        QString icon;
        QString label;
        QColor colour;
        std::function<void()> action;
    };
    const Option options[] = {
        {QStringLiteral("🧾"), QStringLiteral("Invoice"), chat_forms::accent(ChatMessageType::invoice),
         [this] { pickAndShare(ChatMessageType::invoice); }},
        {QStringLiteral("📦"), QStringLiteral("Product"), chat_forms::accent(ChatMessageType::product),
         [this] { pickAndShare(ChatMessageType::product); }},
        {QStringLiteral("👤"), QStringLiteral("Customer"), chat_forms::accent(ChatMessageType::customer),
         [this] { pickAndShare(ChatMessageType::customer); }},
        {QStringLiteral("🖼"), QStringLiteral("Image"), tone::warning, [this] { pickImage(); }},
    };
    for (const Option& o : options) {
        auto* button = new QPushButton(o.icon + QLatin1Char('\n') + o.label, sheet);
        // toggleAttachSheet finds the button to focus by this name, so changing the label
        // "Invoice" means changing the lookup there as well.
        button->setObjectName(o.label);
        button->setAccessibleName(o.label);
        button->setMinimumSize(72, 72);
        // Each choice is lettered in its kind's colour and tinted only while it has the focus.
        theme::setRole(button, Role::flatButton, o.colour);
        // The buttons share the screen's event filter with the message field, so that filter has
        // to tell the watched objects apart.
        button->installEventFilter(this);
        // The connection stores its own copy of the action, so the local table may go out of scope
        // when this method returns.
        connect(button, &QPushButton::clicked, this, o.action);
        row->addWidget(button);
    }
    return sheet;
}

// The flag is flipped first, and the sheet's visibility and the button's tint are then both set
// from it, so the three stay in agreement.
void ChatScreen::toggleAttachSheet() {
    m_showAttachSheet = !m_showAttachSheet;
    m_attachSheet->setVisible(m_showAttachSheet);
    styleAttachButton(m_attachButton, m_showAttachSheet);
    if (m_showAttachSheet) {
        // Opening moves the focus to the first choice for keyboard use, and closing by the same
        // button gives it back to the field.
        if (auto* first = m_attachSheet->findChild<QPushButton*>(QStringLiteral("Invoice"))) first->setFocus();
    } else {
        m_field->setFocus();
    }
}

// Does nothing when the sheet is already shut, so callers need not ask. Unlike toggleAttachSheet
// it leaves the focus where it is, since a picker or a send may be about to place it.
void ChatScreen::closeAttachSheet() {
    if (m_showAttachSheet) {
        m_showAttachSheet = false;
        m_attachSheet->hide();
        styleAttachButton(m_attachButton, false);
    }
}

// Empties the field at once and sends in the background, so the next message can be typed
// meanwhile. The reply and the mentions are dropped only once the send has succeeded.
void ChatScreen::send() {
    const QString text = m_field->toPlainText().trimmed();
    if (text.isEmpty()) return;
    // Clearing fires textChanged, which shrinks the field back to one line and runs onTextChanged
    // on an empty text, where no typing mark is sent.
    m_field->clear();
    m_field->setFocus();
    ChatClient* chat = &m_chat;
    // The mentions and the reply id are copied here on the GUI thread, so the background work
    // reads no member that the user may change while it runs.
    const QStringList mentioned = m_mentionedUserIds;
    const std::optional<QString> replyTo = idOf(m_replyTo);
    runAsync(
        this, [chat, text, mentioned, replyTo] { return chat->sendText(text, mentioned, replyTo); },
        [this, text](AsyncResult<ChatMessage> result) {
            if (!result.ok()) {
                // Nothing was sent: the words come back to the field, ahead of anything typed since.
                const QString now = m_field->toPlainText();
                // If "hello" fails after "are you" was typed, the field reads "hello", a line
                // break, then "are you". The early return below leaves the reply and the mentioned
                // ids in place for another try.
                m_field->setPlainText(now.isEmpty() ? text : text + QLatin1Char('\n') + now);
                // setPlainText puts the cursor at the start, so it is moved behind the restored
                // words for typing to go on.
                m_field->moveCursor(QTextCursor::End);
                showFailure(result.message());
                return;
            }
            m_replyTo.reset();
            m_mentionedUserIds.clear();
            updateReplyPreview();
            closeAttachSheet();
        });
}

// Keeps a copy of the message, so the reply does not depend on the bubble it was started from. A
// second call simply replaces the first reply.
void ChatScreen::startReply(const ChatMessage& message) {
    m_replyTo = message;
    updateReplyPreview();
    m_field->setFocus();
}

void ChatScreen::cancelReply() {
    m_replyTo.reset();
    updateReplyPreview();
}

// Asks isHidden and not isVisible, because a preview that is open inside a screen not yet shown
// counts as not visible but is not hidden.
QString ChatScreen::replyPreviewLine() const { return m_replyPreview->isHidden() ? QString() : m_replyLine->text(); }

// Brings the preview in line with m_replyTo and is to be called after each change of it. With no
// reply it stops after hiding, and the labels keep their old text, which is why replyPreviewLine
// checks for hiding first.
void ChatScreen::updateReplyPreview() {
    m_replyPreview->setVisible(m_replyTo.has_value());
    if (!m_replyTo) return;
    m_replySender->setText(m_replyTo->senderName);
    const QString line = chat_forms::replyLine(*m_replyTo);
    // Shows the first line alone, cut to the preview's width less 60 pixels, but to no less than
    // 120, since a preview not yet laid out can report a small width. A width of 400 allows 340,
    // and one of 100 allows 120. The tooltip carries the uncut text.
    m_replyLine->setText(m_replyLine->fontMetrics().elidedText(line.section(QLatin1Char('\n'), 0, 0), Qt::ElideRight,
                                                               std::max(120, m_replyPreview->width() - 60)));
    m_replyLine->setToolTip(line);
}

// Tells the peers of the typing, then rebuilds the mention list from the text and the cursor. The
// list is made anew each time rather than adjusted, so running it twice for one edit gives the
// same rows.
void ChatScreen::onTextChanged() {
    const QString text = m_field->toPlainText();
    if (!text.isEmpty()) m_chat.notifyTyping();
    const chat_forms::MentionState state = chat_forms::mentionState(text, m_field->textCursor().anchor());
    // Keep means the suggestions stay as they are, so this return must come before anything is
    // cleared.
    if (state.keep) return;
    m_mentionSuggestions.clear();
    // Without a query the suggestions stay empty, and the list is hidden at the end. The
    // candidates come from the users now typing, not from a full list of users.
    if (state.query) m_mentionSuggestions = chat_forms::mentionCandidates(m_chat.typingUsers(), *state.query);
    m_mentions->clear();
    for (const auto& [id, name] : m_mentionSuggestions) {
        // Made with the list as its parent, the item adds itself as the next row and belongs to
        // the list, whose clear() deletes it. The rows thus follow the order of
        // m_mentionSuggestions.
        auto* item = new QListWidgetItem(chat_forms::initials(name) + QStringLiteral("   ") + name, m_mentions);
        item->setData(Qt::UserRole, id);
        item->setData(Qt::UserRole + 1, name);
    }
    if (m_mentions->count() > 0) m_mentions->setCurrentRow(0);
    m_mentions->setVisible(!m_mentionSuggestions.isEmpty());
}

// Both arguments are references, and changing the text here runs onTextChanged, which can empty
// m_mentionSuggestions and the list. A caller must therefore pass strings of its own and not ones
// held in either.
void ChatScreen::insertMention(const QString& userId, const QString& name) {
    const auto inserted = chat_forms::insertMention(m_field->toPlainText(), m_field->textCursor().anchor(), name);
    if (inserted) {
        m_field->setPlainText(inserted->first);
        QTextCursor cursor = m_field->textCursor();
        // The position is that of the new text, so it can be set only after setPlainText, which
        // would otherwise send the cursor back to the start.
        cursor.setPosition(inserted->second);
        m_field->setTextCursor(cursor);
    }
    m_mentionedUserIds << userId;
    // Hidden last, because the text and cursor changes above may have run onTextChanged and opened
    // the list again.
    m_mentions->hide();
    m_field->setFocus();
}

void ChatScreen::pickImage() {
    closeAttachSheet();
    // Made on first use and kept in a member, since QTemporaryDir removes its directory when
    // destroyed and the picked file must still be there for the background send.
    if (!m_pictures) m_pictures = std::make_unique<QTemporaryDir>();
    ImagePicker::current()->pickImage(
        ImagePicker::Source::gallery, m_pictures->path(), this, [this](const ImagePicker::Picked& picked) {
            if (!picked.failure.isEmpty()) return showFailure(picked.failure);
            // A picker closed without a choice is no failure, so it ends quietly here, after a
            // real failure has been reported above.
            if (!picked.picked()) return;
            // The size is checked before any sending starts. A picture of exactly the limit
            // passes, and one byte more is refused.
            if (QFileInfo(picked.path).size() > ChatService::kMaxPictureBytes)
                return showFailure(ChatService::kPictureTooLarge);
            ChatClient* chat = &m_chat;
            // Read once a picture has been picked, so it is the reply open at that moment and not
            // the one from when the picker was opened.
            const std::optional<QString> replyTo = idOf(m_replyTo);
            runAsync(this, [chat, path = picked.path, replyTo] { return chat->sendImage(path, replyTo); },
                     [this](AsyncResult<ChatMessage> result) {
                         if (!result.ok()) return showFailure(result.message());
                         cancelReply();
                     });
        });
}

// Each kind supplies four things to offer: a title, a read, a way to show a record as a row, and a
// way to sum it up. The rest of the path, from reading to sharing, is the same for the three.
void ChatScreen::pickAndShare(ChatMessageType kind) {
    closeAttachSheet();
    const int limit = kPickerLimit;
    // Reads the records off the GUI thread and offers them in a picker; the one chosen is shared as
    // its summary.
    const auto offer = [this, kind](const QString& title, auto read, auto rowOf, auto summaryOf) {
        using Record = typename std::invoke_result_t<decltype(read)>::value_type;
        runAsync(this, read, [this, kind, title, rowOf, summaryOf](AsyncResult<std::vector<Record>> r) {
            if (!r.ok()) return showFailure(r.message());
            // Rows and summaries are filled in one pass and in the same order, so the row number
            // the picker returns also finds the summary.
            std::vector<ChatRecordPicker::Row> rows;
            std::vector<QJsonObject> summaries;
            for (const Record& record : *r.value) {
                rows.push_back(rowOf(record));
                summaries.push_back(summaryOf(record));
            }
            auto* picker = new ChatRecordPicker(title, rows, this);
            // The summaries are captured by value, because the read result is gone by the time the
            // user accepts the dialog.
            connect(picker, &QDialog::accepted, this, [this, picker, kind, summaries] {
                const int row = picker->chosen();
                // An index outside the list, such as a negative one, shares nothing.
                if (row >= 0 && row < int(summaries.size())) shareRecord(kind, summaries[std::size_t(row)]);
            });
            openDialog(picker);
            picker->list()->setFocus();
        });
    };
    switch (kind) {
    case ChatMessageType::customer: {
        CustomerService* customers = &m_context.customers().customers();
        // The service is looked up here on the GUI thread, and the background read gets just its
        // pointer and the limit.
        offer(
            QStringLiteral("Share Customer"), [customers, limit] { return customers->getAllCustomers(limit); },
            [](const Customer& c) {
                return ChatRecordPicker::Row{c.name, c.phone.value_or(QString()),
                                             NumberForms::screenMoney(c.outstandingBalance)};
            },
            customerSummary);
        return;
    }
    case ChatMessageType::product: {
        ProductService* products = &m_context.inventory().products();
        offer(
            QStringLiteral("Share Product"), [products, limit] { return products->getAllProducts(limit); },
            [](const Product& p) {
                return ChatRecordPicker::Row{p.name, QStringLiteral("MRP ") + NumberForms::screenMoney(p.mrp),
                                             QStringLiteral("Stock: ") + QString::number(p.totalStock)};
            },
            productSummary);
        return;
    }
    case ChatMessageType::invoice: {
        InvoiceService* invoices = &m_context.billing().invoices();
        offer(
            QStringLiteral("Share Invoice"),
            [invoices, limit] {
                std::vector<Invoice> list = invoices->getNewestInvoices(limit);
                // Puts the latest invoice date first among those read; invoices of the same date
                // keep the order the service gave. The sort is part of the read, so it too runs
                // off the GUI thread.
                std::stable_sort(list.begin(), list.end(),
                                 [](const Invoice& a, const Invoice& b) { return a.invoiceDate > b.invoiceDate; });
                return list;
            },
            [](const Invoice& i) {
                return ChatRecordPicker::Row{
                    i.invoiceNo, i.customerName,
                    NumberForms::screenMoney(i.totalAmount) + QStringLiteral("  ") +
                        QLocale(QLocale::English)
                            .toString(i.invoiceDate.toLocalTime().date(), QStringLiteral("dd MMM"))};
            },
            invoiceSummary);
        return;
    }
    // Any other kind has no picker, so the call ends with the attach sheet closed and nothing else
    // done.
    default:
        return;
    }
}

// Last step of the record path. The reply is closed only after a successful send, so a failure
// leaves it open for another try.
void ChatScreen::shareRecord(ChatMessageType kind, const QJsonObject& summary) {
    ChatClient* chat = &m_chat;
    const std::optional<QString> replyTo = idOf(m_replyTo);
    runAsync(this, [chat, kind, summary, replyTo] { return chat->sendAttachment(kind, summary, replyTo); },
             [this](AsyncResult<ChatMessage> result) {
                 if (!result.ok()) return showFailure(result.message());
                 cancelReply();
             });
}
