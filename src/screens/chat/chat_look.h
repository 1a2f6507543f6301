#pragma once

#include <QString>

// The style texts several parts of the chat share (its bar, sheets, empty states, deck and
// composer), written once in tones and resolved once.
namespace chat_look {

// A white panel with the chat's faint rim: "#name{...}" at `radius` pixels.
QString panel(const QString& objectName, int radius);
// The chat's own-message blue, corner to corner, as a background.
const QString& bannerFill();
// A heading in the chat's dark blue, bold, at `points`.
QString heading(int points);
// Quiet secondary text.
const QString& quiet();
// A flat button face tinted while what it opens is shown (a sheet, a tab).
QString toggleFace(bool on, int radius);

} // namespace chat_look
