#pragma once

#include <optional>
#include <vector>

#include "models/shop_taxonomy.h"
#include "models/taxonomy_models.h"
#include "screens/taxonomy/taxonomy_page.h"
#include "screens/taxonomy/subcategory_choice.h"

class AppContext;
class LoadingPane;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Custom Product Type": a product type of the shop's own under a cloud sub-category. Saving checks
// the name is free, copies the cloud category and sub-category into the shop's taxonomy when the
// shop lacks them, creates the type and closes with a message on the page below. Pushed (no route)
// by the taxonomy manager, with the sub-category it has open or with no choice.
class AddCustomProductTypeScreen : public TaxonomyPage {
    Q_OBJECT
public:
    AddCustomProductTypeScreen(AppContext& context, std::optional<SubCategory> initialSubcategory,
                               std::optional<Category> initialCategory, QWidget* parent = nullptr);

    // ---- what tests read ----
    bool isLoading() const;
    bool isSaving() const { return m_saving; }
    // The failed load's text, none unless the load failed.
    std::optional<QString> loadError() const;
    // The message at the top of the form, empty when there is none.
    QString errorText() const;
    QString loadErrorText() const;
    std::optional<SubCategory> chosenSubcategory() const { return m_chosenSub; }
    std::optional<Category> chosenCategory() const { return m_chosenCat; }
    // The picker's answer: {"sub": SubCategory, "cat": optional Category}; anything else is ignored.
    void applyPickerResult(std::optional<SubcategoryChoice> choice);

    void save();
    void init();



private:
    void redraw();
    void arrange() override;
    void setError(const QString& text);
    void pickSubcategory();

    AppContext& m_ctx;
    const bool m_fixedChoice;
    std::optional<SubCategory> m_chosenSub;
    std::optional<Category> m_chosenCat;
    std::vector<Category> m_globalCategories;
    std::vector<ShopCategory> m_shopCategories;
    std::vector<ShopSubcategory> m_shopSubcategories;
    bool m_saving = false;

    LoadingPane* m_pages;
    QWidget* m_header;
    QWidget* m_guide;
    QWidget* m_formColumn;
    QWidget* m_formCard;
    QBoxLayout* m_body;
    QWidget* m_errorBox;
    QLabel* m_errorLabel;
    QLineEdit* m_name;
    QPlainTextEdit* m_description;
    QPushButton* m_choice;
    QLabel* m_choiceTitle;
    QLabel* m_choiceLine;
    QPushButton* m_clearChoice;
    QPushButton* m_save;
};
