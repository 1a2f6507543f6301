#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "models/invoice.h"
#include "models/party.h"

class AppContext;
class LoadingPane;
class QLabel;
class QPushButton;
class QVBoxLayout;

// "/customers/detail": one customer as stored (read again by its id, whatever record it was opened
// with): name and id, what they owe, contact and address, and their own invoices, newest first, each
// tagged by how far it is paid and opening the invoice's detail. An edit shows the saved customer at
// once. It closes with no result.
class CustomerDetailScreen : public QWidget {
    Q_OBJECT
public:
    CustomerDetailScreen(AppContext& context, Customer customer, QWidget* parent = nullptr);

    // The customer shown: the stored one once read.
    const Customer& customer() const { return m_customer; }
    bool isLoading() const;
    bool isFound() const;
    const std::vector<Invoice>& invoices() const { return m_invoices; }

    QLabel* nameLabel() const { return m_name; }
    QLabel* idLabel() const { return m_id; }
    QLabel* balanceLabel() const { return m_balance; }
    // "⚠" when the customer owes the shop, else "✓".
    QString balanceIcon() const;
    QPushButton* editButton() const { return m_edit; }
    // The value of the row with that label ("Phone", "City/State"...), empty when no such row shows.
    QString rowValue(const QString& label) const;
    // The card of the invoice at `index`, its tag's text, and what the history shows without cards.
    QWidget* invoiceCard(int index) const;
    QString invoiceTag(int index) const;
    QString historyText() const;
    // What stands instead of the page when the customer is not stored here.
    QString notice() const;

    void openInvoice(int index);
    void edit();

    // "PAID", "PARTIAL", "UNPAID", or "DRAFT" / "CANCELLED" by the invoice's status.
    static QString tagOf(const Invoice& invoice);

Q_SIGNALS:
    // The customer and the invoices were read (tests wait on it).
    void loaded();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void load();
    void showCustomer();
    void showInvoices();
    QWidget* infoCard(const QString& title, const std::vector<std::pair<QString, QString>>& rows);
    QWidget* makeInvoiceCard(int index);

    AppContext& m_context;
    Customer m_customer;
    std::vector<Invoice> m_invoices;
    bool m_mobile = false;

    LoadingPane* m_pages = nullptr;
    QLabel* m_avatar = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_id = nullptr;
    QPushButton* m_edit = nullptr;
    QWidget* m_profile = nullptr;
    QVBoxLayout* m_profileLayout = nullptr;
    QLabel* m_balance = nullptr;
    QLabel* m_balanceIcon = nullptr;
    LoadingPane* m_history = nullptr;
    QVBoxLayout* m_cardsLayout = nullptr;
    std::vector<QWidget*> m_cards;
};
