#pragma once

#include <QtGlobal>

// Where a walk over a table, newest first, has got to: the date and the row id of the last row it
// read. Kept between pages (and between runs), so that each page is one seek however far the walk
// has gone, where an OFFSET would step over every row before it.
struct WalkPlace {
    qint64 date = 0; // the date column's stored value
    qint64 rowId = 0;
    bool operator==(const WalkPlace&) const = default;
};
