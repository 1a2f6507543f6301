#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

#include "models/tone_list.h"

// The tones of models/tone_list.h as colours: painters take `tone::x`, style sheets write `@x` and
// pass through `AppTheme::css`.
namespace tone {
#define QUARNO_TONE_DECLARE(name, value) inline const QColor name = QColor::fromRgba(argb::name);
QUARNO_TONES(QUARNO_TONE_DECLARE)
#undef QUARNO_TONE_DECLARE

// The colour of `@name` (without the @), or an invalid colour when no tone has that name.
QColor byName(QStringView name);

// How a style sheet writes `colour`: #RRGGBB when opaque, else #AARRGGBB.
QString cssName(const QColor& colour);
} // namespace tone
