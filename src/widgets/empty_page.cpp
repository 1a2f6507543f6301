#include "widgets/empty_page.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "widgets/plain_label.h"

QWidget* emptyPage(QWidget* page, std::initializer_list<EmptyLine> lines) {
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    for (const EmptyLine& line : lines) {
        QLabel* l = line.role ? plainLabel(line.text, page, *line.role) : plainLabel(line.text, page);
        if (!line.name.isEmpty()) l->setObjectName(line.name);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(line.wraps);
        // A wrapping line takes the page's width; the others keep their own, centred.
        column->addWidget(l, 0, line.wraps ? Qt::Alignment() : Qt::AlignHCenter);
    }
    column->addStretch(1);
    return page;
}

QPushButton* addEmptyPageButton(QWidget* page, const QString& text, const QString& name) {
    auto* column = qobject_cast<QVBoxLayout*>(page->layout());
    auto* button = new QPushButton(text, page);
    button->setObjectName(name);
    // Before the room below the lines, so the button stays with them.
    column->insertWidget(column->count() - 1, button, 0, Qt::AlignHCenter);
    return button;
}
