#pragma once

// Where a scan screen stands: choosing the photo (with the last error, if any), waiting for the
// reading, or checking and editing what was read. Every scan screen starts at pick.
enum class ScanPhase { pick = 0, scanning = 1, review = 2 };
