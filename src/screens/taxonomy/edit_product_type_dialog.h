#pragma once

#include <QDialog>
#include <optional>

#include "models/shop_taxonomy.h"

class AppContext;
class FormBlock;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Edit Product Type": a new name and description for one of the shop's own product types. Under a
// sub-category linked to the cloud's tree the name is checked first, the type itself left out of
// the clash; an emptied description keeps the stored one. Accepted once the change is written;
// a refusal stays on the dialog under the name.
class EditProductTypeDialog : public QDialog {
    Q_OBJECT
public:
    // `globalSubcategoryId`: the cloud id the type's shop sub-category links to, when it does.
    EditProductTypeDialog(AppContext& context, ShopProductType row, std::optional<qint64> globalSubcategoryId,
                          QWidget* parent = nullptr);

    QString errorText() const;
    bool isSaving() const { return m_saving; }

    void save();

Q_SIGNALS:
    // A save has ended, written or refused (tests wait on it).
    void settled();

private:
    void setSaving(bool saving);

    AppContext& m_ctx;
    ShopProductType m_row;
    std::optional<qint64> m_globalSubcategoryId;
    bool m_saving = false;
    QLineEdit* m_name;
    FormBlock* m_form;
    QPlainTextEdit* m_description;
    QPushButton* m_cancel;
    QPushButton* m_save;
};
