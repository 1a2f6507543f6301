#pragma once

#include <QString>

// The two looks of the chat's own that no theme role holds, shared by its empty page, deck and
// composer, written once in tones and resolved once.
namespace chat_look {

// The chat's own-message blue, corner to corner, as a background.
const QString& bannerFill();
// A flat button face tinted while what it opens is shown (a sheet, a tab).
QString toggleFace(bool on, int radius);

} // namespace chat_look
