#pragma once

#include <QWidget>
#include <vector>

#include "models/product.h"

class KeyboardListView;
class ProductService;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class TerminologyService;

namespace receipt {

// The goods receipt's product picker: a full page whose list follows the query at every change
// (nothing for an empty query, only a hint), chosen with the arrows and Enter or a tap. Closes with
// the chosen Product, or nothing.
class ProductSearchDelegate : public QWidget {
    Q_OBJECT
public:
    ProductSearchDelegate(ProductService& products, TerminologyService& terms, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    KeyboardListView* list() const { return m_list; }
    const std::vector<Product>& results() const { return m_results; }
    // The text of the view shown in place of the list (the hint, no results, an error).
    QString messageText() const;
    bool isListShown() const;

Q_SIGNALS:
    void resultsShown();

private:
    void runQuery();
    void choose(const Product& product);
    void scanBarcode();
    QWidget* row(int index, bool highlighted);
    void showMessage(const QString& title, const QString& line);

    ProductService& m_products;
    TerminologyService& m_terms;
    QLineEdit* m_search;
    QPushButton* m_clear;
    QStackedWidget* m_body;
    KeyboardListView* m_list;
    QLabel* m_messageTitle;
    QLabel* m_messageLine;
    std::vector<Product> m_results;
    quint64 m_generation = 0;
};

} // namespace receipt
