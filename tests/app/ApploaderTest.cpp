#include "app/Apploader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/base/Module.h"
#include "platform/base/Strings.h"
#include "plugins/Recorder.h"

namespace {

namespace fs = std::filesystem;

std::u16string U(const fs::path& p) { return win::FromUtf8(p.string()); }

template <std::size_t N>
std::u16string Field(const VlChar16 (&f)[N]) {
  return std::u16string(f, win::StrLenW(f, N));
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vl_app_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    SetHostMessageHandler({});
    SetHostExceptionReporter({});
    fs::remove_all(dir_);
  }
  void Write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  fs::path dir_;
};

// ---- Descriptors -------------------------------------------------------------

using ReadAppSetupTest = TempDir;

TEST_F(ReadAppSetupTest, ReadsEveryKeyWithItsConversion) {
  const fs::path app = dir_ / "Monitor";
  Write(app / "AppSetup.ini",
        "[Setup]\n"
        "Name=Monitor\n"
        "AppID=0x1F\n"
        "BarIcon=b.png\n"
        "AppIcon=a.png\n"
        "GroupID=0x10\n"
        "SubGroupID=7\n"
        "Order=12abc\n"
        "BarItem=0x1F\n"
        "IsMatrix=1\n"
        "IsHideInAppStatus=-2\n"
        "Version=2.0.1\n"
        "Appendable=1\n"
        "NextReplace=3\n"
        "FileExt=.txt;.l\xC3\xB6g\n");
  Write(app / "SubAppSetup.ini", "[Setup]\nSubTitle=Sub title\n");
  const std::u16string folder = U(app) + u"/";
  AppSetupInfo info;
  std::memset(&info, 0xCC, sizeof info);
  ReadAppSetup(folder, info);

  EXPECT_EQ(Field(info.Name), u"Monitor");
  EXPECT_EQ(Field(info.DisplayName), u"Monitor");  // missing: the Name
  EXPECT_EQ(info.AppID, 31);
  EXPECT_EQ(Field(info.BarIcon), folder + u"/b.png");  // "%s/%s": a second separator
  EXPECT_EQ(Field(info.AppIcon), folder + u"a.png");
  EXPECT_EQ(info.HasAppIcon, 1);
  EXPECT_EQ(info.GroupID, 16);
  EXPECT_EQ(info.SubGroupID, 7);
  EXPECT_EQ(info.Order, 12);
  EXPECT_EQ(info.BarItem, 0);  // no hexadecimal here
  EXPECT_EQ(info.StartType, 0);
  EXPECT_EQ(info.IsMatrix, 1);
  EXPECT_EQ(info.IsHideInAppStatus, -2);
  EXPECT_EQ(Field(info.Folder), folder);
  EXPECT_EQ(Field(info.Version), u"2.0.1");
  EXPECT_EQ(info.Appendable, 1);
  EXPECT_EQ(Field(info.SubTitle), u"Sub title");
  EXPECT_EQ(info.NextReplace, 3);
  EXPECT_EQ(Field(info.FileExt), u".TXT;.L\u00f6G");  // ASCII letters only
}

TEST_F(ReadAppSetupTest, DefaultsForMissingAndEmptyKeys) {
  const fs::path app = dir_ / "A";
  Write(app / "AppSetup.ini", "[Setup]\nAppIcon=\nDisplayName=Shown\n");
  const std::u16string folder = U(app) + u"/";
  AppSetupInfo info;
  ReadAppSetup(folder, info);
  EXPECT_EQ(Field(info.Name), u"");
  EXPECT_EQ(Field(info.DisplayName), u"Shown");
  EXPECT_EQ(info.HasAppIcon, 0);
  EXPECT_EQ(Field(info.AppIcon), folder);
  EXPECT_EQ(Field(info.BarIcon), folder + u"/");
  EXPECT_EQ(Field(info.SubTitle), u"");

  // No files at all.
  const std::u16string none = U(dir_ / "none") + u"/";
  ReadAppSetup(none, info);
  EXPECT_EQ(Field(info.Name), u"");
  EXPECT_EQ(Field(info.DisplayName), u"");
  EXPECT_EQ(info.AppID, 0);
  EXPECT_EQ(info.IsMatrix, 0);
  EXPECT_EQ(Field(info.Folder), none);
}

