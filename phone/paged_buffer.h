// A byte buffer that grows as it is written, in 4096-byte pages, up to a fixed
// number of pages; a write that would pass the last page fails as a whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace phonaria {

class PagedBuffer {
 public:
  static constexpr std::size_t kPageSize = 4096;
  static constexpr std::size_t kListingPages = 100;    // folder listings
  static constexpr std::size_t kFileCopyPages = 32768;  // whole-file copies
  static constexpr std::size_t kFileCopyBytes = kFileCopyPages * kPageSize;

  explicit PagedBuffer(std::size_t page_count) : capacity_(page_count * kPageSize) {}
  // A buffer limited to `bytes` instead of whole pages.
  static PagedBuffer WithByteLimit(std::size_t bytes) {
    PagedBuffer buffer(0);
    buffer.capacity_ = bytes;
    return buffer;
  }

  std::size_t capacity() const { return capacity_; }
  std::size_t size() const { return bytes_.size(); }
  std::size_t committed_pages() const { return (bytes_.size() + kPageSize - 1) / kPageSize; }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::span<const std::uint8_t> bytes() const { return bytes_; }

  // Appends all bytes, or nothing when they would pass the capacity.
  bool Write(std::span<const std::uint8_t> data) {
    if (data.size() > capacity() - bytes_.size()) return false;
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return true;
  }
  // Hands the bytes over, leaving the buffer empty.
  std::vector<std::uint8_t> Take() { return std::exchange(bytes_, {}); }
  void Release() {
    bytes_.clear();
    bytes_.shrink_to_fit();
  }

 private:
  std::size_t capacity_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace phonaria
