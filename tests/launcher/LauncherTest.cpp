// The launcher as a program: copies of it are installed in temporary folders
// beside a stand-in server script named "Zivar! Uzedoz.exe" that records how
// it was started and then runs until the test releases it.
//
// The test process makes itself a child subreaper, so every process the
// launcher leaves running becomes the test's child: "nothing started" is
// checked by the test having no child at all once the launcher has ended.
//
// These tests need root (they run the launcher as root, and as the
// unprivileged user 65534 for the elevation path); otherwise they skip.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <grp.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

extern char** environ;

namespace {

constexpr uid_t kNobody = 65534;
constexpr auto kPatience = 20s;          // upper bound for anything to happen
constexpr auto kLauncherPatience = 10s;  // well below the servers' own 20 s

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text, fs::perms perms) {
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, perms);
}

// How one start of the stand-in server went, from its record file.
struct ServerRecord {
  std::string pid;
  std::map<std::string, std::string> fields;  // path, argc, uid, cwd
};

struct RunResult {
  int exit_code = -1;  // -1: did not exit normally
  std::string error_output;
};

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the launcher's program tests run as root";
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    std::string pattern = (fs::temp_directory_path() / "lunvex-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = fs::canonical(pattern);
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    records_ = root_ / "records";
    fs::create_directory(records_);
    fs::permissions(records_, fs::perms::all | fs::perms::sticky_bit);
    gate_ = root_ / "gate";
  }

  void TearDown() override {
    if (root_.empty()) return;
    ReleaseServers();
    ReapAll();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // A folder holding a copy of `program` named `name` and the stand-in
  // server; returns the launcher's path.
  fs::path Install(const fs::path& folder, const char* program = LUNVEX_PROGRAM, const std::string& name = "lunvex") {
    fs::create_directories(folder);
    const fs::path launcher = folder / name;
    fs::copy_file(program, launcher, fs::copy_options::overwrite_existing);
    fs::permissions(launcher, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    WriteServer(folder / "Zivar! Uzedoz.exe");
    return launcher;
  }

  void WriteServer(const fs::path& path) {
    WriteFile(path,
              "#!/bin/sh\n"
              "# Stand-in server: records how it was started, then runs until released.\n"
              "rec='" +
                  records_.string() +
                  "'/$$\n"
                  "{\n"
                  "  printf 'path=%s\\n' \"$0\"\n"
                  "  printf 'argc=%s\\n' \"$#\"\n"
                  "  printf 'uid=%s\\n' \"$(id -u)\"\n"
                  "  printf 'cwd=%s\\n' \"$(pwd -P)\"\n"
                  "} > \"$rec.tmp\" && mv \"$rec.tmp\" \"$rec.rec\"\n"
                  "i=0\n"
                  "while [ ! -e '" +
                  gate_.string() +
                  "' ] && [ \"$i\" -lt 400 ]; do\n"
                  "  sleep 0.05; i=$((i+1))\n"
                  "done\n"
                  ": > \"$rec.done\"\n",
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                  fs::perms::others_exec);
  }

  // Runs the launcher at `path` with `argv0`, from `cwd`, as user `uid`, and
  // waits for it to end. Its standard error goes to a file, not a pipe the
  // server could keep open.
  RunResult Run(const fs::path& path, const fs::path& cwd, std::string argv0 = "", uid_t uid = 0) {
    if (argv0.empty()) argv0 = path.string();
    const std::string errors = (root_ / ("stderr-" + std::to_string(runs_++))).string();
    const std::string program = path.string(), dir = cwd.string();
    char* argv[] = {argv0.data(), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || dup2(fd, 2) < 0 || chdir(dir.c_str()) != 0) _exit(201);
      if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) _exit(202);
      execve(program.c_str(), argv, environ);
      _exit(203);
    }
    RunResult result;
    if (pid < 0) return result;
    // The launcher must end at once; one still running well before the
    // servers give up is stopped and counts as a failure.
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + kLauncherPatience;
    pid_t ended;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    if (ended != pid) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << path << " did not end within " << kLauncherPatience.count() << " s";
      return result;
    }
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    result.error_output = ReadFile(errors);
    return result;
  }

  // Waits until `count` servers have written their records.
  std::vector<ServerRecord> WaitForRecords(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    std::vector<ServerRecord> records;
    while (std::chrono::steady_clock::now() < deadline) {
      records.clear();
      for (const auto& entry : fs::directory_iterator(records_)) {
        if (entry.path().extension() != ".rec") continue;
        ServerRecord record{entry.path().stem().string(), {}};
        std::istringstream lines(ReadFile(entry.path()));
        for (std::string line; std::getline(lines, line);) {
          const auto eq = line.find('=');
          if (eq != std::string::npos) record.fields[line.substr(0, eq)] = line.substr(eq + 1);
        }
        records.push_back(record);
      }
      if (records.size() >= count) break;
      std::this_thread::sleep_for(20ms);
    }
    return records;
  }

  bool ServerEnded(const ServerRecord& record) const { return fs::exists(records_ / (record.pid + ".done")); }

  void ReleaseServers() { std::ofstream(gate_).flush(); }

  // Whether the test has any child (running or ended) left: anything the
  // launcher started is one, once the launcher itself has ended.
  static bool HasChildren() {
    siginfo_t info{};
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
  }

  // Reaps every child, waiting for released servers to end.
  static void ReapAll() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      const pid_t pid = waitpid(-1, nullptr, WNOHANG);
      if (pid < 0) return;  // no children left
      if (pid == 0) std::this_thread::sleep_for(20ms);
    }
  }

  // Waits for every released server to end; true when all did.
  static bool AllServersEnd() {
    ReapAll();
    return !HasChildren();
  }

  fs::path root_, records_, gate_;
  int runs_ = 0;
};

