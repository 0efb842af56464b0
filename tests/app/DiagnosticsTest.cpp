// Every mistake an author can make in a program folder is explained: by the
// panel (standard error and its status line), by `vorlane --check`, and by
// vorlane-snapshot's exit status. Faults in plug-in code are reported too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/Apploader.h"
#include "app/Checker.h"
#include "app/CrashReport.h"
#include "app/Diagnostics.h"
#include "app/Main.h"
#include "app/Matrix.h"
#include "platform/base/Module.h"
#include "platform/base/Strings.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/winsys/Headless.h"
#include "platform/winsys/User.h"
#include "ProgramRun.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The first bytes of an ELF shared object of another class or machine.
std::string ElfHeader(bool is64, unsigned machine) {
  std::string h(is64 ? 64 : 52, '\0');
  h[0] = 0x7F, h[1] = 'E', h[2] = 'L', h[3] = 'F';
  h[4] = is64 ? 2 : 1;  // class
  h[5] = 1;             // little-endian
  h[6] = 1;             // version
  h[16] = 3;            // ET_DYN
  h[18] = char(machine & 0xFF), h[19] = char(machine >> 8);
  h[20] = 1;
  return h;
}

// A program folder hosting the faulty test plug-in (which behaves unless told
// otherwise) as application "Mon", with the staged skin and PNG reader.
class ProgramFolder {
 public:
  explicit ProgramFolder(const std::string& tag, std::uint32_t id = 0x4801) {
    dir = fs::path(testing::TempDir()) / ("diag_" + std::to_string(::getpid()) + "_" + tag);
    fs::remove_all(dir);
    fs::create_directories(dir / "Mon");
    const std::string idText = Hex(id);
    Write(dir / "AppSetup.ini", "[Setup]\nName=Mon\nAppID=" + idText + "\nMainDll=Faulty.dll\n");
    Write(dir / "Mon/AppSetup.ini", "[Setup]\nName=Mon\nAppID=" + idText + "\nDisplayName=Monitor\n");
    Write(dir / "Mon/SubAppSetup.ini", "[Setup]\nSubTitle=Watching\n");
    fs::copy_file(fs::path(VORLANE_TEST_PLUGINS) / "Faulty.dll", dir / "Mon/Faulty.dll");
    fs::create_directory_symlink(fs::path(VORLANE_STAGE) / "image", dir / "image");
    fs::create_symlink(fs::path(VORLANE_STAGE) / "Pixolo.dll", dir / "Pixolo.dll");
  }
  ~ProgramFolder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  static std::string Hex(std::uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", id);
    return text;
  }
  std::u16string Folder() const { return win::FromUtf8(dir.string() + "/"); }
  std::string Path(const std::string& relative) const { return dir.string() + "/" + relative; }

  fs::path dir;
};

// The program's id for each case is its own: the controller lives for the
// whole process and keeps every application it bound.
std::uint32_t NextId() {
  static std::uint32_t id = 0x4800;
  return ++id;
}

struct Mistake {
  const char* name;
  // Breaks the folder; `id` is the folder's AppID.
  std::function<void(ProgramFolder&, std::uint32_t id)> apply;
  const char* file;   // relative to the program folder
  const char* cause;  // a part of the cause
};

std::string Id(std::uint32_t id) { return ProgramFolder::Hex(id); }

