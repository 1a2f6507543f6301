#pragma once

#include <QString>

class QFrame;
class QHBoxLayout;
class QWidget;

namespace scan_search {

// A row of the scan search pages: the symbol in a round badge, the title over the subtitle.
void fillRow(QFrame* frame, QHBoxLayout* layout, const QString& symbol, const QString& title, const QString& subtitle);

} // namespace scan_search
