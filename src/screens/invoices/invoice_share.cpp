// The invoice detail's sharing and exports: the share menu and its six ways, the PDF written for
// sharing, the links of the messaging, SMS and mail programs, and the two exports of the lines.

#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <cmath>

#include "providers/app_context.h"
#include "screens/invoices/invoice_detail_screen.h"
#include "services/documents/pdf_service.h"
#include "services/documents/workbook.h"
#include "utils/app_exception.h"
#include "utils/file_services.h"
#include "utils/money.h"
#include "utils/number_forms.h"
#include "widgets/export_helper.h"
#include "widgets/plain_label.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/system_url_opener.h"
#include "utils/date_forms.h"
#include "widgets/theme_roles.h"

namespace {

// The desktop's share of a file: the save dialog of the file services, on the file's own name.
class DesktopShareSheet : public ShareSheet {
public:
    // Only a reference is kept, so the context has to outlive this sheet, also where the sheet is
    // held on through the shared pointer that platformFor hands out.
    explicit DesktopShareSheet(AppContext& context) : m_context(context) {}

    // Offers the files one after another and answers true when at least one of them was shared; an
    // empty list gives false. Missing services or an unreadable file throw, and by then the files
    // ahead of it have already been offered. The caller, sharePdfWith, turns the exception into a
    // message.
    bool share(const std::vector<File>& files, const QString& subject) override {
        FileServices* services = m_context.fileServices();
        if (!services) throw AppException(QStringLiteral("No file services are available on this terminal"));
        // sharePdf takes the bytes and a file name but no subject, so here the subject reaches the
        // log alone.
        qDebug().noquote() << QStringLiteral("ShareSheet: ") + subject;
        bool shared = false;
        for (const File& file : files) {
            QFile in(file.path);
            if (!in.open(QIODevice::ReadOnly)) throw AppException(QStringLiteral("Could not read ") + file.path);
            // The call stands to the left of the "or" so that it runs for each file. With the
            // operands swapped, the first file that was shared would short-circuit the rest and
            // they would never be offered.
            shared = services->sharePdf(in.readAll(), QFileInfo(file.path).fileName()) || shared;
        }
        return shared;
    }

private:
    AppContext& m_context;
};

// The one slot that installPlatform writes and platformFor reads. As a static inside a function it
// is built on first use, so it can be set however early the program does so. Until then it holds
// an empty function, which stands for the desktop's own platform.
std::function<InvoiceDetailScreen::Platform(AppContext&)>& installedPlatform() {
    static std::function<InvoiceDetailScreen::Platform(AppContext&)> make;
    return make;
}

// A query value percent-encoded as a URI component: QUrlQuery leaves "+", "&" and ";" as they are
// in a value, and a receiver would read "+" as a blank.
QString component(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// Keeps the items in the order given. Only the values are encoded, so a key has to be plain text
// that needs no encoding. A value "a+b" goes in as "a%2Bb" and "50%" as "50%25".
QUrlQuery queryOf(const std::vector<std::pair<QString, QString>>& items) {
    QUrlQuery query;
    for (const auto& [key, value] : items) query.addQueryItem(key, component(value));
    return query;
}

// The figures under the lines, from the stored bill: the taxable amount the rows add up to, each tax
// the bill charges, a delivery charge and a discount where the bill has them, and the round-off, so
// that a reader can add the footer up to the total it ends with.
QString sharedFooter(const Invoice& invoice) {
    // Each figure goes through put, which keeps a running sum of what the reader has seen so far.
    // The discount test and the round-off both work from that sum, so the order of the steps
    // matters: first the charges, then the discount, then the round-off.
    QStringList rows;
    Money shown;
    // Prints and adds in one step. A figure appended to the rows without it would be missing from
    // the sum and would turn up again inside the round-off.
    const auto put = [&](const QString& label, Money value) {
        rows << label + QStringLiteral(": Rs. ") + value.toString();
        shown += value;
    };
    put(QStringLiteral("Taxable Amount"), Money::of(invoice.subtotal));
    // The two go as a pair: if either is charged both rows appear, even when the other is zero.
    if (invoice.cgst != 0 || invoice.sgst != 0) {
        put(QStringLiteral("CGST"), Money::of(invoice.cgst));
        put(QStringLiteral("SGST"), Money::of(invoice.sgst));
    }
    if (invoice.igst != 0) put(QStringLiteral("IGST"), Money::of(invoice.igst));
    if (invoice.deliveryCharges != 0) put(QStringLiteral("Delivery Charges"), Money::of(invoice.deliveryCharges));
    const Money total = Money::of(invoice.totalAmount);
    // A new bill's discount is the lines' saving, already in their amounts; an updated bill takes its
    // discount off the total, which its stored round-off shows.
    const Money discount = Money::of(invoice.discount);
    // Say the rows so far come to 1050, the discount is 50 and the stored round-off 0. With a
    // total of 1000 the sum 1050 - 50 + 0 matches, so the discount gets a row of its own. With a
    // total of 1050 it does not match: the saving is already inside the amounts, and a row for it
    // would take it off twice.
    if (discount.paise() > 0 && shown - discount + Money::of(invoice.roundOff) == total)
        put(QStringLiteral("Discount"), -discount);
    // Worked out as what is left between the rows and the total rather than copied from the stored
    // round-off, so the column adds up to the total. The difference is taken before put adds it to
    // the sum.
    put(QStringLiteral("Round Off"), total - shown);
    rows << QStringLiteral("Invoice: ") + invoice.shownNo() + QStringLiteral("  |  Customer: ") + invoice.customerName +
                QStringLiteral("  |  Total: Rs. ") + total.toString();
    return rows.join(u'\n');
}

} // namespace

// Replaces what was installed before. Only platforms made afterwards by platformFor are affected,
// and an empty function brings the desktop's own back.
void InvoiceDetailScreen::installPlatform(std::function<Platform(AppContext&)> make) {
    installedPlatform() = std::move(make);
}

InvoiceDetailScreen::Platform InvoiceDetailScreen::platformFor(AppContext& context) {
    // The condition tests whether a function is installed, not what it returns; an empty one must
    // not be called, as that would throw.
    if (const auto& make = installedPlatform()) return make(context);
    return Platform{std::make_shared<DesktopShareSheet>(context), std::make_shared<SystemUrlOpener>()};
}

// ---- the forms ----

QString InvoiceDetailScreen::cleanPhone(const QString& phone) {
    // Takes out blanks, hyphens, brackets and the plus sign. If exactly ten characters are left,
    // the number is taken to lack its country code and gets 91 in front: "98765 43210" becomes
    // "919876543210", and "+91 98765-43210" gives the same because its twelve digits stay as they
    // are. Any other length passes through unchanged.
    QString digits = phone;
    digits.remove(QRegularExpression(QStringLiteral("[\\s\\-()+]")));
    return digits.size() == 10 ? QStringLiteral("91") + digits : digits;
}

QString InvoiceDetailScreen::smsNumber(const QString& phone) {
    // Unlike cleanPhone this keeps a leading plus and adds no country code, so "+91 98765-43210"
    // becomes "+919876543210" and a ten-digit number stays at ten digits.
    QString number = phone;
    number.remove(QRegularExpression(QStringLiteral("[\\s\\-()]")));
    return number;
}

QString InvoiceDetailScreen::documentWord(const Invoice& invoice) {
    return invoice.status == InvoiceStatus::draft ? QStringLiteral("Challan") : QStringLiteral("Invoice");
}

QString InvoiceDetailScreen::pdfFileName(const Invoice& invoice) {
    QString number = invoice.shownNo();
    // Only ASCII letters, ASCII digits and the underscore stay. The test for ASCII is needed
    // because isLetterOrNumber also accepts letters of other scripts. Each other character is
    // replaced one for one, so a slash in a number cannot point into another folder: an invoice
    // shown as "A/24-7" gives "Invoice_A_24_7.pdf".
    for (QChar& c : number)
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_'))) c = u'_';
    return documentWord(invoice) + u'_' + number + QStringLiteral(".pdf");
}

// The path has to be the bare number with its country code, which is why it goes through
// cleanPhone and not smsNumber.
QUrl InvoiceDetailScreen::whatsAppLink(const QString& phone, const QString& text) {
    QUrl link;
    link.setScheme(QStringLiteral("https"));
    link.setHost(QStringLiteral("wa.me"));
    link.setPath(u'/' + cleanPhone(phone));
    link.setQuery(queryOf({{QStringLiteral("text"), text}}));
    return link;
}

// There is no host, so the number follows the scheme directly, as in "sms:+919876543210?body=...".
QUrl InvoiceDetailScreen::smsLink(const QString& phone, const QString& text) {
    QUrl link;
    link.setScheme(QStringLiteral("sms"));
    link.setPath(smsNumber(phone));
    link.setQuery(queryOf({{QStringLiteral("body"), text}}));
    return link;
}

// A blank in the subject or text is sent as "%20", never as "+", which a mail program would show
// as a plus sign.
QUrl InvoiceDetailScreen::mailLink(const QString& email, const QString& subject, const QString& text) {
    QUrl link;
    link.setScheme(QStringLiteral("mailto"));
    // As a path, a "?" or "&" in the stored address cannot start a query of its own.
    link.setPath(email);
    link.setQuery(queryOf({{QStringLiteral("subject"), subject}, {QStringLiteral("body"), text}}));
    return link;
}

QString InvoiceDetailScreen::invoiceText() const { return PdfService::buildInvoiceText(m_invoice, m_lines, m_shop); }

// Empty until the first PDF is about to be written, as sharePdfWith makes the folder only then.
QString InvoiceDetailScreen::shareFolder() const { return m_shareDir ? m_shareDir->path() : QString(); }

// ---- the menu ----

QDialog* InvoiceDetailScreen::openShareMenu() {
    // A bill without lines has nothing to share. Callers have to expect a null pointer here.
    if (m_lines.empty()) return nullptr;
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("shareMenu"));
    sheet->setWindowTitle(QStringLiteral("Share Invoice"));
    // The dialog deletes itself once closed, so the pointer returned below is good only while the
    // menu is open.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(sheet);
    const QString name = m_invoice.customerName;
    const QString phone = m_invoice.customerPhone.value_or(QString());
    const QString email = m_invoice.customerEmail.value_or(QString());
    const QString noPhone = QStringLiteral("No phone number on this invoice");
    const QString noEmail = QStringLiteral("No email address on this invoice");
    // One row of the menu. The pointer to a member function lets a single loop connect all the
    // ways, and available is settled once, when the menu is built.
    struct Entry {
        QString id;
        QString title;
        QString subtitle;
        bool available;
        void (InvoiceDetailScreen::*way)();
    };
    // Where the contact is missing, the subtitle gives the reason in place of the recipient and
    // the button is disabled. The ways themselves test hasPhone or hasEmail again, because they
    // can also be called without this menu.
    const std::vector<Entry> entries{
        {QStringLiteral("sharePdf"), QStringLiteral("Share PDF"),
         QStringLiteral("Open system share sheet with PDF file"), true, &InvoiceDetailScreen::sharePdf},
        {QStringLiteral("whatsAppPdf"), QStringLiteral("WhatsApp PDF"),
         hasPhone() ? QStringLiteral("Send PDF to ") + name + QStringLiteral(" · no contact needed") : noPhone,
         hasPhone(), &InvoiceDetailScreen::shareWhatsAppPdf},
        {QStringLiteral("whatsAppText"), QStringLiteral("WhatsApp Text"),
         hasPhone() ? QStringLiteral("Text summary to ") + name + QStringLiteral(" · ") + phone : noPhone, hasPhone(),
         &InvoiceDetailScreen::shareWhatsApp},
        {QStringLiteral("sms"), QStringLiteral("Send via SMS"),
         hasPhone() ? QStringLiteral("To ") + name + QStringLiteral(" · ") + phone : noPhone, hasPhone(),
         &InvoiceDetailScreen::shareSms},
        {QStringLiteral("emailPdf"), QStringLiteral("Email PDF"),
         hasEmail() ? QStringLiteral("Send PDF to ") + name + QStringLiteral(" · ") + email : noEmail, hasEmail(),
         &InvoiceDetailScreen::shareEmailPdf},
        {QStringLiteral("emailText"), QStringLiteral("Email Text"),
         hasEmail() ? QStringLiteral("Text summary to ") + name + QStringLiteral(" · ") + email : noEmail, hasEmail(),
         &InvoiceDetailScreen::shareEmail},
    };
    for (const Entry& e : entries) {
        auto* button = new QPushButton(e.title + u'\n' + e.subtitle, sheet);
        button->setObjectName(e.id);
        button->setToolTip(e.subtitle);
        button->setEnabled(e.available);
        theme::setRole(button, Role::cardButton);
        // Copied out because the entries are gone when this method returns, long before a click; a
        // reference to the entry would then dangle.
        const auto way = e.way;
        connect(button, &QPushButton::clicked, this, [this, sheet, way] {
            // The sheet goes first, then the way runs.
            sheet->close();
            (this->*way)();
        });
        layout->addWidget(button);
    }
    // Opens the menu modal to its window and returns at once, so the caller gets the dialog while
    // it is still showing.
    sheet->open();
    return sheet;
}

