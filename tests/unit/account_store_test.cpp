/*
 * Tests the account store: ScanUsers, which lists the users folder, and CreateUser, which makes a
 * user's private folder, backup folder and settings file. Each test gets a fresh temporary
 * directory, with Paths rooted at it. Helpers read back row names, permission bits and whole
 * folder trees, so each test can show exactly what a call left on disk. Results are read through
 * CreateUserResult's kind, refusal and error text, and successful creations are confirmed with
 * VerifyPassword. The last test installs a write-fault hook in the file I/O layer and clears it
 * right after the one call it should affect.
 */
#include "accounts/account_store.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "accounts/verifier.h"
#include "common/file_io.h"
#include "support/temp_dir.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;
using Kind = CreateUserResult::Kind;
using Refusal = CreateUserResult::Refusal;
using test::ReadTestFile;
using test::TempDir;
using test::WriteTestFile;

// Stored value of "secreto" under "kiwi_49", from tests/fixtures/verifier_vectors.txt.
constexpr std::string_view kSecretoVerifier =
    "bUQwgnB5ncN9ubjx/cI7I472fXpfC84DucqtvYyM6n3FWAfE/KhFYQ==";

// Returns the row names in scan order, and checks along the way that every row's image_index is 0,
// so each test that uses it also asserts that index.
std::vector<std::string> Names(const UserScan& scan) {
  std::vector<std::string> names;
  for (const TLogin& row : scan.rows) {
    EXPECT_EQ(row.image_index, 0);
    names.push_back(row.name);
  }
  return names;
}

// Every name under `folder`, recursively, to show what a call left behind.
std::vector<std::string> Tree(const std::string& folder) {
  std::vector<std::string> names;
  // The recursive iterator lists neither "." nor "..", and does not descend through symlinks by
  // default.
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    names.push_back(e.path().lexically_relative(folder).string());
  }
  // Sorting makes the comparison independent of the order in which the file system happens to list
  // entries.
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  // lstat reports the link itself rather than its target; masking with 07777 drops the file-type
  // bits, so a folder compares directly with 0700.
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Binding a Unix socket leaves a socket file at the path, and closing the descriptor does not
// remove it, so the entry stays for the scan to meet.
void MakeSocket(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path and its terminating zero must fit in sun_path; the copy below writes path.size() + 1
  // bytes.
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
  ::close(fd);
}

class AccountStoreTest : public ::testing::Test {
 protected:
  void MakeUsersFolder() { fs::create_directories(paths_.users_folder()); }
  std::string InUsers(const std::string& name) const { return paths_.users_folder() + "/" + name; }

  TempDir dir_;
  // paths_ is built from dir_.path(), and members are initialised in declaration order, so dir_
  // must stay declared first.
  Paths paths_{dir_.path()};
};

// The first call runs before the config folder exists. The second runs when the users "folder" is
// a plain file, so listing it fails. Both give a count of 0.
TEST_F(AccountStoreTest, MissingOrUnlistableUsersFolderGivesNothing) {
  EXPECT_EQ(ScanUsers(paths_).count, 0);
  fs::create_directories(paths_.config_folder());
  WriteTestFile(paths_.users_folder(), "not a folder");
  const UserScan scan = ScanUsers(paths_);
  EXPECT_EQ(scan.count, 0);
  EXPECT_TRUE(scan.rows.empty());
}

TEST_F(AccountStoreTest, EmptyUsersFolderCountsDotAndDotDot) {
  MakeUsersFolder();
  const UserScan scan = ScanUsers(paths_);
  // count counts the entries visited, not users, so even an empty folder gives 2.
  EXPECT_EQ(scan.count, 2);
  EXPECT_TRUE(scan.rows.empty());
}

TEST_F(AccountStoreTest, ScanListsFoldersAndCountsWhatItVisits) {
  MakeUsersFolder();
  for (const char* folder : {"ana", "Ana", "..x", "  ", ".x"})
    fs::create_directory(InUsers(folder));
  WriteTestFile(InUsers("notes.txt"), "plain file");
  WriteTestFile(InUsers(".hidden.txt"), "hidden file");
  fs::create_directory_symlink("ana", InUsers("link"));
  fs::create_symlink("nowhere", InUsers("dangling"));
  fs::create_symlink("notes.txt", InUsers("filelink"));
  fs::create_symlink("/dev/null", InUsers("device"));
  ASSERT_EQ(::mkfifo(InUsers("fifo").c_str(), 0600), 0);
  MakeSocket(InUsers("sock"));

  // Besides the folders, the users folder now holds plain files, a folder link, a dangling link, a
  // link to a file, a link to a device, a FIFO and a socket. Of all these, only folders and the
  // folder link can become rows.
  const UserScan scan = ScanUsers(paths_);
  // ".", "..", five folders or links to one, two plain files or links to one.
  EXPECT_EQ(scan.count, 9);
  // Rows keep the order of the directory listing, read here another way.
  std::vector<std::string> expected;
  for (const auto& e : fs::directory_iterator(paths_.users_folder())) {
    const std::string name = e.path().filename().string();
    // directory_iterator skips "." and "..", and is_directory follows links, so "link" is expected
    // and "dangling" is not. ".x" is the one folder kept out of the rows.
    if (e.is_directory() && name != ".x") expected.push_back(name);
  }
  EXPECT_EQ(Names(scan), expected);
  std::vector<std::string> sorted = Names(scan);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"  ", "..x", "Ana", "ana", "link"}));
}

