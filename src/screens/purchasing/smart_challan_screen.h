#pragma once

#include <QSet>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "models/party.h"
#include "models/product.h"

class AppContext;
class LoadingPane;
class QLabel;
class QPushButton;
class QVBoxLayout;

// "/smart-reorder", the smart reorder assistant: the products at or below their reorder trigger,
// grouped by preferred supplier, each with an order quantity the user may change, drop or add back;
// products may be added by hand. Generating saves and prints one challan per supplier with
// anything left to order, in group order, and closes the screen; stock does not move.
class SmartChallanScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kUnknown = QStringLiteral("unknown");

    struct Group {
        QString key;
        std::vector<Product> products;
    };

    explicit SmartChallanScreen(AppContext& context, QWidget* parent = nullptr);

    // The reorder quantity when set, else twice the trigger.
    static int proposedQuantity(const Product& product);

    bool isLoading() const { return m_loading; }
    const std::vector<Group>& groups() const { return m_groups; }
    // The group's heading: the found supplier's name in capitals, else "UNASSIGNED SUPPLIERS".
    QString heading(const QString& key) const;
    int orderQuantity(const QString& productId) const;
    // Products over all groups not delisted, and the suppliers found.
    int listedCount() const;
    int suppliersFound() const { return int(m_suppliers.size()); }
    QString excelSummary() const;

    void loadSuggestions();
    void plus(const QString& productId);
    void minus(const QString& productId);
    void delist(const QString& productId);
    void addBack(const QString& productId);
    // A product chosen by hand joins its supplier key's group (a new group at the end).
    void addProduct(const Product& product);
    void addProductManually();
    void generateChallans();
    void exportPdf();
    void exportExcel();

Q_SIGNALS:
    void loaded();
    void generated();
    void exportFinished();

private:
    void rebuild();
    QWidget* productCard(const Product& product, QWidget* parent);
    // Every product still on the list, in the supplier groups' order, with its supplier's name (the
    // group's key where the supplier is unknown) and the quantity to order.
    void
    forEachListed(const std::function<void(const QString& supplier, const Product& product, int quantity)>& take) const;

    AppContext& m_context;
    bool m_loading = true;
    std::vector<Group> m_groups;
    std::map<QString, Supplier> m_suppliers;
    QSet<QString> m_delisted;
    std::map<QString, int> m_quantities;

    LoadingPane* m_pages = nullptr;
    QVBoxLayout* m_list = nullptr;
    QWidget* m_listHost = nullptr;
    QWidget* m_dock = nullptr;
    QLabel* m_dockCount = nullptr;
    QLabel* m_dockSuppliers = nullptr;
    QPushButton* m_generate = nullptr;
    QPushButton* m_excel = nullptr;
    QPushButton* m_pdf = nullptr;
};
