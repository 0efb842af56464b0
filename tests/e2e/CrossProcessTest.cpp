// Other processes on the same display: finding their windows, posting to them,
// the remote-control tool, the message box, and a display that goes away.
#include "X11Fixture.h"

#include "platform/winsys/Headless.h"

namespace e2e {
namespace {

using namespace win;

class CrossProcessTest : public X11Test {
 protected:
  // A peer process with one window of class `cls` and caption `caption`.
  std::unique_ptr<Background> StartPeer(const std::string& cls, const std::string& caption) {
    auto peer =
        std::make_unique<Background>(std::vector<std::string>{VORLANE_X11_PEER, "--class", cls, "--caption", caption});
    EXPECT_TRUE(peer->WaitForOutput("ready x11", 10000)) << peer->Errors();
    return peer;
  }
  HWND FindEventually(const char16_t* cls, const char16_t* caption) {
    HWND found = 0;
    PumpUntil([&] { return (found = FindWindowW(cls, caption)) != 0; });
    return found;
  }
};

TEST_F(CrossProcessTest, WindowsOfAnotherProcessAreFoundByClassAndCaption) {
  auto peer = StartPeer("TMainForm", "Überwachung");
  HWND h = FindEventually(u"TMainForm", u"Überwachung");
  ASSERT_TRUE(h);
  EXPECT_FALSE(IsWindow(h)) << "a foreign window is not one of ours";
  struct Case {
    const char16_t* cls;
    const char16_t* caption;
    bool found;
  };
  for (Case c : {Case{nullptr, u"Überwachung", true}, Case{u"TMainForm", nullptr, true},
                 Case{u"TMainForm", u"Uberwachung", false}, Case{u"TOther", u"Überwachung", false}}) {
    EXPECT_EQ(FindWindowW(c.cls, c.caption) == h, c.found);
  }
  // Our own window of the same class is found among our windows first.
  HWND mine = MakeWindow(u"TMainForm", u"Überwachung", RECT{0, 0, 10, 10}, 0);
  EXPECT_EQ(FindWindowW(u"TMainForm", u"Überwachung"), mine);
}

TEST_F(CrossProcessTest, PostedMessagesArriveWithTheirParametersAndOnlyTheApplicationRange) {
  auto peer = StartPeer("TMainForm", "Posted");
  HWND h = FindEventually(u"TMainForm", u"Posted");
  ASSERT_TRUE(h);
  EXPECT_TRUE(PostMessageW(h, WM_USER + 7, WPARAM(0x100000055ull), LPARAM(-2)));
  ASSERT_TRUE(peer->WaitForOutput("0x407 0x100000055 -2\n", 5000)) << peer->Output();
  // Messages below the application range could make the peer call an address
  // of our choosing (WM_TIMER) or close it: they are dropped on arrival.
  EXPECT_TRUE(PostMessageW(h, WM_TIMER, 1, LPARAM(0x41414141)));
  EXPECT_TRUE(PostMessageW(h, WM_CLOSE, 0, 0));
  // So are application messages the window did not say it takes.
  EXPECT_TRUE(PostMessageW(h, WM_USER + 8, 0, 0));
  EXPECT_TRUE(PostMessageW(h, WM_USER + 1, 0, 0));
  ASSERT_EQ(peer->Wait(5000), std::optional<int>(0)) << peer->Errors();
  std::string out = peer->Output();
  EXPECT_EQ(out.find("0x113 "), std::string::npos) << out;
  EXPECT_EQ(out.find("0x10 "), std::string::npos) << out;
  EXPECT_EQ(out.find("0x408 "), std::string::npos) << out;
  EXPECT_NE(out.find("0x401 0x0 0"), std::string::npos) << out;
  // The window is gone: posting to it fails.
  EXPECT_TRUE(PumpUntil([&] { return !PostMessageW(h, WM_USER + 7, 0, 0); }));
}

TEST_F(CrossProcessTest, RemoteControlToolClosesAndRestoresThePanel) {
  auto peer = StartPeer("TMainForm", "SysMon");
  ASSERT_TRUE(FindEventually(u"TMainForm", u"SysMon"));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string peerLine;  // what the peer must have heard ("" nothing)
    std::string error;     // part of the tool's message
  };
  const Case cases[] = {
      {{"restore", "SysMon"}, 0, "0x403 0x55 0\n", ""},
      {{"restore", "Other"}, 1, "", "no panel of application \"Other\" is running"},
      {{"close", "sysmon"}, 1, "", "no panel"},
      {{"open", "SysMon"}, 2, "", "usage"},
      {{"close"}, 2, "", "usage"},
      {{"close", "SysMon"}, 0, "0x401 0x55 0\n", ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{VORLANECTL};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    RunResult r = RunProgram(argv);
    EXPECT_EQ(r.status, c.status) << c.args[0] << ": " << r.err;
    if (!c.error.empty()) {
      EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
    if (!c.peerLine.empty()) {
      EXPECT_TRUE(peer->WaitForOutput(c.peerLine, 5000)) << peer->Output();
    }
  }
  EXPECT_EQ(peer->Wait(5000), std::optional<int>(0)) << "the close message ended the peer";
  // Nothing runs any more.
  RunResult none = RunProgram({VORLANECTL, "close", "SysMon"});
  EXPECT_EQ(none.status, 1);
  // Without a display nothing can be reached, and the tool says why.
  Background noDisplay({VORLANECTL, "close", "SysMon"}, {{"DISPLAY", ""}, {"VORLANE_PLATFORM", ""}});
  EXPECT_EQ(noDisplay.Wait(10000), std::optional<int>(1));
  EXPECT_NE(noDisplay.Errors().find("cannot open display"), std::string::npos) << noDisplay.Errors();
}

TEST_F(CrossProcessTest, MessageBoxWaitsForOk) {
  auto peer = StartPeer("TMainForm", "Boxed");
  HWND h = FindEventually(u"TMainForm", u"Boxed");
  ASSERT_TRUE(h);
  PostMessageW(h, WM_USER + 5, 0, 0);
  std::string id;
  ASSERT_TRUE(Eventually(
      [&] {
        RunResult r = RunProgram({"xdotool", "search", "--class", "VorlaneMessageBox"});
        id = r.out.substr(0, r.out.find('\n'));
        return r.status == 0 && !id.empty();
      },
      10000));
  XWinInfo box = QueryWindow(std::stoul(id));
  ASSERT_TRUE(box.ok);
  // The OK button sits centred at the bottom; a point of its face left of its text.
  const int x = box.x + box.width / 2, y = box.y + box.height - 16 - 13, faceX = x - 34;
  ASSERT_TRUE(Eventually([&] { return ScreenPixel(faceX, y).value_or(0) != RGB(0, 0, 0); })) << "the box is painted";
  SaveShot("message-box");
  const std::optional<COLORREF> face = ScreenPixel(faceX, y);
  // The box is modal: once it shows the press on OK, the program is still in
  // it and has not answered; only the release does.
  Xdo({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"});
  EXPECT_TRUE(Eventually([&] { return ScreenPixel(faceX, y) != face; })) << "the button shows the press";
  EXPECT_EQ(peer->Output().find("box"), std::string::npos) << "the box is modal";
  Xdo({"mouseup", "1"});
  EXPECT_TRUE(peer->WaitForOutput("box 1\n", 5000)) << peer->Output();
  EXPECT_NE(peer->Errors().find("LoadImage: Can not load image x.png"), std::string::npos) << peer->Errors();
  PostMessageW(h, WM_USER + 1, 0, 0);
  EXPECT_EQ(peer->Wait(5000), std::optional<int>(0));
}

TEST_F(CrossProcessTest, ALostDisplayEndsTheProgramWithAMessage) {
  auto peer = StartPeer("TMainForm", "Lost");
  ASSERT_TRUE(FindEventually(u"TMainForm", u"Lost"));
  // This process lets go of the display first; then the server goes away.
  headless::Reset();
  m_xvfb->Stop();
  std::optional<int> status = peer->Wait(10000);
  ASSERT_TRUE(status.has_value()) << "the peer must end by itself";
  EXPECT_EQ(*status, 1);
  EXPECT_NE(peer->Errors().find("connection to the X display was lost"), std::string::npos) << peer->Errors();
}

}  // namespace
}  // namespace e2e
