#pragma once

class QHBoxLayout;
class QVBoxLayout;
class QWidget;

// A column or a row laid on `host` (none: one to nest in another layout) with no margins, so its
// parts lie flush with the host's edges, `spacing` apart (-1: the style's spacing).
QVBoxLayout* flushColumn(QWidget* host, int spacing = -1);
QHBoxLayout* flushRow(QWidget* host, int spacing = -1);
