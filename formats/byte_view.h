// A text's bytes and bytes as text: the same memory seen the other way, without a copy. The
// program keeps file contents and phone answers in std::string and hands them to the links
// and codecs as bytes (and back).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace phonaria {

inline std::span<const std::uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string_view TextOf(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace phonaria
