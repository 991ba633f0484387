// What the tray's automatic check found, written by the checking page's work on the worker
// thread and read by the main frame.
#pragma once

namespace phonaria {

// Called by the check's work: `new_count` pieces of news were found.
void ReportBackgroundCheck(int new_count);

// The frame's view of the last checks (any thread).
int BackgroundNewsCount();
bool BackgroundCheckDone();
// Forgets the findings (entering and leaving the tray).
void ResetBackgroundCheck();

}  // namespace phonaria
