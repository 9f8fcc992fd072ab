/*
 * Checks that Paths builds every folder and file name by plain string joining: the base folder,
 * then "Pivra_config", then "users/<name>" and a fixed file name, with no slash added or dropped
 * and nothing trimmed or normalised. WithConfigFolder puts a given folder where base plus
 * "Pivra_config" would be, and ExecutableFolder is checked against the kernel's /proc/self/exe
 * link.
 */
#include "accounts/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace pivra {
namespace {

TEST(Paths, ConcatenatesPiecesWithoutNormalising) {
  // The expected strings show that the base's own trailing slash is all that separates it from
  // "Pivra_config".
  Paths p("/opt/pivra/");
  EXPECT_EQ(p.config_folder(), "/opt/pivra/Pivra_config");
  EXPECT_EQ(p.users_folder(), "/opt/pivra/Pivra_config/users");
  EXPECT_EQ(p.scan_pattern(), "/opt/pivra/Pivra_config/users/*");
  EXPECT_EQ(p.emails_file(), "/opt/pivra/Pivra_config/emails.txt");
  EXPECT_EQ(p.user_folder("ana"), "/opt/pivra/Pivra_config/users/ana");
  EXPECT_EQ(p.settings_file("ana"), "/opt/pivra/Pivra_config/users/ana/data.ini");
  EXPECT_EQ(p.backup_folder("ana"), "/opt/pivra/Pivra_config/users/ana/bak");
  EXPECT_EQ(p.vault_file("ana"), "/opt/pivra/Pivra_config/users/ana/vst.datc");
  EXPECT_EQ(p.vault_plain_file("ana"), "/opt/pivra/Pivra_config/users/ana/vst.dat");
  EXPECT_EQ(p.backup_vault_file("ana"), "/opt/pivra/Pivra_config/users/ana/bak/vst.datc");
  EXPECT_EQ(p.backup_plain_file("ana"), "/opt/pivra/Pivra_config/users/ana/bak/vst.dat");
  EXPECT_EQ(p.lock_file("ana"), "/opt/pivra/Pivra_config/users/ana/pivra.lock");
  // Blanks and non-ASCII names go in exactly as given.
  EXPECT_EQ(p.user_folder("  Ñandú "), "/opt/pivra/Pivra_config/users/  Ñandú ");
}

TEST(Paths, AGivenConfigFolderReplacesTheOneBesideTheExecutable) {
  Paths p = Paths::WithConfigFolder("/srv/data/cfg");
  EXPECT_EQ(p.users_folder(), "/srv/data/cfg/users");
  EXPECT_EQ(p.emails_file(), "/srv/data/cfg/emails.txt");
  EXPECT_EQ(p.vault_file("ana"), "/srv/data/cfg/users/ana/vst.datc");
}

TEST(Paths, ExecutableFolderIsTheTestBinarysFolder) {
  char buf[4096];
  // readlink writes no terminating NUL, so the string is built from the returned length n, kept
  // one byte below the buffer size.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  ASSERT_GT(n, 0);
  std::string exe(buf, static_cast<std::size_t>(n));
  const std::string folder = ExecutableFolder();
  EXPECT_EQ(folder.back(), '/');
  // The folder joined to the binary's last path component must give back the full path, e.g.
  // "/x/bin/" + "paths_test", so the folder has to keep its trailing slash.
  EXPECT_EQ(folder + exe.substr(exe.rfind('/') + 1), exe);
}

}  // namespace
}  // namespace pivra
