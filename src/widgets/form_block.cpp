/*
 * Stacks form fields in a column, each with its label above and its hint and error line below.
 * add() and addRow() pass an entry through accepts() and then build(), which records a Row; later
 * calls find the field by its key there. The text of the error label is itself the error state,
 * written by setError() and read by error() and firstInvalid().
 */
#include "widgets/form_block.h"

#include <QDebug>
#include <QHBoxLayout>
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
    if (!accepts(entry)) return;
    if (m_rows.size() > 0) m_column->addSpacing(8);
    build(entry, m_column);
}

// Refused entries are left out and the others share the width equally; null when none is left.
// build() records each key at once, so one repeated within the same call is refused too.
QBoxLayout* FormBlock::addRow(std::initializer_list<FormEntry> entries) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    bool any = false;
    for (const FormEntry& entry : entries) {
        if (!accepts(entry)) continue;
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        build(entry, column);
        // Keeps the field at the top when a neighbour grows taller, for instance by its error
        // line.
        column->addStretch(1);
        row->addLayout(column, 1);
        any = true;
    }
    if (!any) {
        // Not yet in a parent layout, so nothing else would delete it.
        delete row;
        return nullptr;
    }
    if (m_column->count() > 0) m_column->addSpacing(8);
    m_column->addLayout(row);
    return row;
}

bool FormBlock::accepts(const FormEntry& entry) const {
    if (entry.field && !find(entry.key)) return true;
    // A missing input or a key used twice would make field() and setError() reach the wrong row.
    qCritical().noquote() << QStringLiteral("FormBlock: the field \"%1\" is missing or given twice").arg(entry.key);
    return false;
}

void FormBlock::build(const FormEntry& entry, QVBoxLayout* column) {
    Row row;
    row.key = entry.key;
    row.label = plainLabel(entry.label, this, m_labelRole);
    row.label->setBuddy(entry.field);
    row.field = entry.field;
    // The block becomes the field's owner and deletes it with itself.
    entry.field->setParent(this);
    column->addWidget(row.label);
    column->addWidget(entry.field);
    if (!entry.hint.isEmpty()) {
        QLabel* hint = plainLabel(entry.hint, this, Role::caption);
        hint->setWordWrap(true);
        column->addWidget(hint);
    }
    row.error = plainLabel(QString(), this, Role::errorText);
    row.error->setWordWrap(true);
    row.error->hide();
    column->addWidget(row.error);
    m_rows.push_back(row);
}

void FormBlock::addWidget(QWidget* widget) { m_column->addWidget(widget); }

QLabel* FormBlock::label(const QString& key) const {
    const Row* row = find(key);
    return row ? row->label : nullptr;
}

QLabel* FormBlock::errorLine(const QString& key) const {
    const Row* row = find(key);
    return row ? row->error : nullptr;
}

// An empty text clears the error and hides its line.
void FormBlock::setError(const QString& key, const QString& text) {
    const Row* row = find(key);
    if (!row) {
        qCritical().noquote() << QStringLiteral("FormBlock: no field \"%1\" to show an error under").arg(key);
        return;
    }
    row->error->setText(text);
    row->error->setVisible(!text.isEmpty());
    const bool invalid = !text.isEmpty();
    // A style sheet does not look at a changed property again by itself, so the field is
    // repolished, but only when it turns valid or invalid, not when one message replaces another.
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

// The first in the order the fields were added. It goes by the text and not by visibility, so it
// also works while the form is not shown.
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