TEST_F(ReadAppSetupTest, HostileDescriptorsNeverWriteBeyondAField) {
  std::string garbage;
  for (int i = 0; i < 2000; ++i) garbage += char((i * 97 + 13) & 0xFF);
  const std::string longValue(100000, 'n');
  // A folder name long enough that composed paths exceed a field.
  const fs::path app = dir_ / std::string(200, 'f');
  Write(app / "AppSetup.ini",
        garbage + "\n[Setup]\nName=" + longValue + "\nName=second\nBarIcon=" + std::string(300, 'b') +
            "\nAppIcon=" + std::string(300, 'a') + "\nVersion=" + std::string(256, 'v') +
            "\nAppID=" + std::string(40, '7') + "\nFileExt=" + std::string(255, 'e') + "\n" + garbage + "\nGroupID=5");
  Write(app / "SubAppSetup.ini", "\xFF\xFE[\0S\0");  // a UTF-16 file cut short

  struct Guarded {
    std::uint8_t before[64];
    AppSetupInfo info;
    std::uint8_t after[64];
  } g;
  std::memset(&g, 0xA5, sizeof g);
  const std::u16string folder = U(app) + u"/";
  ReadAppSetup(folder, g.info);
  for (std::uint8_t b : g.before) ASSERT_EQ(b, 0xA5);
  for (std::uint8_t b : g.after) ASSERT_EQ(b, 0xA5);

  EXPECT_EQ(Field(g.info.Name), std::u16string(255, u'n'));  // the first key wins, cut
  EXPECT_EQ(Field(g.info.DisplayName), std::u16string(255, u'n'));
  EXPECT_EQ(Field(g.info.BarIcon), (folder + u"/" + std::u16string(300, u'b')).substr(0, 255));
  EXPECT_EQ(Field(g.info.AppIcon), (folder + std::u16string(300, u'a')).substr(0, 255));
  EXPECT_EQ(g.info.HasAppIcon, 1);
  EXPECT_EQ(Field(g.info.Version), std::u16string(255, u'v'));
  EXPECT_EQ(Field(g.info.FileExt), std::u16string(255, u'E'));
  EXPECT_EQ(g.info.GroupID, 5);  // the last line has no line end
  EXPECT_EQ(Field(g.info.SubTitle), u"");
  // 31 sevens reach the integer reader (a 32-unit buffer); the value wraps.
  std::uint32_t wrapped = 0;
  for (int i = 0; i < 31; ++i) wrapped = wrapped * 10u + 7u;
  EXPECT_EQ(g.info.AppID, std::int32_t(wrapped));
}

TEST_F(ReadAppSetupTest, ProgramSetup) {
  Write(dir_ / "AppSetup.ini",
        "[setup]\nname = Monitor \nAppID=0x1F\nMainDll=\"Plug.dll\"\nLong=" + std::string(300, 'x') + "\n");
  const std::u16string prog = U(dir_) + u"/";
  EXPECT_EQ(ReadProgramSetup(prog, u"Name"), u"Monitor");
  EXPECT_EQ(ReadProgramSetup(prog, u"MainDll"), u"Plug.dll");
  EXPECT_EQ(ReadProgramSetup(prog, u"Long"), std::u16string(259, u'x'));
  EXPECT_EQ(ReadProgramSetup(prog, u"Missing"), u"");
  EXPECT_EQ(ReadProgramAppID(prog), 31);
  EXPECT_EQ(ReadProgramAppID(U(dir_ / "nowhere") + u"/"), 0);
}

// ---- Binding and exchanges -------------------------------------------------

