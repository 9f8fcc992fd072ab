// A fresh temporary folder for one test, removed with everything in it.
#pragma once

#include <string>
#include <string_view>

namespace pivra::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, ending in "/", usable as an executable folder.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Small file helpers for tests, independent of the code under test.
void WriteTestFile(const std::string& path, std::string_view bytes);
std::string ReadTestFile(const std::string& path);
// A fixture file of the repository (path relative to the source tree).
std::string SourcePath(const std::string& relative);

}  // namespace pivra::test
