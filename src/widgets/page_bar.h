#pragma once

class QHBoxLayout;
class QLabel;
class QString;
class QWidget;

// The title of a pushed screen in the theme's title role (object name "title").
QLabel* pageTitle(const QString& text, QWidget* parent);
// The bar atop a pushed screen: the back button and the title, stretched; the caller adds its own
// buttons after them.
QHBoxLayout* pageBar(QWidget* screen, QWidget* title);