const std::vector<Mistake>& Mistakes() {
  static const std::vector<Mistake> table = {
      {"WrongMainDll",
       [](ProgramFolder& f, std::uint32_t id) {
         Write(f.dir / "AppSetup.ini", "[Setup]\nName=Mon\nAppID=" + Id(id) + "\nMainDll=Monitor.dll\n");
       },
       "Mon/Monitor.dll", "cannot be found: No such file or directory"},
      {"ThirtyTwoBit", [](ProgramFolder& f, std::uint32_t) { Write(f.dir / "Mon/Faulty.dll", ElfHeader(false, 3)); },
       "Mon/Faulty.dll", "is a 32-bit shared object (i386 (32-bit x86)), but the panel is a 64-bit"},
      {"OtherMachine", [](ProgramFolder& f, std::uint32_t) { Write(f.dir / "Mon/Faulty.dll", ElfHeader(true, 183)); },
       "Mon/Faulty.dll", "is built for AArch64 (64-bit ARM), but the panel runs on"},
      {"NotElf", [](ProgramFolder& f, std::uint32_t) { Write(f.dir / "Mon/Faulty.dll", "int main() {}\n"); },
       "Mon/Faulty.dll", "is not an ELF shared object"},
      {"CommandWithCppName",
       [](ProgramFolder& f, std::uint32_t) {
         fs::copy_file(fs::path(VORLANE_TEST_PLUGINS) / "Mangled.dll", f.dir / "Mon/Faulty.dll",
                       fs::copy_options::overwrite_existing);
       },
       "Mon/Faulty.dll", "exports no function \"Command\": it has the C++ name _Z7CommandjPv"},
      {"UnresolvedSymbol",
       [](ProgramFolder& f, std::uint32_t) {
         fs::copy_file(fs::path(VORLANE_TEST_PLUGINS) / "Unresolved.dll", f.dir / "Mon/Faulty.dll",
                       fs::copy_options::overwrite_existing);
       },
       "Mon/Faulty.dll", "the loader refused it: " /* then the loader's text */},
      {"MianDll",
       [](ProgramFolder& f, std::uint32_t id) {
         Write(f.dir / "AppSetup.ini", "[Setup]\nName=Mon\nAppID=" + Id(id) + "\nMianDll=Faulty.dll\n");
       },
       "AppSetup.ini", "unknown key MianDll in [Setup]; did you mean MainDll? (MainDll is missing)"},
      {"Stup",
       [](ProgramFolder& f, std::uint32_t id) {
         Write(f.dir / "AppSetup.ini", "[Stup]\nName=Mon\nAppID=" + Id(id) + "\nMainDll=Faulty.dll\n");
       },
       "AppSetup.ini", "has no [Setup] section; found [Stup]: did you mean [Setup]?"},
      {"MalformedAppID",
       [](ProgramFolder& f, std::uint32_t) {
         Write(f.dir / "AppSetup.ini", "[Setup]\nName=Mon\nAppID=0x42O1\nMainDll=Faulty.dll\n");
         Write(f.dir / "Mon/AppSetup.ini", "[Setup]\nName=Mon\nAppID=0x4201\n");
       },
       "AppSetup.ini", "AppID=0x42O1 is not a whole number: it is read as 66 and \"O1\" is ignored"},
      {"MissingApplicationDescriptor", [](ProgramFolder& f, std::uint32_t) { fs::remove(f.dir / "Mon/AppSetup.ini"); },
       "Mon/AppSetup.ini", "is missing: the application's AppID is then 0, which does not match the panel's AppID"},
      {"AppIDMismatch",
       [](ProgramFolder& f, std::uint32_t id) {
         Write(f.dir / "Mon/AppSetup.ini", "[Setup]\nName=Mon\nAppID=" + Id(id + 0x1000) + "\n");
       },
       "Mon/AppSetup.ini", "the two must agree, or the panel shows no application"},
      {"CommentAfterValue",
       [](ProgramFolder& f, std::uint32_t id) {
         Write(f.dir / "AppSetup.ini", "[Setup]\nName=Mon\nAppID=" + Id(id) + "\nMainDll=Faulty.dll  ; the plug-in\n");
       },
       "AppSetup.ini", "a ';' after a value is part of the value"},
  };
  return table;
}

bool HasProblem(const Problems& problems, const std::string& file, const std::string& cause) {
  for (const Problem& p : problems)
    if (p.IsError() && p.file == file && p.cause.find(cause) != std::string::npos) return true;
  return false;
}

// Whether a line of `text` starts with `start` and holds `part`.
bool HasLine(const std::string& text, const std::string& start, const std::string& part) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line.rfind(start, 0) == 0 && line.find(part, start.size()) != std::string::npos) return true;
    at = end + 1;
  }
  return false;
}

std::string Describe(const Problems& problems) {
  std::string text;
  for (const Problem& p : problems) text += FormatProblem(p) + "\n";
  return text;
}

class PanelDiagnostics : public ::testing::Test {
 protected:
  void TearDown() override {
    if (m_panel) m_panel->Free();
    vcl::Application->OnMessage = {};
    vcl::Application->OnIdle = {};
    win::SetMessageBoxHook({});
    win::SetProgramPathForTesting(u"");
  }