TEST_F(AccountStoreTest, CreateUserWritesTheVerifierInPrivateFolders) {
  // kSecretoVerifier holds only under the key it was computed with, so any other key skips the
  // test instead of failing it.
  if (VerifierKey() != "kiwi_49") GTEST_SKIP() << "the known value is for the shipped key";
  MakeUsersFolder();
  const CreateUserResult result = CreateUser(paths_, "ana", "secreto", "secreto");
  ASSERT_EQ(result.kind, Kind::kCreated) << result.error;
  EXPECT_EQ(ReadTestFile(paths_.settings_file("ana")),
            "[settings]\ntux=" + std::string(kSecretoVerifier) + "\n");
  EXPECT_EQ(ModeOf(paths_.user_folder("ana")), 0700u);
  EXPECT_EQ(ModeOf(paths_.backup_folder("ana")), 0700u);
  EXPECT_EQ(ModeOf(paths_.settings_file("ana")), 0600u);
  EXPECT_TRUE(VerifyPassword(paths_, "ana", "secreto"));
  EXPECT_EQ(Names(ScanUsers(paths_)), std::vector<std::string>{"ana"});
}

TEST_F(AccountStoreTest, NamesAreTakenExactlyAsTyped) {
  MakeUsersFolder();
  for (const char* name : {"ana", "Ana", "   ", ".oculto", "..x"}) {
    const CreateUserResult result = CreateUser(paths_, name, "pw", "pw");
    // Case differences, blanks and leading dots are not normalised, so each of these names becomes
    // its own user.
    EXPECT_EQ(result.kind, Kind::kCreated) << name << ": " << result.error;
    EXPECT_TRUE(fs::is_regular_file(paths_.settings_file(name))) << name;
    EXPECT_TRUE(fs::is_directory(paths_.backup_folder(name))) << name;
  }
  std::vector<std::string> listed = Names(ScanUsers(paths_));
  std::sort(listed.begin(), listed.end());
  // ".oculto" exists but is hidden from the list.
  EXPECT_EQ(listed, (std::vector<std::string>{"   ", "..x", "Ana", "ana"}));
}

TEST_F(AccountStoreTest, RefusalsWriteNothing) {
  MakeUsersFolder();
  struct Case {
    const char* name;
    const char* password;
    const char* repeated;
    Refusal refusal;
  } cases[] = {
      {"", "pw", "pw", Refusal::kEmptyField},
      {"ana", "", "pw", Refusal::kEmptyField},
      {"ana", "pw", "", Refusal::kEmptyField},
      {"", "pw", "other", Refusal::kEmptyField},
      {"ana", "pw", "PW", Refusal::kPasswordsDiffer},
      {"ana", "pw", "pw ", Refusal::kPasswordsDiffer},
      {"..", "pw", "other", Refusal::kPasswordsDiffer},
  };
  for (const Case& c : cases) {
    const CreateUserResult result = CreateUser(paths_, c.name, c.password, c.repeated);
    EXPECT_EQ(result.kind, Kind::kRefused) << c.name;
    EXPECT_EQ(result.refusal, c.refusal) << c.name;
  }
  const std::string bad_names[] = {".",   "..", "../x", "../../escaped",
                                   "a/b", "/",  "x/",   std::string("a\0b", 3)};
  for (const std::string& name : bad_names) {
    const CreateUserResult result = CreateUser(paths_, name, "pw", "pw");
    EXPECT_EQ(result.kind, Kind::kRefused) << name;
    EXPECT_EQ(result.refusal, Refusal::kBadName) << name;
  }
  // Only the config and users folders exist afterwards, so no refused name produced anything,
  // inside the users folder or outside it.
  EXPECT_EQ(Tree(dir_.path()), (std::vector<std::string>{"Pivra_config", "Pivra_config/users"}));
}