// A program folder with the recording plug-in as its application.
class PluginTest : public TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    prog_ = U(dir_) + u"/";
    app_ = dir_ / "Monitor";
    fs::create_directories(app_);
    // A private copy per test: its own load, its own state.
    fs::copy_file(fs::path(VORLANE_TEST_PLUGINS) / "Recorder.dll", app_ / "Recorder.dll");
    Write(dir_ / "AppSetup.ini", "[Setup]\nName=Monitor\nAppID=0x1F\nMainDll=Recorder.dll\n");
    Write(app_ / "AppSetup.ini", "[Setup]\nName=Monitor\nAppID=0x1F\nDisplayName=System Monitor\n");
    handle_ = win::LoadLibraryW(U(app_ / "Recorder.dll").c_str());
    ASSERT_NE(handle_, nullptr);
    auto stateProc = reinterpret_cast<RecorderStateProc>(win::GetProcAddress(handle_, "RecorderState"));
    ASSERT_NE(stateProc, nullptr);
    state_ = stateProc();
  }

  AppRecord& Load() {
    LoadApp(apps_, prog_);
    EXPECT_EQ(apps_.size(), 1u);
    EXPECT_EQ(apps_.count(31), 1u);
    return *apps_.begin()->second;
  }

  std::vector<std::uint32_t> Codes() const {
    std::vector<std::uint32_t> codes;
    for (const auto& e : state_->log) codes.push_back(e.code);
    return codes;
  }

  template <typename T>
  static T As(const std::vector<std::uint8_t>& bytes) {
    T value;
    EXPECT_EQ(bytes.size(), sizeof(T));
    std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof(T)));
    return value;
  }

  std::u16string prog_;
  fs::path app_;
  win::HMODULE handle_ = nullptr;
  RecorderStateData* state_ = nullptr;
  AppMap apps_;
};

TEST_F(PluginTest, LoadExchangeInOrderWithEveryRecord) {
  for (const std::uint32_t count : {0u, 3u}) {
    SCOPED_TRACE(count);
    state_->log.clear();
    state_->script.listCount = count;
    state_->script.layoutMode = 1;
    AppRecord record;
    ASSERT_TRUE(BindPlugin(record, U(app_ / "Recorder.dll")));
    AppData& d = record.data;

    std::vector<std::uint32_t> expected = {APCMD_INIT_WORD, APCMD_GET_LAYOUT, APCMD_INIT_BLOCK_A, APCMD_INIT_LIST};
    if (count) expected.push_back(APCMD_INIT_LIST);
    expected.push_back(APCMD_INIT_BLOCK_B);
    ASSERT_EQ(Codes(), expected);
    const auto& log = state_->log;

    EXPECT_EQ(log[0].param, &d.InitReply);
    EXPECT_EQ(As<std::int32_t>(log[0].bytes), 0);
    EXPECT_EQ(log[1].param, &d);
    const AppData seen = As<AppData>(log[1].bytes);
    EXPECT_EQ(seen.LayoutMode, 0);
    EXPECT_EQ(seen.Windows, nullptr);
    EXPECT_EQ(seen.Command, d.Command);
    EXPECT_EQ(seen.Info, nullptr);  // the descriptor is read after the layout
    EXPECT_EQ(log[2].param, &d.BlockA);
    EXPECT_EQ(As<std::uint32_t>(log[2].pointee), 0u);
    EXPECT_EQ(log[3].param, &d.Items);
    const AppItemList first = As<AppItemList>(log[3].pointee);
    EXPECT_EQ(first.Count, 0u);
    EXPECT_EQ(first.Items, nullptr);
    if (count) {
      EXPECT_EQ(log[4].param, &d.Items);
      const AppItemList second = As<AppItemList>(log[4].pointee);
      EXPECT_EQ(second.Count, 3u);
      ASSERT_EQ(second.Items, record.entries.data());
      ASSERT_EQ(record.entries.size(), 3u);  // 60 bytes
      EXPECT_EQ(record.entries[2].Words[4], 24u);
    }
    EXPECT_EQ(log.back().param, &d.BlockB);
    EXPECT_EQ(As<std::uint32_t>(log.back().pointee), 0u);

    // What the host keeps afterwards.
    EXPECT_EQ(d.InitReply, 0x1234);
    EXPECT_EQ(d.LayoutMode, 1);
    EXPECT_EQ(d.Info, &record.info);
    EXPECT_EQ(Field(record.info.DisplayName), u"System Monitor");
    EXPECT_EQ(record.blockA.size() * 4, std::size_t(APP_BLOCK_A_SIZE));
    EXPECT_EQ(record.blockB.size() * 4, std::size_t(APP_BLOCK_B_SIZE));
    EXPECT_EQ(d.Hook, &record.hook);
    EXPECT_EQ(record.hook.Code, nullptr);
    EXPECT_EQ(d.IdleProc, nullptr);
    EXPECT_EQ(d.Started, 0);
    EXPECT_EQ(d.Windows, nullptr);
    EXPECT_EQ(d.Module, handle_);
  }
}

