#pragma once

#include <QString>
#include <QWidget>
#include <initializer_list>
#include <vector>

#include "widgets/theme_roles.h"

class QBoxLayout;
class QLabel;
class QVBoxLayout;

// One field of a form as its table names it: a key the screen finds it by, its label, the input
// itself and an optional hint under it.
struct FormEntry {
    QString key;
    QString label;
    QWidget* field = nullptr;
    QString hint = {};
};

// A block of a form built from a table of fields: each a label over its input, the hint and an
// error line under it (hidden while empty). Screens say what their fields are and set the errors
// validation finds; the look comes from the theme's form roles.
class FormBlock : public QWidget {
    Q_OBJECT
public:
    explicit FormBlock(QWidget* parent = nullptr);
    FormBlock(std::initializer_list<FormEntry> fields, QWidget* parent = nullptr);

    // The role of the labels of the fields added from now on (the form label by default): a form
    // on a card of its own may caption its fields more quietly.
    void setLabelRole(Role role) { m_labelRole = role; }

    // Adds a field below the others; the block takes ownership of `entry.field`.
    void add(const FormEntry& entry);
    // Fields that stand side by side in one row (a price beside its unit, a city beside its PIN),
    // each still with its own label, hint and error line, and found by key like any other. The
    // row's layout is handed back, for a form that stacks its rows' fields on a narrow window.
    QBoxLayout* addRow(std::initializer_list<FormEntry> entries);
    // Anything else the block should hold between its fields (a note, a row of chips).
    void addWidget(QWidget* widget);

    // The input of `key`, as the type it was added as; none when no field has that key.
    template <class T>
    T* field(const QString& key) const {
        const Row* row = find(key);
        return row ? qobject_cast<T*>(row->field) : nullptr;
    }
    QLabel* label(const QString& key) const;
    // The error line under the field of `key`.
    QLabel* errorLine(const QString& key) const;

    // Shows `text` under the field of `key` (an empty text hides the line) and marks the input
    // invalid, so the theme draws it in the error tone.
    void setError(const QString& key, const QString& text);
    QString error(const QString& key) const;
    void clearErrors();
    bool hasErrors() const;
    // The first field that has an error, to put the focus on; none when there is none.
    QWidget* firstInvalid() const;

private:
    struct Row {
        QString key;
        QLabel* label = nullptr;
        QWidget* field = nullptr;
        QLabel* error = nullptr;
    };
    const Row* find(const QString& key) const;
    bool accepts(const FormEntry& entry) const;
    void build(const FormEntry& entry, QVBoxLayout* column);

    QVBoxLayout* m_column;
    std::vector<Row> m_rows;
    Role m_labelRole = Role::formLabel;
};