TEST_F(AccountStoreTest, AnExistingUserIsRefusedAndKeepsItsFiles) {
  MakeUsersFolder();
  fs::create_directories(paths_.backup_folder("ana"));
  WriteTestFile(paths_.settings_file("ana"), "[settings]\ntux=old\n");
  WriteTestFile(paths_.vault_file("ana"), "vault bytes");
  WriteTestFile(paths_.backup_vault_file("ana"), "backup bytes");
  WriteTestFile(InUsers("plain"), "a file, not a user");
  fs::create_symlink("nowhere", InUsers("dangling"));

  // A user folder, a plain file and a dangling link all count as a taken name.
  for (const char* name : {"ana", "plain", "dangling"}) {
    const CreateUserResult result = CreateUser(paths_, name, "new", "new");
    EXPECT_EQ(result.kind, Kind::kRefused) << name;
    EXPECT_EQ(result.refusal, Refusal::kNameTaken) << name;
  }
  EXPECT_EQ(ReadTestFile(paths_.settings_file("ana")), "[settings]\ntux=old\n");
  EXPECT_EQ(ReadTestFile(paths_.vault_file("ana")), "vault bytes");
  EXPECT_EQ(ReadTestFile(paths_.backup_vault_file("ana")), "backup bytes");
  EXPECT_EQ(ReadTestFile(InUsers("plain")), "a file, not a user");
  EXPECT_FALSE(fs::exists(paths_.config_folder() + "/nowhere"));
}

// With no users folder, the settings write creates the folders it needs. In this case the backup
// folder stays absent.
TEST_F(AccountStoreTest, MissingUsersFolderIsCreatedByTheSettingsWrite) {
  fs::create_directories(paths_.config_folder());
  const CreateUserResult result = CreateUser(paths_, "ana", "pw", "pw");
  ASSERT_EQ(result.kind, Kind::kCreated) << result.error;
  EXPECT_TRUE(fs::is_regular_file(paths_.settings_file("ana")));
  EXPECT_FALSE(fs::exists(paths_.backup_folder("ana"))) << "the backup folder came too early";
  EXPECT_TRUE(VerifyPassword(paths_, "ana", "pw"));
}

TEST_F(AccountStoreTest, UsersFolderThatIsAFileFailsWithTheSystemText) {
  fs::create_directories(paths_.config_folder());
  WriteTestFile(paths_.users_folder(), "x");
  const CreateUserResult result = CreateUser(paths_, "ana", "pw", "pw");
  EXPECT_EQ(result.kind, Kind::kFailed);
  // error carries exactly the system's text for ENOTDIR, the error from using a plain file as the
  // users folder.
  EXPECT_EQ(result.error, std::strerror(ENOTDIR));
}

// Ignores the path and size and reports ENOSPC, so every write made while the hook is installed
// fails.
int NoSpace(const std::string&, std::size_t) {
  return ENOSPC;
}

// A user without data.ini could never log in, and its name would be taken for
// good: the folders the failed attempt made go again, so that the name can be
// created once there is room.
TEST_F(AccountStoreTest, AFailedSettingsWriteLeavesNothingBehind) {
  // The test runs once with a users folder holding an unrelated file and once with no users
  // folder. remove_all resets everything, including the "ana" created at the end of the previous
  // pass.
  for (const bool users_folder_there : {true, false}) {
    SCOPED_TRACE(users_folder_there ? "users folder there" : "users folder missing");
    fs::remove_all(paths_.config_folder());
    fs::create_directories(paths_.config_folder());
    if (users_folder_there) {
      MakeUsersFolder();
      WriteTestFile(InUsers("notas.txt"), "x");
    }
    fileio::SetWriteFaultHookForTesting(&NoSpace);
    const CreateUserResult result = CreateUser(paths_, "ana", "pw", "pw");
    // The hook is cleared before any expectation, so the retry below writes normally.
    fileio::SetWriteFaultHookForTesting(nullptr);
    EXPECT_EQ(result.kind, Kind::kFailed);
    EXPECT_EQ(result.error, std::strerror(ENOSPC));
    // When the users folder existed, it and its file stay. When it did not, even the users folder
    // that the failed attempt created is gone.
    const std::vector<std::string> left = users_folder_there
                                              ? std::vector<std::string>{"users", "users/notas.txt"}
                                              : std::vector<std::string>{};
    EXPECT_EQ(Tree(paths_.config_folder()), left);

    // The retry succeeds, which shows the failed attempt left the name free.
    const CreateUserResult again = CreateUser(paths_, "ana", "pw", "pw");
    ASSERT_EQ(again.kind, Kind::kCreated) << again.error;
    EXPECT_TRUE(VerifyPassword(paths_, "ana", "pw"));
  }
}

}  // namespace
}  // namespace pivra