TEST_F(PluginTest, AbsurdListCountIsAnsweredAsEmpty) {
  state_->script.listCount = 0xFFFFFFFFu;
  AppRecord& record = Load();
  EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{APCMD_INIT_WORD, APCMD_GET_LAYOUT, APCMD_INIT_BLOCK_A, APCMD_INIT_LIST,
                                                 APCMD_INIT_BLOCK_B}));
  EXPECT_EQ(record.items.Count, 0u);
  EXPECT_TRUE(record.entries.empty());
}

TEST_F(PluginTest, StartExchangeInOrderWithEveryRecord) {
  for (const std::uint32_t windows : {2u, 0u}) {
    SCOPED_TRACE(windows);
    state_->script.windowCount = windows;
    AppRecord record;
    ASSERT_TRUE(BindPlugin(record, U(app_ / "Recorder.dll")));
    AppData& d = record.data;
    state_->log.clear();
    int application = 0;
    RunStartExchange(d, &application, 0x77);

    ASSERT_EQ(Codes(), (std::vector<std::uint32_t>{APCMD_GET_IDLE_PROC, APCMD_GET_MESSAGE_HOOK, APCMD_REGISTER_HOST}));
    const auto& log = state_->log;
    EXPECT_EQ(log[0].param, &d.IdleProc);
    EXPECT_EQ(As<void*>(log[0].bytes), nullptr);
    EXPECT_EQ(log[1].param, &d.Hook);
    const MessageHook hookSeen = As<MessageHook>(log[1].pointee);
    EXPECT_EQ(hookSeen.Code, nullptr);
    EXPECT_EQ(hookSeen.Data, nullptr);
    const HostRegistration reg = As<HostRegistration>(log[2].bytes);
    EXPECT_EQ(reg.Application, &application);
    EXPECT_EQ(reg.Panel, 0x77u);
    EXPECT_EQ(reg.Callback, &HostCallback);
    EXPECT_EQ(reg.Windows, nullptr);

    EXPECT_EQ(d.Started, 1);
    if (windows) {
      ASSERT_EQ(d.Windows, &state_->windowList);
      ASSERT_EQ(d.Windows->Count, 2u);
      EXPECT_EQ(d.Windows->Items[1].Window, 101u);
      EXPECT_EQ(d.Windows->Items[1].Width, 401);
    } else {
      EXPECT_EQ(d.Windows, nullptr);
    }

    // The relays reach the procedures the plug-in gave.
    state_->idleCalls = 0;
    RelayIdle(d);
    EXPECT_EQ(state_->idleCalls, 1);
    EXPECT_EQ(state_->lastIdleArg, 0u);
    VlMsg msg{};
    msg.message = 0x0201;
    std::uint8_t handled = 0;
    state_->hookCalls = 0;
    RelayMessage(d, &msg, &handled);
    EXPECT_EQ(state_->hookCalls, 1);
    EXPECT_EQ(state_->lastHookMessage, 0x0201u);
    EXPECT_EQ(handled, 1);
  }
}

