// Reads little-endian integers and runs of bytes from a span of untrusted
// data. Nothing is ever read past the end: a read that does not fit returns
// false, reads nothing and leaves the position where it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pivra {

class ByteReader {
 public:
  explicit ByteReader(std::span<const unsigned char> data) : data_(data) {}

  std::size_t position() const { return position_; }
  std::size_t size() const { return data_.size(); }
  std::size_t remaining() const { return data_.size() - position_; }

  bool ReadU8(uint8_t& value) {
    std::span<const unsigned char> bytes;
    if (!ReadBytes(1, bytes)) return false;
    value = bytes[0];
    return true;
  }
  bool ReadU16(uint16_t& value) {
    std::span<const unsigned char> bytes;
    if (!ReadBytes(2, bytes)) return false;
    value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    return true;
  }
  bool ReadU32(uint32_t& value) {
    std::span<const unsigned char> bytes;
    if (!ReadBytes(4, bytes)) return false;
    value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
            static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return true;
  }
  bool ReadI32(int32_t& value) {
    uint32_t bits;
    if (!ReadU32(bits)) return false;
    value = static_cast<int32_t>(bits);  // two's complement, as C++20 defines it
    return true;
  }
  // The next n bytes, as a view into the data.
  bool ReadBytes(std::size_t n, std::span<const unsigned char>& bytes) {
    if (n > remaining()) return false;
    bytes = data_.subspan(position_, n);
    position_ += n;
    return true;
  }
  bool Skip(std::size_t n) {
    if (n > remaining()) return false;
    position_ += n;
    return true;
  }
  // Moves to an absolute position inside the data (its end included).
  bool SeekTo(std::size_t position) {
    if (position > data_.size()) return false;
    position_ = position;
    return true;
  }

 private:
  std::span<const unsigned char> data_;
  std::size_t position_ = 0;
};

}  // namespace pivra
