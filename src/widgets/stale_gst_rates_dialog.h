#pragma once

#include <QDialog>
#include <QStringList>
#include <vector>

#include "models/product.h"

class ProductService;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// The products at a GST rate no longer in force, by HSN code, and the one action that gives a rate
// in force to every product of a code (ticking the code) or of a selection, with the offer to carry
// the change of tax into their prices (ticked by default when the rate falls for all of them). Opened
// by a user with product rights; the service checks the right again. Closes accepted after a re-rate.
class StaleGstRatesDialog : public QDialog {
    Q_OBJECT
public:
    StaleGstRatesDialog(ProductService& products, QWidget* parent = nullptr);

    // "N products carry a GST rate no longer in force" ("1 product carries …").
    static QString countText(qint64 count);

    QTreeWidget* tree() const { return m_tree; }
    QComboBox* rateBox() const { return m_rate; }
    QCheckBox* repriceBox() const { return m_reprice; }
    QPushButton* applyButton() const { return m_apply; }
    // The ids ticked now.
    QStringList selectedIds() const;

Q_SIGNALS:
    // The products were read and shown (or the read failed and said so).
    void loaded();
    // A re-rate ended; `changed` products were given the new rate (none after a failure).
    void rerated(int changed);

private:
    void load();
    void fill(const std::vector<Product>& products);
    void refreshActions();
    void apply();

    ProductService& m_products;
    std::vector<Product> m_shown;
    QLabel* m_status = nullptr;
    QTreeWidget* m_tree = nullptr;
    QComboBox* m_rate = nullptr;
    QCheckBox* m_reprice = nullptr;
    QPushButton* m_apply = nullptr;
};