TEST_F(PluginTest, StopAndNotices) {
  AppRecord& record = Load();
  state_->log.clear();
  SendStop(record.data, 31);
  SendCommand(record.data, APCMD_MINIMIZED, nullptr);
  SendCommand(record.data, APCMD_RESTORED, nullptr);
  ASSERT_EQ(Codes(), (std::vector<std::uint32_t>{APCMD_STOP, APCMD_MINIMIZED, APCMD_RESTORED}));
  const StopRequest stop = As<StopRequest>(state_->log[0].bytes);
  EXPECT_EQ(stop.AppID, 31u);
  EXPECT_EQ(stop.Reserved[0], 0u);
  EXPECT_EQ(stop.Reserved[1], 0u);
  EXPECT_EQ(state_->log[1].param, nullptr);
}

TEST_F(PluginTest, NoExceptionCrossesTheBoundary) {
  std::vector<std::string> reported;
  SetHostExceptionReporter([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      reported.push_back(x.what());
    }
  });
  std::vector<std::uint32_t> handled;
  SetHostMessageHandler([&](std::uint32_t code, void*) {
    handled.push_back(code);
    if (code == APMSG_MASK_ON) throw std::runtime_error("mask picture missing");
  });
  // The plug-in throws out of one load command and calls back with a code the
  // host does not know and one whose handler throws.
  state_->script.throwOn = APCMD_INIT_BLOCK_A;
  state_->script.messagesOnRegister = {0x12345u, APMSG_MASK_ON, APMSG_MASK_OFF};
  AppRecord& record = Load();
  EXPECT_EQ(Codes().size(), 5u);  // the exchange went on
  EXPECT_EQ(reported, std::vector<std::string>{"recorder: scripted failure"});
  EXPECT_NE(record.data.BlockB, nullptr);

  RunStartExchange(record.data, nullptr, 1);
  EXPECT_EQ(handled, (std::vector<std::uint32_t>{0x12345u, APMSG_MASK_ON, APMSG_MASK_OFF}));
  ASSERT_EQ(state_->messages.size(), 3u);
  for (const auto& m : state_->messages) EXPECT_EQ(m.result, 1) << m.code;
  EXPECT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported.back(), "mask picture missing");
  EXPECT_EQ(record.data.Started, 1);

  // Without a handler every message still answers 1.
  SetHostMessageHandler({});
  EXPECT_EQ(HostCallback(APMSG_STATUS, nullptr), 1);
}

TEST_F(PluginTest, PluginsThatCannotBeBoundLeaveTheMapEmpty) {
  fs::copy_file(fs::path(VORLANE_TEST_PLUGINS) / "NoCommand.dll", app_ / "NoCommand.dll");
  Write(app_ / "broken.dll", "not an ELF file");
  for (const char* mainDll : {"Missing.dll", "NoCommand.dll", "broken.dll", ""}) {
    SCOPED_TRACE(mainDll);
    Write(dir_ / "AppSetup.ini", std::string("[Setup]\nName=Monitor\nMainDll=") + mainDll + "\n");
    AppMap apps;
    LoadApp(apps, prog_);
    EXPECT_TRUE(apps.empty());
  }
  // No program descriptor at all.
  AppMap apps;
  LoadApp(apps, U(dir_ / "nowhere") + u"/");
  EXPECT_TRUE(apps.empty());
  EXPECT_TRUE(state_->log.empty());
}

TEST_F(PluginTest, RecordIsFiledUnderTheApplicationsId) {
  Write(app_ / "AppSetup.ini", "[Setup]\nAppID=0x2A\n");
  LoadApp(apps_, prog_);
  ASSERT_EQ(apps_.count(42), 1u);
  EXPECT_EQ(apps_[42]->data.Info->AppID, 42);
  // A missing application descriptor gives id 0.
  fs::remove(app_ / "AppSetup.ini");
  AppMap apps;
  LoadApp(apps, prog_);
  EXPECT_EQ(apps.count(0), 1u);
}

}  // namespace
