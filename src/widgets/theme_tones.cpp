/*
 * Builds a fixed table pairing each tone's name with the address of its colour; byName scans it in
 * order, compares names case-sensitively and copies the colour it finds.
 */
#include "widgets/theme_tones.h"

#include <array>
#include <utility>

namespace tone {

namespace {

struct NamedTone {
    QStringView name;
    const QColor* colour;
};

#define QUARNO_TONE_ENTRY(name, argb) NamedTone{u"" #name, &name},
const std::array kTones{QUARNO_TONES(QUARNO_TONE_ENTRY)};
#undef QUARNO_TONE_ENTRY

} // namespace

QColor byName(QStringView name) {
    for (const NamedTone& t : kTones)
        if (t.name == name) return *t.colour;
    return {};
}

QString cssName(const QColor& colour) {
    return colour.name(colour.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

} // namespace tone
