#pragma once

#include <QtGlobal>

class Database;

// The rows of a damaged shop file that the cloud does not have yet, copied into a sound file.
namespace unsent_salvage {

// Copies from `from` into `into` (a new file of this build's schema) every row whose upload mark is
// not set, with the lines of every document copied, each table read as far as it reads and row by
// row past a page that fails. Gives the number of rows that could not be read (they stay behind).
qint64 copyUnsent(Database& from, Database& into);

} // namespace unsent_salvage