  // Starts the panel from the folder; returns what it wrote to standard error.
  std::string Start(const ProgramFolder& folder) {
    win::SetProgramPathForTesting(win::FromUtf8(folder.Path("vorlane")));
    win::headless::Reset({});
    win::SetMessageBoxHook([](win::HWND, std::u16string_view, std::u16string_view, win::UINT) { return win::IDOK; });
    testing::internal::CaptureStderr();
    m_panel = ::StartPanel();
    win::headless::Pump();
    return testing::internal::GetCapturedStderr();
  }

  TMainForm* m_panel = nullptr;
};

}  // namespace

// ---- The panel -----------------------------------------------------------------

TEST_F(PanelDiagnostics, EachMistakeIsNamedWithItsFileOnStandardErrorAndInThePanel) {
  for (const Mistake& m : Mistakes()) {
    SCOPED_TRACE(m.name);
    const std::uint32_t id = NextId();
    ProgramFolder folder(m.name, id);
    m.apply(folder, id);
    const std::string err = Start(folder);
    const std::string file = folder.Path(m.file);

    EXPECT_FALSE(LastLoadReport().shown);
    EXPECT_TRUE(HasLine(err, "vorlane: " + file + ": error: ", m.cause)) << err;
    // The one line for the user: the main cause, with the file named from the
    // program folder.
    // The panel shows it in the title's place.
    ASSERT_NE(m_panel->StatusLabel(), nullptr);
    const std::string line = win::ToUtf8(m_panel->StatusLabel()->Caption());
    EXPECT_EQ(line, LoadFailureLine());
    EXPECT_TRUE(HasLine(line, std::string("Not loaded: ") + m.file + ": ", m.cause)) << line;
    EXPECT_EQ(line.find(folder.dir.string()), std::string::npos) << line;
    EXPECT_EQ(m_panel->StatusLabel()->Left(), 50);
    EXPECT_EQ(m_panel->StatusLabel()->Top(), 10);
    m_panel->Free();
    m_panel = nullptr;
  }
}

TEST_F(PanelDiagnostics, TheLoaderNamesAnUnresolvedSymbol) {
  const std::uint32_t id = NextId();
  ProgramFolder folder("unresolved", id);
  fs::copy_file(fs::path(VORLANE_TEST_PLUGINS) / "Unresolved.dll", folder.dir / "Mon/Faulty.dll",
                fs::copy_options::overwrite_existing);
  const std::string err = Start(folder);
  EXPECT_NE(err.find("undefined symbol: vl_function_nobody_defines"), std::string::npos) << err;
}

