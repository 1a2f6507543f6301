/*
 * Makes both box layouts through one template, which clears the margins and sets the spacing only
 * from 0 up, so a negative one keeps the style's.
 */
#include "widgets/flush_layout.h"

#include <QBoxLayout>

namespace {

template <class Layout>
Layout* flush(QWidget* host, int spacing) {
    auto* layout = new Layout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0) layout->setSpacing(spacing);
    return layout;
}

} // namespace

QVBoxLayout* flushColumn(QWidget* host, int spacing) { return flush<QVBoxLayout>(host, spacing); }
QHBoxLayout* flushRow(QWidget* host, int spacing) { return flush<QHBoxLayout>(host, spacing); }