TEST_F(LauncherTest, StartsTheServerInItsOwnFolderWithNoArgumentsAsRoot) {
  const fs::path folder = root_ / "app";
  const fs::path launcher = Install(folder);
  const fs::path server = folder / "Zivar! Uzedoz.exe";
  // Elsewhere lies another "Zivar! Uzedoz.exe", which must never be started.
  const fs::path decoy = root_ / "decoy";
  fs::create_directory(decoy);
  WriteServer(decoy / "Zivar! Uzedoz.exe");

  const struct {
    const char* what;
    fs::path cwd;
    std::string argv0;
  } cases[] = {
      {"from the parent folder", root_, ""},
      {"from its own folder, by a relative name", folder, "./lunvex"},
      {"from the root folder", "/", ""},
      {"from a folder with another server, named after it", decoy, "Zivar! Uzedoz.exe"},
      {"with a misleading program name", decoy, "/usr/bin/lunvex"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const RunResult run = Run(launcher, c.cwd, c.argv0);
    EXPECT_EQ(run.exit_code, 0) << c.what;
    EXPECT_EQ(run.error_output, "") << c.what;
    const std::vector<ServerRecord> records = WaitForRecords(i + 1);
    ASSERT_EQ(records.size(), i + 1) << c.what;
  }
  const std::vector<ServerRecord> records = WaitForRecords(std::size(cases));
  std::vector<std::string> cwds;
  for (const ServerRecord& record : records) {
    EXPECT_EQ(record.fields.at("path"), server.string());
    EXPECT_EQ(record.fields.at("argc"), "0");
    EXPECT_EQ(record.fields.at("uid"), "0");
    cwds.push_back(record.fields.at("cwd"));
  }
  // The server keeps the launcher's current directory.
  std::vector<std::string> expected_cwds;
  for (const auto& c : cases) expected_cwds.push_back(fs::canonical(c.cwd).string());
  std::sort(cwds.begin(), cwds.end());
  std::sort(expected_cwds.begin(), expected_cwds.end());
  EXPECT_EQ(cwds, expected_cwds);
}

TEST_F(LauncherTest, ReturnsAtOnceAndEachRunStartsTheServerAgain) {
  const fs::path launcher = Install(root_ / "app");
  // The servers run until released, so both runs end while their servers run.
  EXPECT_EQ(Run(launcher, root_).exit_code, 0);
  EXPECT_EQ(Run(launcher, root_).exit_code, 0);
  const std::vector<ServerRecord> records = WaitForRecords(2);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_NE(records[0].pid, records[1].pid);
  for (const ServerRecord& record : records) EXPECT_FALSE(ServerEnded(record));

  ReleaseServers();
  EXPECT_TRUE(AllServersEnd());
  for (const ServerRecord& record : records) EXPECT_TRUE(ServerEnded(record));
}

TEST_F(LauncherTest, NoCharacterOfTheFolderIsInterpreted) {
  const std::string folder_names[] = {
      "with  spaces ",
      "it's \"quoted\"",
      "$HOME $(touch pwned) `touch pwned`",
      "semi;colon & amp | pipe > pwned",
      "glob * ? [a] ~ # % !",
      "back\\slash",
      "\xC3\xBCn\xC3\xAF"
      "c\xC3\xB8"
      "d\xC3\xA9",
      "-starts-with-a-dash",
  };
  std::size_t started = 0;
  for (const std::string& name : folder_names) {
    const fs::path folder = root_ / name;
    const fs::path launcher = Install(folder);
    const RunResult run = Run(launcher, folder);
    EXPECT_EQ(run.exit_code, 0) << name;
    EXPECT_EQ(run.error_output, "") << name;
    const std::vector<ServerRecord> records = WaitForRecords(++started);
    ASSERT_EQ(records.size(), started) << name;
    bool found = false;
    for (const ServerRecord& record : records)
      found |= record.fields.at("path") == (folder / "Zivar! Uzedoz.exe").string();
    EXPECT_TRUE(found) << name;
  }
  for (const auto& entry : fs::recursive_directory_iterator(root_))
    EXPECT_NE(entry.path().filename(), "pwned") << entry.path();
}

TEST_F(LauncherTest, AMissingOrUnstartableServerStartsNothing) {
  const struct {
    const char* what;
    void (*spoil)(const fs::path& server);
  } cases[] = {
      {"missing", [](const fs::path& s) { fs::remove(s); }},
      {"not executable",
       [](const fs::path& s) {
         fs::permissions(
             s, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
       }},
      {"a folder",
       [](const fs::path& s) {
         fs::remove(s);
         fs::create_directory(s);
       }},
      {"a script whose interpreter is missing",
       [](const fs::path& s) { WriteFile(s, "#!/nonexistent/sh\n", fs::perms::all); }},
      {"a dangling link",
       [](const fs::path& s) {
         fs::remove(s);
         fs::create_symlink("nowhere", s);
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    const fs::path folder = root_ / ("case" + std::to_string(n++));
    const fs::path launcher = Install(folder);
    const fs::path server = folder / "Zivar! Uzedoz.exe";
    c.spoil(server);
    const RunResult run = Run(launcher, root_);
    EXPECT_EQ(run.exit_code, 0) << c.what;
    EXPECT_FALSE(HasChildren()) << c.what;
    // One line on standard error, naming the server.
    EXPECT_EQ(std::count(run.error_output.begin(), run.error_output.end(), '\n'), 1)
        << c.what << ": " << run.error_output;
    EXPECT_NE(run.error_output.find(server.string()), std::string::npos) << c.what << ": " << run.error_output;
  }
  EXPECT_TRUE(WaitForRecords(0).empty());
}

// A folder below root_ whose server path is `length` characters long.
fs::path FolderWithServerPathOf(const fs::path& root, std::size_t length) {
  const std::size_t tail = std::string("/Zivar! Uzedoz.exe").size();
  fs::path folder = root;
  while (folder.string().size() + tail < length) {
    const std::size_t left = length - tail - folder.string().size() - 1;
    folder /= std::string(std::min<std::size_t>(left, 200), 'd');
  }
  return folder;
}

TEST_F(LauncherTest, AFolderTooLongForTheLimitStartsNothing) {
  const fs::path fits = FolderWithServerPathOf(root_ / "fits", 259);
  const fs::path too_long = FolderWithServerPathOf(root_ / "long", 260);
  ASSERT_EQ((fits / "Zivar! Uzedoz.exe").string().size(), 259u);
  ASSERT_EQ((too_long / "Zivar! Uzedoz.exe").string().size(), 260u);

  const RunResult refused = Run(Install(too_long), root_);
  EXPECT_EQ(refused.exit_code, 0);
  EXPECT_FALSE(HasChildren());
  EXPECT_EQ(std::count(refused.error_output.begin(), refused.error_output.end(), '\n'), 1) << refused.error_output;

  const RunResult started = Run(Install(fits), root_);
  EXPECT_EQ(started.exit_code, 0);
  const std::vector<ServerRecord> records = WaitForRecords(1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].fields.at("path"), (fits / "Zivar! Uzedoz.exe").string());
}

// The elevation path, with the test build of the launcher and the pkexec
// stand-in beside it. The test plays the privileged side of pkexec: an agent
// thread takes the stand-in's request, checks who asks for what, and either
// refuses (status 126, as pkexec on a refusal) or runs the launcher as root.
class ElevationTest : public LauncherTest {
 protected:
  struct Request {
    bool received = false;
    uid_t caller = static_cast<uid_t>(-1);
    std::vector<std::string> arguments;
  };

  void SetUp() override {
    LauncherTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    launcher_ = Install(root_, LUNVEX_TEST_ELEVATION_PROGRAM);
    fs::copy_file(LUNVEX_PKEXEC_STANDIN, root_ / "pkexec-stand-in");
    fs::permissions(root_ / "pkexec-stand-in", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);

    const std::string socket_path = (root_ / "agent.sock").string();
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener_, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Only the unprivileged user the launcher runs as may ask.
    ASSERT_EQ(chown(socket_path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(socket_path.c_str(), 0600), 0);
    ASSERT_EQ(listen(listener_, 4), 0);
    ASSERT_EQ(pipe2(stop_, O_CLOEXEC), 0);
  }

  // Once the launcher has ended, any request it made has been answered: an
  // agent still waiting has nothing more to wait for.
  void StopAgent() {
    if (!agent_.joinable()) return;
    if (write(stop_[1], "x", 1) != 1) ADD_FAILURE() << "cannot stop the agent";
    agent_.join();
  }

  void TearDown() override {
    StopAgent();
    if (listener_ >= 0) close(listener_);
    for (int fd : stop_)
      if (fd >= 0) close(fd);
    LauncherTest::TearDown();
  }

  // Answers one request; `grant` runs the launcher as root, but only when it
  // is exactly the installed launcher that asks to be run.
  void StartAgent(bool grant) {
    agent_ = std::thread([this, grant] {
      pollfd wait[] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (poll(wait, 2, static_cast<int>(std::chrono::milliseconds(kPatience).count())) < 1 ||
          !(wait[0].revents & POLLIN))
        return;
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      ucred peer{};
      socklen_t size = sizeof peer;
      getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size);
      std::string data;
      char buffer[4096];
      for (ssize_t k; (k = read(fd, buffer, sizeof buffer)) > 0;) data.append(buffer, k);
      request_.received = true;
      request_.caller = peer.uid;
      for (std::size_t at = 0; at < data.size();) {
        const std::size_t end = data.find('\0', at);
        request_.arguments.push_back(data.substr(at, end - at));
        at = end == std::string::npos ? data.size() : end + 1;
      }
      unsigned char status = 126;
      if (grant && peer.uid == kNobody && request_.arguments == std::vector<std::string>{launcher_.string()}) {
        // As pkexec: the program runs as root from root's home, with a
        // minimal environment.
        const pid_t pid = fork();
        if (pid == 0) {
          if (chdir("/") != 0) _exit(127);
          const std::string program = launcher_.string();
          char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
          char* envp[] = {const_cast<char*>("PATH=/usr/sbin:/usr/bin:/sbin:/bin"), nullptr};
          execve(program.c_str(), argv, envp);
          _exit(127);
        }
        int child_status = 0;
        if (pid > 0 && waitpid(pid, &child_status, 0) == pid && WIFEXITED(child_status))
          status = static_cast<unsigned char>(WEXITSTATUS(child_status));
        else
          status = 127;
      }
      if (write(fd, &status, 1) != 1) status = 0;
      close(fd);
    });
  }

  fs::path launcher_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  std::thread agent_;
  Request request_;
};

TEST_F(ElevationTest, RefusedElevationStartsNothing) {
  StartAgent(/*grant=*/false);
  const RunResult run = Run(launcher_, root_, "", kNobody);
  StopAgent();
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_TRUE(request_.received);
  EXPECT_EQ(request_.caller, kNobody);
  // pkexec is asked to run the launcher itself, by its full path, with
  // nothing else on its command line.
  EXPECT_EQ(request_.arguments, std::vector<std::string>{launcher_.string()});
  EXPECT_FALSE(HasChildren());
  EXPECT_TRUE(WaitForRecords(0).empty());
}

TEST_F(ElevationTest, GrantedElevationStartsTheServerAsRoot) {
  StartAgent(/*grant=*/true);
  const RunResult run = Run(launcher_, root_, "", kNobody);
  StopAgent();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.error_output, "");
  ASSERT_TRUE(request_.received);
  EXPECT_EQ(request_.arguments, std::vector<std::string>{launcher_.string()});
  const std::vector<ServerRecord> records = WaitForRecords(1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].fields.at("path"), (root_ / "Zivar! Uzedoz.exe").string());
  EXPECT_EQ(records[0].fields.at("argc"), "0");
  EXPECT_EQ(records[0].fields.at("uid"), "0");
  // The unprivileged run and the elevated run have both ended; the server
  // runs on.
  EXPECT_FALSE(ServerEnded(records[0]));
}

}  // namespace
