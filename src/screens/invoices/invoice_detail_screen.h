#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "config/app_router.h"
#include "models/invoice.h"
#include "models/invoice_line_item.h"
#include "models/vendor.h"
#include "utils/share_sheet.h"
#include "utils/url_opener.h"

class AppContext;
class InvoiceService;
class LoadingPane;
class QDialog;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QTemporaryDir;
class QVBoxLayout;

// "/invoices/detail": one bill as it was handed over (never read again): whom it was billed to, its
// lines and totals, and the actions its status and the user's rights allow: export, edit a draft,
// share, print, finalize a draft, delete a draft, cancel a completed bill. Each action that writes is
// disabled while its call runs, and a refusal is shown in the service's own words. After a change it
// closes with true instead of showing the new state. PDFs made for sharing live in a folder of its
// own, removed when the screen closes.
class InvoiceDetailScreen : public QWidget, public ClosesWith<bool> {
    Q_OBJECT
public:
    // What the screen hands to the system: files to share and links to open.
    struct Platform {
        std::shared_ptr<ShareSheet> share;
        std::shared_ptr<UrlOpener> links;
    };
    // The platform the route builds the screen with; empty gives the desktop's (tests install
    // recording ones and give back the empty one).
    static void installPlatform(std::function<Platform(AppContext&)> make);
    static Platform platformFor(AppContext& context);

    static inline const QString kFinalized = QStringLiteral("Invoice finalized and payment recorded!");
    static inline const QString kCancelled = QStringLiteral("Invoice cancelled and stock restored");
    static inline const QString kDeleted = QStringLiteral("Invoice deleted successfully");
    static inline const QString kShareFailed = QStringLiteral("Could not share PDF: ");
    static inline const QString kNoWhatsApp = QStringLiteral("WhatsApp is not installed on this device");
    static inline const QString kNoSms = QStringLiteral("Could not open SMS app");
    static inline const QString kNoMail = QStringLiteral("Could not open email app");

    // ---- the forms of sharing ----
    // The number for the WhatsApp link: blanks, "-", "(", ")" and "+" removed, "91" before exactly ten
    // characters left, anything else as it is.
    static QString cleanPhone(const QString& phone);
    // The number for an SMS: blanks, "-", "(" and ")" removed; a "+" stays.
    static QString smsNumber(const QString& phone);
    // "Challan" for a draft, "Invoice" otherwise.
    static QString documentWord(const Invoice& invoice);
    // The document word, "_", the number with every character but an ASCII letter, digit or "_" as "_",
    // and ".pdf".
    static QString pdfFileName(const Invoice& invoice);
    static QUrl whatsAppLink(const QString& phone, const QString& text);
    static QUrl smsLink(const QString& phone, const QString& text);
    static QUrl mailLink(const QString& email, const QString& subject, const QString& text);

    InvoiceDetailScreen(AppContext& context, Invoice invoice, Platform platform, QWidget* parent = nullptr);
    ~InvoiceDetailScreen() override;

    const Invoice& invoice() const { return m_invoice; }
    const std::vector<InvoiceLineItem>& lines() const { return m_lines; }
    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    bool hasPhone() const;
    bool hasEmail() const;

    // The tooltips of the actions shown, in order.
    QStringList actionTooltips() const;
    // The action of that tooltip, or none when it is not shown.
    QPushButton* action(const QString& tooltip) const;
    // The folder the shared PDFs are written in; empty until one is.
    QString shareFolder() const;

    // ---- actions ----
    void exportExcel();
    void exportPdf();
    void editDraft();
    void print();
    void finalize();
    void confirmCancel();
    void confirmDelete();
    // The share menu, open until an entry is chosen or it is dismissed.
    QDialog* openShareMenu();
    void sharePdf();
    void shareWhatsAppPdf();
    void shareWhatsApp();
    void shareSms();
    void shareEmailPdf();
    void shareEmail();

Q_SIGNALS:
    // The lines and the shop were read (tests wait on it).
    void loaded();
    // A print, share or export has ended, whatever happened.
    void printFinished();
    void shareFinished();
    void exportFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildAppBar(QVBoxLayout* outer);
    QPushButton* addAction(QHBoxLayout* row, const QString& glyph, const QString& tooltip, bool shown,
                           std::function<void()> run);
    void load();
    void showContent();
    QWidget* buildBanner(QWidget* parent);
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildLines(QWidget* parent);
    QWidget* buildSummary(QWidget* parent);
    void refreshActions();
    void closeChanged();
    // Runs a writing call of the invoice service with the spinner up; closes with true on success.
    // `more`, when given, is said after `success` once the call has filled it.
    void runChange(std::function<void()> call, const QString& success, bool successInRed, bool failureInRed,
                   std::shared_ptr<const QString> more = {});
    // Asks "`title`?" with `message` and `warning`, the actions held back meanwhile; on yes runs the
    // service's `change` of this invoice and says `done` in red.
    void confirmChange(const QString& title, const QString& message, const QString& warning,
                       void (InvoiceService::*change)(const QString&), const QString& done);
    // Makes the PDF, writes it into the share folder and shares it with `subject`.
    void sharePdfWith(const QString& subject);
    // The dialog of the PDF for WhatsApp or e-mail: true when the user chose to share.
    void askBeforeSharing(bool email, std::function<void()> share);
    void openLink(const QUrl& link, const QString& failure);
    QString invoiceText() const;

    AppContext& m_context;
    Invoice m_invoice;
    Platform m_platform;
    std::vector<InvoiceLineItem> m_lines;
    std::optional<Vendor> m_shop;
    bool m_loading = true;
    bool m_busy = false;
    bool m_printing = false;
    bool m_mobile = false;
    std::unique_ptr<QTemporaryDir> m_shareDir;

    std::vector<std::pair<QString, QPushButton*>> m_actions;
    LoadingPane* m_pages = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_content = nullptr;
    QPushButton* m_finalizeNow = nullptr;
    QGridLayout* m_summary = nullptr;
};
