#pragma once

#include <QString>
#include <QWidget>
#include <map>
#include <optional>
#include <vector>

#include "models/invoice.h"
#include "models/invoice_line_item.h"
#include "models/returns.h"

class AppContext;
class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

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
class CreateReturnScreen : public QWidget {
    Q_OBJECT
public:
    CreateReturnScreen(AppContext& context, std::optional<SalesReturnEdit> edit = std::nullopt,
                       QWidget* parent = nullptr);

    enum class View { loading, lookup, items, failed };
    View view() const;
    bool isEdit() const { return m_edit.has_value(); }
    const std::optional<Invoice>& invoice() const { return m_invoice; }
    const std::vector<InvoiceLineItem>& invoiceLines() const { return m_lines; }

    // Per line of the bill, by its index.
    double chosen(int index) const;
    // What may still come back: sold less what other returns took back.
    double remaining(int index) const;
    bool isLocked(int index) const;
    QString badgeText(int index) const;
    QString soldText(int index) const;
    QString returnedText(int index) const;
    QString detailText(int index) const;
    QPushButton* plusButton(int index) const;
    QPushButton* minusButton(int index) const;

    // "Subtotal ₹…", "GST Total ₹…", "REFUND AMOUNT ₹…".
    QStringList summaryTexts() const;
    // The return lines a confirmation stores.
    std::vector<SalesReturnLineItem> linesToSave() const;

    QPushButton* searchButton() const { return m_searchButton; }
    QPushButton* changeInvoiceButton() const { return m_changeInvoice; }
    QPushButton* confirmButton() const { return m_confirm; }
    QLineEdit* reasonField() const { return m_reason; }
    QString failureText() const;

    void openInvoiceSearch();
    void selectInvoice(const Invoice& invoice);
    void changeInvoice();
    void step(int index, int by);
    void submitReturn();

Q_SIGNALS:
    // A load or a save has ended (tests wait on it).
    void settled();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Card {
        QFrame* frame;
        QLabel* badge;
        QLabel* quantity;
        QPushButton* minus;
        QPushButton* plus;
    };
    struct Loaded {
        Invoice invoice{QDateTime()};
        std::vector<InvoiceLineItem> lines;
    };

    void setView(View view);
    void loadExisting();
    void showLoaded(const Loaded& loaded);
    void buildCards();
    void refreshFigures();
    void placeSummary();
    int daysSinceSale() const;
    void leave(bool saved);

    AppContext& m_context;
    std::optional<SalesReturnEdit> m_edit;
    std::optional<Invoice> m_invoice;
    std::vector<InvoiceLineItem> m_lines;
    // By line item id.
    std::map<QString, double> m_quantities;
    // What the edited return itself took back of each line.
    std::map<QString, double> m_own;
    quint64 m_generation = 0;

    QStackedWidget* m_pages = nullptr;
    QPushButton* m_searchButton = nullptr;
    QPushButton* m_changeInvoice = nullptr;
    QLabel* m_failure = nullptr;
    QLabel* m_customer = nullptr;
    QLabel* m_invoiceLine = nullptr;
    QLabel* m_original = nullptr;
    QWidget* m_cardsHost = nullptr;
    QVBoxLayout* m_cards = nullptr;
    std::vector<Card> m_cardWidgets;
    QWidget* m_split = nullptr;
    QBoxLayout* m_splitLayout = nullptr;
    QFrame* m_summary = nullptr;
    QLabel* m_subtotal = nullptr;
    QLabel* m_gst = nullptr;
    QLabel* m_refund = nullptr;
    QLineEdit* m_reason = nullptr;
    QPushButton* m_confirm = nullptr;
};