// ---- the PDF ----

void InvoiceDetailScreen::sharePdfWith(const QString& subject) {
    PdfService* pdf = &m_context.pdf();
    // The task works on copies of the bill, its lines and the shop and does not hold the screen,
    // so a change to the members in the meantime cannot mix two states into one PDF. It does hold
    // a bare pointer to the PDF service, which must live until the task ends.
    runAsync(
        this,
        [pdf, invoice = m_invoice, lines = m_lines, shop = m_shop] {
            return pdf->generateInvoicePdfBytes(invoice, lines, shop);
        },
        [this, subject](AsyncResult<QByteArray> result) {
            try {
                // An error from the task is thrown again here so that it ends in the same message
                // as a failure of the folder, the file or the share sheet.
                if (!result.ok()) std::rethrow_exception(result.error);
                // A folder of this screen's own, not a name any other program can guess or reach.
                if (!m_shareDir) {
                    // QTemporaryDir replaces the X's with random characters. The folder is made
                    // once and used again by later shares from this screen, and it is removed with
                    // its contents when m_shareDir is destroyed.
                    m_shareDir =
                        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quarno-share-XXXXXX"));
                    if (!m_shareDir->isValid()) {
                        // The reason is read before the reset, which destroys the object that
                        // holds it. The reset itself lets the next share try again, and keeps
                        // shareFolder from naming a folder that was never made.
                        const QString why = m_shareDir->errorString();
                        m_shareDir.reset();
                        throw AppException(QStringLiteral("Could not make a folder for the PDF: ") + why);
                    }
                }
                const QString path = QDir(m_shareDir->path()).filePath(pdfFileName(m_invoice));
                // The file has to be complete on disk before the share, since the share sheet gets
                // only its path; the desktop's one opens and reads it from there. Sharing the same
                // bill again writes to the same name.
                FileServices::replaceFile(path, *result.value);
                m_platform.share->share({{path, QStringLiteral("application/pdf")}}, subject);
            } catch (...) {
                SnackBar::showError(this, kShareFailed + asyncErrorMessage(std::current_exception()));
            }
            // Stands outside the try block so that a failed share is reported as finished too.
            Q_EMIT shareFinished();
        });
}

