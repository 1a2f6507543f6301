#include "widgets/form_block.h"

#include <QDebug>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "widgets/plain_label.h"
#include "widgets/theme_roles.h"

FormBlock::FormBlock(QWidget* parent) : QWidget(parent), m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(4);
}

FormBlock::FormBlock(std::initializer_list<FormEntry> fields, QWidget* parent) : FormBlock(parent) {
    for (const FormEntry& entry : fields) add(entry);
}

void FormBlock::add(const FormEntry& entry) {
    if (!entry.field || find(entry.key)) {
        // A missing input or a key used twice would make field() and setError() reach the wrong row.
        qCritical().noquote() << QStringLiteral("FormBlock: the field \"%1\" is missing or given twice").arg(entry.key);
        return;
    }
    Row row;
    row.key = entry.key;
    row.label = plainLabel(entry.label, this, Role::formLabel);
    row.label->setBuddy(entry.field);
    row.field = entry.field;
    entry.field->setParent(this);
    if (m_rows.size() > 0) m_column->addSpacing(8);
    m_column->addWidget(row.label);
    m_column->addWidget(entry.field);
    if (!entry.hint.isEmpty()) {
        QLabel* hint = plainLabel(entry.hint, this, Role::caption);
        hint->setWordWrap(true);
        m_column->addWidget(hint);
    }
    row.error = plainLabel(QString(), this, Role::errorText);
    row.error->setWordWrap(true);
    row.error->hide();
    m_column->addWidget(row.error);
    m_rows.push_back(row);
}

void FormBlock::addWidget(QWidget* widget) { m_column->addWidget(widget); }

QLabel* FormBlock::label(const QString& key) const {
    const Row* row = find(key);
    return row ? row->label : nullptr;
}

void FormBlock::setError(const QString& key, const QString& text) {
    const Row* row = find(key);
    if (!row) {
        qCritical().noquote() << QStringLiteral("FormBlock: no field \"%1\" to show an error under").arg(key);
        return;
    }
    row->error->setText(text);
    row->error->setVisible(!text.isEmpty());
    const bool invalid = !text.isEmpty();
    if (row->field->property("invalid").toBool() != invalid) {
        row->field->setProperty("invalid", invalid);
        row->field->style()->unpolish(row->field);
        row->field->style()->polish(row->field);
    }
}

QString FormBlock::error(const QString& key) const {
    const Row* row = find(key);
    return row ? row->error->text() : QString();
}

void FormBlock::clearErrors() {
    for (const Row& row : m_rows) setError(row.key, QString());
}

bool FormBlock::hasErrors() const { return firstInvalid() != nullptr; }

QWidget* FormBlock::firstInvalid() const {
    for (const Row& row : m_rows)
        if (!row.error->text().isEmpty()) return row.field;
    return nullptr;
}

const FormBlock::Row* FormBlock::find(const QString& key) const {
    for (const Row& row : m_rows)
        if (row.key == key) return &row;
    return nullptr;
}
