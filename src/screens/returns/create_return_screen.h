#pragma once

#include <QString>
#include <QWidget>
#include <map>
#include <optional>
#include <vector>

#include "models/invoice.h"
#include "models/invoice_line_item.h"
#include "models/returns.h"
#include "screens/returns/return_entry_screen.h"

class AppContext;
class QFrame;

// What the entry screen is opened with to edit a return: the return and its lines.
struct SalesReturnEdit {
    SalesReturn salesReturn;
    std::vector<SalesReturnLineItem> lines;
};

// "Return In Terminal": goods a customer brings back. The user looks the bill up, sets how many
// units of each of its lines come back (within the line's return window and what the bill still
// holds), reads the refund and confirms; the return service stores it and puts the units back.
// Opened with a SalesReturnEdit it edits that return, always on the return's own bill. Closes with
// true after a save.
class CreateReturnScreen : public ReturnEntryScreen {
    Q_OBJECT
public:
    CreateReturnScreen(AppContext& context, std::optional<SalesReturnEdit> edit = std::nullopt,
                       QWidget* parent = nullptr);

    enum class View { loading, lookup, items, failed };
    View view() const { return View(page()); }
    bool isEdit() const { return m_edit.has_value(); }
    const std::optional<Invoice>& invoice() const { return m_invoice; }

    // Per line of the bill, by its index.
    double chosen(int index) const;
    // What may still come back: sold less what other returns took back.
    double remaining(int index) const;
    bool isLocked(int index) const;
    QString badgeText(int index) const;
    QString soldText(int index) const;
    QString returnedText(int index) const;
    QString detailText(int index) const;

    // "Subtotal ₹…", "GST Total ₹…", "REFUND AMOUNT ₹…".
    QStringList summaryTexts() const;
    // The return lines a confirmation stores.
    std::vector<SalesReturnLineItem> linesToSave() const;

    void openInvoiceSearch();
    void selectInvoice(const Invoice& invoice);
    void step(int index, int by) override;

private:
    struct Loaded {
        Invoice invoice{QDateTime()};
        std::vector<InvoiceLineItem> lines;
    };

    bool hasParty() const override { return m_invoice.has_value(); }
    void changeParty() override;
    void loadExisting() override;
    std::function<void()> saveFor(const QString& shopState) override;
    void pageShown(Page) override { refreshFigures(); }
    void showLoaded(const Loaded& loaded);
    void buildCards();
    void refreshFigures();
    int daysSinceSale() const;

    std::optional<SalesReturnEdit> m_edit;
    std::optional<Invoice> m_invoice;
    std::vector<InvoiceLineItem> m_lines;
    // By line item id.
    std::map<QString, double> m_quantities;
    // What the edited return itself took back of each line.
    std::map<QString, double> m_own;
    std::vector<QFrame*> m_cardFrames;
};