void InvoiceDetailScreen::sharePdf() { sharePdfWith(documentWord(m_invoice) + u' ' + m_invoice.shownNo()); }

// Shows the contact with the steps to follow and returns at once. The share function runs later
// and only if the dialog is accepted; Cancel or closing the dialog drops it. It must therefore not
// refer to local variables of its caller.
void InvoiceDetailScreen::askBeforeSharing(bool email, std::function<void()> share) {
    // Taken once and captured by value below, so what gets copied is the text the dialog shows,
    // even if the bill changes while it is open.
    const QString contact =
        email ? m_invoice.customerEmail.value_or(QString()) : m_invoice.customerPhone.value_or(QString());
    const QString confirmLabel = QStringLiteral("Copy & Share PDF");
    auto* dialog = new QDialog(this);
    dialog->setObjectName(email ? QStringLiteral("emailPdfDialog") : QStringLiteral("whatsAppPdfDialog"));
    dialog->setWindowTitle(email ? QStringLiteral("Send Invoice PDF via Email")
                                 : QStringLiteral("Send Invoice PDF via WhatsApp"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = plainLabel(dialog->windowTitle(), dialog, Role::sectionTitle);
    layout->addWidget(heading);
    layout->addWidget(
        new QLabel(email ? QStringLiteral("Customer email:") : QStringLiteral("Customer number:"), dialog));
    auto* row = new QHBoxLayout;
    auto* value = new QLabel(contact, dialog);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* copy = new QPushButton(QStringLiteral("⧉"), dialog);
    copy->setObjectName(QStringLiteral("copyContact"));
    copy->setToolTip(email ? QStringLiteral("Copy email") : QStringLiteral("Copy number"));
    row->addWidget(value, 1);
    row->addWidget(copy);
    layout->addLayout(row);
    const QStringList steps =
        email ? QStringList{QStringLiteral("1. Tap \"%1\" below").arg(confirmLabel),
                            QStringLiteral("2. Choose your email app from the share sheet"),
                            QStringLiteral("3. Paste the email address as recipient"), QStringLiteral("4. Tap Send")}
              : QStringList{QStringLiteral("1. Tap \"%1\" below").arg(confirmLabel),
                            QStringLiteral("2. Choose WhatsApp from the share sheet"),
                            QStringLiteral("3. Paste the number in WhatsApp to find the customer"),
                            QStringLiteral("4. Tap Send")};
    auto* stepText = plainLabel(steps.join(u'\n'), dialog, Role::muted);
    layout->addWidget(stepText);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancel"));
    // In a button's text a single ampersand marks a shortcut key, so it is doubled here to appear
    // as one. The steps above are label text joined from confirmLabel, which has the single form.
    auto* go = new QPushButton(QStringLiteral("Copy && Share PDF"), dialog);
    go->setObjectName(QStringLiteral("copyAndShare"));
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(go);
    layout->addLayout(buttons);
    // Copies without closing, so the contact can be fetched ahead of the share. The message is
    // shown on the dialog, as that lies above the screen.
    connect(copy, &QPushButton::clicked, dialog, [dialog, contact, email] {
        QGuiApplication::clipboard()->setText(contact);
        SnackBar::show(dialog, email ? QStringLiteral("Email copied") : QStringLiteral("Number copied"),
                       SnackBar::Kind::info, 1000);
    });
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(go, &QPushButton::clicked, dialog, &QDialog::accept);
    // The contact is copied again because the copy button may not have been used, or something
    // else may have been copied since. It goes to the clipboard before the share starts, so that
    // it is ready when the third step asks for it.
    connect(dialog, &QDialog::accepted, this, [contact, share = std::move(share)] {
        QGuiApplication::clipboard()->setText(contact);
        share();
    });
    dialog->open();
}

void InvoiceDetailScreen::shareWhatsAppPdf() {
    if (!hasPhone()) return;
    askBeforeSharing(false, [this] { sharePdfWith(documentWord(m_invoice) + u' ' + m_invoice.shownNo()); });
}

void InvoiceDetailScreen::shareEmailPdf() {
    if (!hasEmail()) return;
    // The subject carries the customer's name as well, as in "Invoice 7 — Name"; the other ways
    // leave it out.
    askBeforeSharing(true, [this] {
        sharePdfWith(documentWord(m_invoice) + u' ' + m_invoice.shownNo() + QStringLiteral(" — ") +
                     m_invoice.customerName);
    });
}

// ---- the links ----

void InvoiceDetailScreen::openLink(const QUrl& link, const QString& failure) {
    if (!m_platform.links->open(link)) SnackBar::show(this, failure, SnackBar::Kind::info, 4000);
    Q_EMIT shareFinished();
}

void InvoiceDetailScreen::shareWhatsApp() {
    // Has to come before the number is read: taking the value of an empty optional is undefined.
    // The SMS and mail ways keep the same order.
    if (!hasPhone()) return;
    openLink(whatsAppLink(*m_invoice.customerPhone, invoiceText()), kNoWhatsApp);
}

void InvoiceDetailScreen::shareSms() {
    if (!hasPhone()) return;
    openLink(smsLink(*m_invoice.customerPhone, invoiceText()), kNoSms);
}

void InvoiceDetailScreen::shareEmail() {
    if (!hasEmail()) return;
    openLink(mailLink(*m_invoice.customerEmail, documentWord(m_invoice) + u' ' + m_invoice.shownNo(), invoiceText()),
             kNoMail);
}

// ---- the exports of the lines ----

void InvoiceDetailScreen::exportPdf() {
    // Without lines nothing is exported and exportFinished is not emitted, so a caller must not
    // wait for it in that case.
    if (m_lines.empty()) return;
    // Cells are text made for reading. The quantity is rounded to a whole number, halves away from
    // zero, so 2.5 shows as 3; exportExcel passes the quantity on unrounded.
    std::vector<QStringList> rows;
    for (const InvoiceLineItem& l : m_lines)
        rows.push_back({l.productName, l.batchNumber.value_or(QString()),
                        QString::number(std::llround(l.orderedQuantity)),
                        QStringLiteral("Rs. ") + Money::of(l.rate).toString(),
                        // A line without a rate has no percentage to show.
                        l.gstRate ? NumberForms::shortestDecimal(*l.gstRate) + u'%' : QStringLiteral("-"),
                        QStringLiteral("Rs. ") + Money::of(l.amount).toString()});
    const QString title = QStringLiteral("Invoice ") + m_invoice.shownNo();
    const QString subtitle = m_invoice.customerName + QStringLiteral("  |  ") + DateForms::day(m_invoice.invoiceDate);
    const QString footer = sharedFooter(m_invoice);
    // The callback can come after the screen is closed. The guarded pointer turns null when the
    // screen is destroyed, where a captured "this" would dangle.
    QPointer<InvoiceDetailScreen> self(this);
    // The headings, the cells of each row and the list of six numbers run in step, one for each
    // column. A column added or moved in one has to be changed in all three.
    ExportHelper::exportPdf(this, m_context.exportSources(), title,
                            {QStringLiteral("Product Name"), QStringLiteral("Batch No"), QStringLiteral("Qty"),
                             QStringLiteral("Rate (Rs.)"), QStringLiteral("GST %"), QStringLiteral("Amount (Rs.)")},
                            rows, {2.0, 1.0, 0.5, 1.0, 0.6, 1.0}, subtitle, footer, [self] {
                                if (self) Q_EMIT self->exportFinished();
                            });
}

void InvoiceDetailScreen::exportExcel() {
    if (m_lines.empty()) return;
    std::vector<WorkbookRow> rows;
    for (const InvoiceLineItem& l : m_lines) {
        // A line without a rate leaves its cell empty rather than claiming 0 %.
        const WorkbookCell gst = l.gstRate ? WorkbookCell(*l.gstRate) : WorkbookCell();
        // Eleven cells in the order of the eleven headings below. The figures go in as stored
        // values and not as "Rs." text, so the sheet can calculate with them.
        rows.push_back({l.productName, l.genericName, l.batchNumber.value_or(QString()), l.hsnCode, l.orderedQuantity,
                        l.unit, l.mrp, l.rate, l.discount, gst, l.amount});
    }
    // Carries the total alone; the taxes, delivery charge and round-off of sharedFooter appear
    // only in the PDF export.
    const QString summary = QStringLiteral("Invoice: ") + m_invoice.shownNo() + QStringLiteral("  |  Customer: ") +
                            m_invoice.customerName + QStringLiteral("  |  Date: ") +
                            DateForms::day(m_invoice.invoiceDate) + QStringLiteral("  |  Total: Rs. ") +
                            Money::of(m_invoice.totalAmount).toString();
    QPointer<InvoiceDetailScreen> self(this);
    ExportHelper::exportExcel(this, m_context.exportSources(), QStringLiteral("Invoice ") + m_invoice.shownNo(),
                              {QStringLiteral("Product Name"), QStringLiteral("Generic Name"),
                               QStringLiteral("Batch No"), QStringLiteral("HSN"), QStringLiteral("Qty"),
                               QStringLiteral("Unit"), QStringLiteral("MRP (Rs.)"), QStringLiteral("Rate (Rs.)"),
                               QStringLiteral("Discount (Rs.)"), QStringLiteral("GST %"),
                               QStringLiteral("Amount (Rs.)")},
                              rows, summary, [self] {
                                  if (self) Q_EMIT self->exportFinished();
                              });
}
