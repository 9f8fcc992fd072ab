/*
 * Gives each test its own folder under the system temporary directory and deletes it with all its
 * contents when the TempDir goes out of scope. It also offers small binary read and write helpers
 * that throw on failure, and builds paths into the source tree. Before deleting, the destructor
 * gives owner permissions back to every subfolder, so remove_all can reach whatever a test locked
 * away.
 */
#include "support/temp_dir.h"

#include <stdlib.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pivra::test {

TempDir::TempDir() {
  // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable buffer that
  // ends in exactly those six characters.
  std::string tmpl = (std::filesystem::temp_directory_path() / "pivra-test-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl + "/";
}

TempDir::~TempDir() {
  // Every filesystem call below reports into ec instead of throwing, because a destructor must not
  // throw.
  std::error_code ec;
  // Tests may take permissions away; give them back so everything goes.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
  }
  std::filesystem::remove_all(path_, ec);
}

void WriteTestFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write test file " + path);
}

std::string ReadTestFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read test file " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

#ifndef PIVRA_SOURCE_DIR
#define PIVRA_SOURCE_DIR "."
#endif

std::string SourcePath(const std::string& relative) {
  return std::string(PIVRA_SOURCE_DIR) + "/" + relative;
}

}  // namespace pivra::test
