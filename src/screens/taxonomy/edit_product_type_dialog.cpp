/*
 * Edits the name and description of one shop product type in a modal dialog. The fields start from
 * the row given to the constructor; save() checks them, then has runAsync do the uniqueness check
 * and the update on copied values. setSaving() brackets that work, and its result either accepts
 * the dialog or puts the refusal under the name field for another try.
 */
#include "screens/taxonomy/edit_product_type_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "services/taxonomy/taxonomy_service.h"
#include "services/taxonomy/vendor_taxonomy_service.h"
#include "utils/app_exception.h"
#include "widgets/form_block.h"
#include "widgets/run_async.h"
#include "widgets/theme_roles.h"
#include "widgets/plain_label.h"

// Keeps its own copy of the row: the fields are filled from it, and its id names the record to
// update. globalSubcategoryId may be empty, in which case save() skips the uniqueness check.
EditProductTypeDialog::EditProductTypeDialog(AppContext& context, ShopProductType row,
                                             std::optional<qint64> globalSubcategoryId, QWidget* parent)
    : QDialog(parent), m_ctx(context), m_row(std::move(row)), m_globalSubcategoryId(globalSubcategoryId) {
    setObjectName(QStringLiteral("EditProductTypeDialog"));
    setWindowTitle(QStringLiteral("Edit Product Type"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    auto* title = plainLabel(QStringLiteral("Edit Product Type"), nullptr, Role::title);
    column->addWidget(title);
    m_name = new QLineEdit(m_row.name);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setPlaceholderText(QStringLiteral("e.g. Premium Grade Rice"));
    // A type without a description opens with an empty field, the same as one whose description is
    // empty.
    m_description = new QPlainTextEdit(m_row.description.value_or(QString()));
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setPlaceholderText(QStringLiteral("Optional description…"));
    // Two lines of text plus 16 pixels: a line spacing of 20 gives 56.
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 2 + 16);
    m_description->setTabChangesFocus(true);
    // A refusal, the form's own or the catalogue's, stands under the name.
    m_form = new FormBlock({{QStringLiteral("name"), QStringLiteral("Name *"), m_name},
                            {QStringLiteral("description"), QStringLiteral("Description"), m_description}},
                           this);
    column->addWidget(m_form);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_save = new QPushButton(QStringLiteral("Save"));
    m_save->setObjectName(QStringLiteral("save"));
    // Enter in the name field saves. In the description it starts a new line, because the text
    // edit handles the key itself.
    m_save->setDefault(true);
    actions->addWidget(m_cancel);
    actions->addWidget(m_save);
    column->addLayout(actions);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &EditProductTypeDialog::save);
    m_name->setFocus();
}

// Looks only at the name field, since save() files its messages there, those about the service's
// answer included.
QString EditProductTypeDialog::errorText() const { return m_form->error(QStringLiteral("name")); }

// The one place that changes m_saving, so the flag and the two buttons stay in step.
void EditProductTypeDialog::setSaving(bool saving) {
    m_saving = saving;
    m_save->setEnabled(!saving);
    m_cancel->setEnabled(!saving);
    m_save->setText(saving ? QStringLiteral("…") : QStringLiteral("Save"));
}

// The flag is tested here as well as through the disabled button, because save() is public and can
// be called without a click.
void EditProductTypeDialog::save() {
    if (m_saving) return;
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        m_form->setError(QStringLiteral("name"), QStringLiteral("Name is required"));
        return;
    }
    setSaving(true);
    const QString described = m_description->toPlainText().trimmed();
    // A blank description is passed on as no value, not as an empty string.
    const std::optional<QString> description = described.isEmpty() ? std::nullopt : std::optional<QString>(described);
    AppContext* ctx = &m_ctx;
    // The id, the cloud link and the texts are copied into locals so that the work does not read
    // the dialog's members.
    const qint64 id = m_row.id;
    const auto global = m_globalSubcategoryId;
    runAsync(
        this,
        [ctx, id, global, name, description] {
            const auto svc = ctx->inventory().vendorTaxonomy();
            // The type's own id goes along so that its present name does not count as a clash, for
            // instance when only the description is edited. A clash throws before the update, so
            // the record stays as it was.
            if (global && !ctx->inventory().taxonomy().checkProductTypeUniqueness(*global, name, id))
                throw AppException(QStringLiteral("Product type name already exists under this subcategory (server check)"));
            svc->updateProductType(id, name, description);
        },
        [this](AsyncResult<void> result) {
            // Comes before either outcome, so after a refusal the buttons are usable again.
            setSaving(false);
            if (result.ok()) {
                // Emitted before accept(), so listeners hear of the end of the save before the
                // dialog closes.
                Q_EMIT settled();
                accept();
                return;
            }
            m_form->setError(QStringLiteral("name"), result.message());
            Q_EMIT settled();
        });
}