TEST_F(PanelDiagnostics, ASoundFolderStartsSilentlyAndWarningsDoNotStopIt) {
  const std::uint32_t id = NextId();
  ProgramFolder folder("sound", id);
  std::string err = Start(folder);
  EXPECT_TRUE(LastLoadReport().shown);
  EXPECT_EQ(err, "");
  EXPECT_EQ(LoadFailureLine(), "");
  EXPECT_EQ(m_panel->StatusLabel(), nullptr);
  m_panel->Free();
  m_panel = nullptr;

  // An unknown key is a warning on standard error; the application loads.
  const std::uint32_t id2 = NextId();
  ProgramFolder warned("warned", id2);
  Write(warned.dir / "Mon/AppSetup.ini", "[Setup]\nName=Mon\nAppID=" + Id(id2) + "\nDisplyName=Monitor\n");
  Write(warned.dir / "Mon/SubAppSetup.ini", "[Setup]\nSubTitle=x\nNextReplace=1\n");
  err = Start(warned);
  EXPECT_TRUE(LastLoadReport().shown);
  EXPECT_NE(err.find(warned.Path("Mon/AppSetup.ini") +
                     ": warning: unknown key DisplyName in [Setup]; did you mean DisplayName?"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find(warned.Path("Mon/SubAppSetup.ini") +
                     ": warning: key NextReplace is not read here; the panel reads it from AppSetup.ini"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("error"), std::string::npos) << err;
  EXPECT_EQ(LoadFailureLine(), "");
  EXPECT_EQ(m_panel->StatusLabel(), nullptr);
}

// ---- The checker -----------------------------------------------------------------

TEST(Checker, EachMistakeIsNamedWithItsFile) {
  for (const Mistake& m : Mistakes()) {
    SCOPED_TRACE(m.name);
    const std::uint32_t id = NextId();
    ProgramFolder folder(std::string("check_") + m.name, id);
    m.apply(folder, id);
    const Problems problems = CheckProgramFolder(folder.Folder());
    EXPECT_TRUE(HasProblem(problems, folder.Path(m.file), m.cause)) << Describe(problems);
  }
}

TEST(Checker, SkinPicturesArePresentDecodableAndOfTheExpectedSizes) {
  ProgramFolder folder("check_skin");
  EXPECT_EQ(Describe(CheckProgramFolder(folder.Folder())), "");

  // A skin of its own: the staged one, with three pictures spoiled.
  fs::remove(folder.dir / "image");
  fs::copy(fs::path(VORLANE_STAGE) / "image", folder.dir / "image", fs::copy_options::recursive);
  const fs::path images = folder.dir / "image";
  fs::remove(images / "Monitor/x/x_o.png");
  Write(images / "AppFrame/APInfoLine.png", "\x89PNG\r\n\x1a\n broken");
  fs::copy_file(images / "AppFrame/Tarvo_logo01.png", images / "Monitor/x/small_d.png",
                fs::copy_options::overwrite_existing);
  fs::copy_file(images / "AppFrame/Tarvo_logo01.png", images / "right_bg01.png", fs::copy_options::overwrite_existing);
  fs::remove(folder.dir / "Pixolo.dll");
  const Problems problems = CheckProgramFolder(folder.Folder());
  const std::string text = Describe(problems);
  const std::string img = folder.Path("image/");
  EXPECT_NE(text.find(img + "Monitor/x/x_o.png: error: is missing (the close button, hovered)"), std::string::npos)
      << text;
  EXPECT_NE(text.find(img + "AppFrame/APInfoLine.png: error: cannot be decoded as a PNG picture"), std::string::npos)
      << text;
  EXPECT_NE(text.find(img + "Monitor/x/small_d.png: warning: is 48 x 26 but the raised picture is"), std::string::npos)
      << text;
  EXPECT_NE(text.find(img + "right_bg01.png: warning: is 26 pixels high, but the strip takes the height of "
                            "left_bg01.png"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(folder.Path("Pixolo.dll") + ": error: cannot be found"), std::string::npos) << text;
}

// ---- The programs, as an author's script runs them ---------------------------------

namespace {

// The program and the kit, placed in the folder so that the folder is the
// program's own (hard links where the file system allows).
void Install(const ProgramFolder& folder, const char* program) {
  for (const char* file : {program, "libvorlanekit.so"}) {
    const fs::path from = fs::path(VORLANE_STAGE) / file, to = folder.dir / file;
    std::error_code ec;
    fs::create_hard_link(from, to, ec);
    if (ec) fs::copy_file(from, to);
  }
}

}  // namespace

TEST(Programs, CheckExitsOneForAnUnsoundFolderAndZeroForASoundOne) {
  ProgramFolder folder("check_cli");
  const std::string vorlane = std::string(VORLANE_STAGE) + "/vorlane";
  ProgramRun run = RunProgram({vorlane, "--check", folder.dir.string()}, {"DISPLAY=", "VORLANE_PLATFORM="});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find(folder.Path("") + ": sound (0 warnings)"), std::string::npos) << run.output;

  Write(folder.dir / "AppSetup.ini", "[Setup]\nName=Mon\nAppID=0x4801\nMianDll=Faulty.dll\n");
  run = RunProgram({vorlane, "--check", folder.dir.string()}, {"DISPLAY=", "VORLANE_PLATFORM="});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(folder.Path("AppSetup.ini") + ": error: unknown key MianDll in [Setup]; did you mean "
                                                          "MainDll?"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(RunProgram({vorlane, "--check", "a", "b"}).status, 2);
}

TEST(Programs, SnapshotExitsNonZeroWhenTheApplicationDidNotLoad) {
  ProgramFolder folder("snapshot_fail");
  Install(folder, "vorlane-snapshot");
  Write(folder.dir / "Mon/AppSetup.ini", "[Setup]\nName=Mon\nAppID=0x4802\n");
  const ProgramRun run = RunProgram({folder.Path("vorlane-snapshot"), folder.Path("out.png"), "--settle-ms", "50"});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("the two must agree"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("vorlane-snapshot: the application did not load"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::exists(folder.dir / "out.png"));
}

// ---- Faults in plug-in code -------------------------------------------------------

TEST(PluginFaults, AnExceptionOutOfAPaintIsShownOnceAndTheSnapshotGoesOn) {
  ProgramFolder folder("paint_throw");
  Install(folder, "vorlane-snapshot");
  const ProgramRun run = RunProgram({folder.Path("vorlane-snapshot"), folder.Path("out.png"), "--settle-ms", "400"},
                                    {"VORLANE_TEST_FAULT=paint-throw"});
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string text = "faulty plug-in: paint failed";
  const std::size_t first = run.output.find(text);
  ASSERT_NE(first, std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(text, first + 1), std::string::npos) << run.output;
  EXPECT_TRUE(fs::exists(folder.dir / "out.png"));
}

namespace {

// In a child process: the panel with the faulty plug-in doing `fault`, then
// what it takes for the fault to happen.
void CrashPanel(const ProgramFolder& folder, const char* fault) {
  setenv("VORLANE_TEST_FAULT", fault, 1);
  InstallCrashReport();
  win::SetProgramPathForTesting(win::FromUtf8(folder.Path("vorlane")));
  win::headless::Reset({});
  TMainForm* panel = ::StartPanel();
  win::headless::Pump();
  panel->Close();
  win::headless::Pump();
}

}  // namespace

TEST(PluginFaultsDeathTest, AFatalSignalIsReportedWithThePluginTheWorkAndABacktrace) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* fault;
    const char* signal;
    const char* report;
  };
  for (const Case& c :
       {Case{"segv-register", "SIGSEGV",
             "the fault is in the plug-in's code.*while the plug-in handled command 0x20002 \\(APCMD_REGISTER_HOST\\)"},
        Case{"segv-paint", "SIGSEGV",
             "the fault is in the plug-in's code.*in the window procedure for message 0x000F \\(WM_PAINT\\)"},
        Case{"abort-stop", "SIGABRT",
             "the plug-in's code is on the stack.*while the plug-in handled command 0x20003 \\(APCMD_STOP\\)"}}) {
    SCOPED_TRACE(c.fault);
    ProgramFolder folder(std::string("crash_") + c.fault, NextId());
    // The child makes a folder of its own, with its own process id in the name.
    const std::string pattern = std::string("fatal signal ") + c.signal + ".*plug-in: [^ ]*_crash_" + c.fault +
                                "/Mon/Faulty.dll.*" + c.report + ".*backtrace:.*Faulty.dll.*ended by the crash report";
    EXPECT_EXIT(CrashPanel(folder, c.fault), testing::ExitedWithCode(kCrashExitCode), pattern);
  }
}

// ---- Pieces ---------------------------------------------------------------------

TEST(Diagnostics, ClosestNameAndIntegerText) {
  const std::vector<std::string_view> keys = {"Name", "AppID", "MainDll"};
  struct {
    const char* name;
    const char* closest;
  } names[] = {{"MianDll", "MainDll"}, {"maindll", "MainDll"},
               {"AppId", "AppID"},     {"Nmae", "Name"},
               {"Colour", ""},         {"ID", ""},
               {"Nam", "Name"},        {"X", ""}};
  for (const auto& n : names) EXPECT_EQ(ClosestName(n.name, keys), n.closest) << n.name;
  EXPECT_EQ(ClosestName("Stup", {"Setup"}), "Setup");

  struct {
    const char* text;
    bool hex, digits;
    std::int32_t value;
    const char* rest;
  } ints[] = {{"0x42O1", true, true, 0x42, "O1"}, {" -12abc", false, true, -12, "abc"},
              {"0x1F", false, true, 0, "x1F"},    {"0xG", true, true, 0, "xG"},
              {"zero", true, false, 0, ""},       {"0x4801", true, true, 0x4801, ""}};
  for (const auto& i : ints) {
    const IntegerText t = ExamineInteger(i.text, i.hex);
    EXPECT_EQ(t.digits, i.digits) << i.text;
    EXPECT_EQ(t.value, i.value) << i.text;
    EXPECT_EQ(t.rest, i.rest) << i.text;
  }
}
