#pragma once

class QScrollArea;
class QWidget;

// The frameless scroll area the pages share: it holds `content` at its own width (it takes `content`); with none, an
// empty page the caller fills through widget().
QScrollArea* scrollPage(QWidget* content = nullptr, QWidget* parent = nullptr);
// The same for a strip that scrolls sideways only (a row of chips or buttons).
QScrollArea* scrollStrip(QWidget* content = nullptr, QWidget* parent = nullptr);
