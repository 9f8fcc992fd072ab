#include "common/secret_file.h"

namespace pivra::fileio {

SecretPages ReadSecretFile(const std::string& path, FileIdentity* identity) {
  SecretPages bytes;
  const std::size_t read = ReadFileInto(
      path,
      [&bytes](std::size_t size) {
        bytes.resize(size);
        return bytes.data();
      },
      identity);
  bytes.resize(read);  // the file may have shrunk since its size was taken
  return bytes;
}

}  // namespace pivra::fileio
