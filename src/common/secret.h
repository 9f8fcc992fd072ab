// Memory for secrets: the master password, derived keys, cipher state and
// every plaintext vault buffer. Whatever lives here is overwritten with zeros
// before the memory goes back to the allocator, reallocations included.
#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace pivra {

// Overwrites n bytes at p in a way the compiler may not optimise away.
void Wipe(void* p, std::size_t n) noexcept;

// Wipes a std::string's whole buffer (small-string storage included) and empties it.
void WipeString(std::string& s) noexcept;

template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() noexcept = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept {
    Wipe(p, n * sizeof(T));
    ::operator delete(p);
  }
  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept { return true; }
};

// A growable byte buffer whose storage is wiped when released. A vector has no
// small-buffer storage, so no byte escapes the allocator.
using SecretBytes = std::vector<unsigned char, WipingAllocator<unsigned char>>;

// A text secret such as the master password.
class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string_view text) { assign(text); }
  Secret(const Secret&) = default;
  Secret& operator=(const Secret&) = default;

  void assign(std::string_view text) {
    bytes_.assign(text.begin(), text.end());
  }
  void clear() noexcept {
    Wipe(bytes_.data(), bytes_.size());
    bytes_.clear();
  }
  std::string_view view() const noexcept {
    return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
  }
  bool empty() const noexcept { return bytes_.empty(); }
  std::size_t size() const noexcept { return bytes_.size(); }
  const unsigned char* data() const noexcept { return bytes_.data(); }

 private:
  SecretBytes bytes_;
};

}  // namespace pivra
