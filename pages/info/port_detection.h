// The automatic connection test: probes the infrared device and COM1..COM8 (as the
// link host maps them to devices) at every supported speed, on a temporary link of
// its own with DTR off, and notes where a Siemens phone answered.
#pragma once

#include <functional>

#include "pages/info/info_view.h"

namespace phonaria {

// Fills `table` (cleared first). `save_first` is called once, for the first phone found,
// with its port and speed. Status texts and the question whether to go on after a find
// go through the link host (from the calling thread).
void DetectPhoneConnections(DetectionTable* table, const std::function<void(int port, int baud)>& save_first);

}  // namespace phonaria
