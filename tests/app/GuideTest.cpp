// The plug-in guide cannot go stale: its INI snippets are read by the panel's
// own reader and make a sound program folder, its C snippet is built and
// loaded as a plug-in, its C++ snippets compile against the staged SDK, and
// its compile lines and CMake project build the guide's plug-ins.
//
// A snippet is a fenced block right after a line "<!-- snippet: KIND [FILE] -->".
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "app/Apploader.h"
#include "app/Checker.h"
#include "platform/base/Strings.h"

namespace fs = std::filesystem;

namespace {

struct Snippet {
  std::string kind;  // "ini", "c", "c++", "sh", "cmake"
  std::string file;  // for INI snippets: the path in the program folder
  std::string text;
};

std::vector<Snippet> GuideSnippets() {
  std::ifstream in(std::string(VORLANE_SOURCE_DIR) + "/docs/plugin-guide.md");
  std::vector<Snippet> snippets;
  std::string line;
  const std::string marker = "<!-- snippet: ";
  while (std::getline(in, line)) {
    if (line.rfind(marker, 0) != 0) continue;
    std::istringstream words(line.substr(marker.size()));
    Snippet s;
    words >> s.kind;
    std::string word;
    if (words >> word && word != "-->") s.file = word;
    std::getline(in, line);  // the opening fence
    EXPECT_EQ(line.rfind("```", 0), 0u) << "a snippet marker must be followed by a fenced block: " << line;
    while (std::getline(in, line) && line.rfind("```", 0) != 0) s.text += line + "\n";
    snippets.push_back(s);
  }
  return snippets;
}

class Guide : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::path(testing::TempDir()) / ("guide_" + std::to_string(::getpid()));
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    m_snippets = GuideSnippets();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(m_dir, ec);
  }

  std::string Compile(const std::string& compiler, const std::vector<std::string>& flags, const Snippet& s,
                      const std::string& source, const std::string& output) {
    std::ofstream(m_dir / source) << s.text;
    std::vector<std::string> args = {compiler};
    args.insert(args.end(), flags.begin(), flags.end());
    args.insert(args.end(), {"-Wall", "-Wextra", "-Werror", "-I", std::string(VORLANE_STAGE) + "/sdk/include",
                             (m_dir / source).string(), "-o", output});
    const ProgramRun run = RunProgram(args);
    return run.status == 0 ? std::string() : run.output.empty() ? "failed" : run.output;
  }

  fs::path m_dir;
  std::vector<Snippet> m_snippets;
};

}  // namespace

TEST_F(Guide, IniSnippetsMakeASoundProgramFolderForTheCPlugin) {
  int ini = 0;
  for (const Snippet& s : m_snippets) {
    if (s.kind != "ini") continue;
    ++ini;
    fs::create_directories((m_dir / s.file).parent_path());
    std::ofstream(m_dir / s.file) << s.text;
  }
  ASSERT_EQ(ini, 3);
  const std::u16string folder = win::FromUtf8(m_dir.string() + "/");
  EXPECT_EQ(ReadProgramSetup(folder, u"MainDll"), u"hello.so");  // no comment in the value
  EXPECT_EQ(ReadProgramAppID(folder), 0x4801);
  AppSetupInfo info{};
  ReadAppSetup(win::FromUtf8(m_dir.string() + "/Hello/"), info);
  EXPECT_EQ(info.AppID, 0x4801);
  EXPECT_EQ(std::u16string(info.DisplayName), u"Hello World");
  EXPECT_EQ(std::u16string(info.FileExt), u".TXT");
  EXPECT_EQ(std::u16string(info.SubTitle), u"Greets whoever looks");

  // The guide's C plug-in, built as the guide says, completes the folder.
  const Snippet* c = nullptr;
  for (const Snippet& s : m_snippets)
    if (s.kind == "c") c = &s;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Compile(VORLANE_C_COMPILER, {"-std=c99", "-pedantic", "-shared", "-fPIC"}, *c, "hello.c",
                    (m_dir / "Hello/hello.so").string()),
            "");
  fs::create_directory_symlink(fs::path(VORLANE_STAGE) / "image", m_dir / "image");
  fs::create_symlink(fs::path(VORLANE_STAGE) / "Pixolo.dll", m_dir / "Pixolo.dll");
  std::string problems;
  for (const Problem& p : CheckProgramFolder(folder)) problems += FormatProblem(p) + "\n";
  EXPECT_EQ(problems, "");
}

TEST_F(Guide, CppSnippetsCompileAgainstTheStagedSdk) {
  int count = 0;
  for (const Snippet& s : m_snippets) {
    if (s.kind != "c++") continue;
    SCOPED_TRACE(s.text);
    EXPECT_EQ(Compile(VORLANE_CXX_COMPILER, {"-std=c++20", "-c"}, s, "snippet" + std::to_string(count) + ".cpp",
                      (m_dir / ("snippet" + std::to_string(count) + ".o")).string()),
              "");
    ++count;
  }
  EXPECT_GE(count, 1);
}

namespace {

std::string Quote(const std::string& s) { return "'" + s + "'"; }

}  // namespace

TEST_F(Guide, CompileLinesAndTheCMakeProjectBuildTheGuidesPlugins) {
  // A folder that holds "build" (this build folder), the guide's C plug-in
  // as hello.c and the example plug-in as hello.cpp, as the guide assumes.
  fs::create_directory_symlink(VORLANE_BINARY_DIR, m_dir / "build");
  fs::create_directories(m_dir / "Hello");
  const Snippet* c = nullptr;
  for (const Snippet& s : m_snippets)
    if (s.kind == "c") c = &s;
  ASSERT_NE(c, nullptr);
  std::ofstream(m_dir / "hello.c") << c->text;
  fs::copy_file(fs::path(VORLANE_SOURCE_DIR) / "docs/example/minimal_plugin.cpp", m_dir / "hello.cpp");

  int lines = 0, projects = 0;
  for (const Snippet& s : m_snippets) {
    if (s.kind == "sh") {
      SCOPED_TRACE(s.text);
      ++lines;
      fs::remove(m_dir / "Hello/hello.so");
      const ProgramRun run = RunProgram({"/bin/sh", "-ec", "cd " + Quote(m_dir.string()) + "\n" + s.text});
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_TRUE(fs::exists(m_dir / "Hello/hello.so"));
    } else if (s.kind == "cmake") {
      SCOPED_TRACE(s.text);
      ++projects;
      const fs::path project = m_dir / ("project" + std::to_string(projects));
      fs::create_directories(project);
      std::ofstream(project / "CMakeLists.txt") << "cmake_minimum_required(VERSION 3.25)\nproject(hello C)\n" << s.text;
      fs::copy_file(m_dir / "hello.c", project / "hello.c");
      const std::string out = (project / "out").string();
      ProgramRun run = RunProgram({VORLANE_CMAKE_COMMAND, "-S", project.string(), "-B", out,
                                   "-DCMAKE_PREFIX_PATH=" + std::string(VORLANE_STAGE) + "/sdk"});
      ASSERT_EQ(run.status, 0) << run.output;
      run = RunProgram({VORLANE_CMAKE_COMMAND, "--build", out});
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_TRUE(fs::exists(fs::path(out) / "hello.so"));
    }
  }
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(projects, 1);
}
