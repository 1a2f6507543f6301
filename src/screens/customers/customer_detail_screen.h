#pragma once

#include <QWidget>
#include <vector>

#include "models/invoice.h"
#include "models/party.h"
#include "widgets/paged_list_model.h"

class AppContext;
class LoadingPane;
class PagedListView;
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

    bool isLoading() const;
    bool isFound() const;
    const std::vector<Invoice>& invoices() const;

    // What the history shows without invoices. Its rows are a list ("invoiceHistory") of the
    // invoices, each painted as a card row: the number, the day, the total and the tag.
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
    QWidget* buildHistory();
    static QVariant invoiceRow(const Invoice& invoice, int role);

    AppContext& m_context;
    Customer m_customer;
    bool m_mobile = false;

    LoadingPane* m_pages = nullptr;
    QLabel* m_avatar = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_id = nullptr;
    QPushButton* m_edit = nullptr;
    QWidget* m_profile = nullptr;
    QVBoxLayout* m_profileLayout = nullptr;
    LoadingPane* m_history = nullptr;
    PagedRowsModel<Invoice>* m_invoices = nullptr;
    PagedListView* m_invoiceList = nullptr;
};
