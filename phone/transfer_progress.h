// How a long write reports its progress to the page that started it.
#pragma once

#include <functional>

namespace phonaria {

// Called before each part/packet is written: (number from 1, count).
using TransferProgress = std::function<void(int part, int count)>;

}  // namespace phonaria
