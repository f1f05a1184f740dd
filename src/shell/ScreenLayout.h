// The two fixed layouts of the shared views: every view is laid out in
// points for a 320-point-wide portrait screen, taller when the main screen
// is at least 568 points high.
//
// Thread safety: main thread only (reads the main screen's settings).
#pragma once

namespace talvenor {

// Whether the main screen takes the 568-point layout.
bool isTallScreen();

}  // namespace talvenor
