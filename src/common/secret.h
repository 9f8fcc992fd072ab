// Memory for secrets: the master password, derived keys, cipher state and
// every plaintext vault buffer. Whatever lives here is overwritten with zeros
// before the memory goes back to the allocator, reallocations included.
#pragma once

#include <cstddef>
#include <new>
#include <span>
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
  bool operator==(const WipingAllocator<U>&) const noexcept {
    return true;
  }
};

// A growable byte buffer whose storage is wiped when released. A vector has no
// small-buffer storage, so no byte escapes the allocator.
using SecretBytes = std::vector<unsigned char, WipingAllocator<unsigned char>>;

// Secret bytes in pages of their own, for large plaintexts: a whole vault
// stream, the list's search copy. Unlike SecretBytes, growing never copies the
// bytes (the pages are remapped, so no second copy exists even for a moment),
// pages never written cost no memory, and a reader that only moves forward can
// hand back the pages it is done with. Bytes past size() always read as zero.
// Throws std::bad_alloc when the system refuses pages.
class SecretPages {
 public:
  SecretPages() noexcept = default;
  explicit SecretPages(std::size_t size) { resize(size); }
  SecretPages(const SecretPages& other);
  SecretPages& operator=(const SecretPages& other);
  SecretPages(SecretPages&& other) noexcept;
  SecretPages& operator=(SecretPages&& other) noexcept;
  ~SecretPages() { clear(); }

  unsigned char* data() noexcept { return data_; }
  const unsigned char* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  std::span<unsigned char> bytes() noexcept { return {data_, size_}; }
  std::span<const unsigned char> bytes() const noexcept { return {data_, size_}; }

  // New bytes read as zero; bytes cut off are wiped at once.
  void resize(std::size_t size);
  // Wipes every byte in use and gives all the pages back.
  void clear() noexcept;
  // Wipes the first `n` bytes (at most size()) and gives their whole pages
  // back to the system. size() is unchanged; those bytes are not to be read
  // again (under AddressSanitizer reading them is reported).
  void ReleaseFront(std::size_t n) noexcept;

 private:
  void Reserve(std::size_t size);

  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;     // mapped bytes: whole pages
  std::size_t wiped_front_ = 0;  // the first bytes, already wiped by ReleaseFront
};

// A text secret such as the master password.
class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string_view text) { assign(text); }
  Secret(const Secret&) = default;
  Secret& operator=(const Secret&) = default;
  // A move hands the bytes over: no second copy, and the source is empty.
  Secret(Secret&&) noexcept = default;
  Secret& operator=(Secret&&) noexcept = default;

  void assign(std::string_view text) { bytes_.assign(text.begin(), text.end()); }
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
