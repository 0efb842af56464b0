#pragma once
// A fresh headless window system and application object per test, and a log
// that event handlers of any control can write to.
#include "platform/vcl/Forms.h"
#include "platform/winsys/Backend.h"
#include "platform/winsys/Headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace controls_test {

using namespace vcl;

// Handlers that record "event:name x,y" lines (name = the sender's Name).
struct EventLog {
  std::vector<std::string> lines;

  static std::string NameOf(TObject* sender) {
    auto* c = dynamic_cast<TComponent*>(sender);
    return c ? std::string(c->Name().begin(), c->Name().end()) : "?";
  }
  void Add(const std::string& s) { lines.push_back(s); }
  void Click(TObject* s) { Add("click:" + NameOf(s)); }
  void DblClick(TObject* s) { Add("dblclick:" + NameOf(s)); }
  void Enter(TObject* s) { Add("enter:" + NameOf(s)); }
  void Leave(TObject* s) { Add("leave:" + NameOf(s)); }
  void Down(TObject* s, TMouseButton b, TShiftState, int x, int y) {
    Add("down" + std::to_string(int(b)) + ":" + NameOf(s) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  void Up(TObject* s, TMouseButton b, TShiftState, int x, int y) {
    Add("up" + std::to_string(int(b)) + ":" + NameOf(s) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  void Move(TObject* s, TShiftState, int x, int y) {
    Add("move:" + NameOf(s) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  // Wires every mouse event of `c` to this log.
  void Watch(TControl* c) {
    c->OnClick = Bind<&EventLog::Click>(this);
    c->OnDblClick = Bind<&EventLog::DblClick>(this);
    c->OnMouseEnter = Bind<&EventLog::Enter>(this);
    c->OnMouseLeave = Bind<&EventLog::Leave>(this);
    c->OnMouseDown = Bind<&EventLog::Down>(this);
    c->OnMouseUp = Bind<&EventLog::Up>(this);
    c->OnMouseMove = Bind<&EventLog::Move>(this);
  }
  // The lines that start with `prefix`.
  std::vector<std::string> Only(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& l : lines) {
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    }
    return out;
  }
  void Clear() { lines.clear(); }
};

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::headless::Reset();
    win::SetMessageBoxHook(nullptr);
    m_savedApplication = Application;
    Application = new TApplication(nullptr);
  }
  void TearDown() override {
    // Forms go before the window system is reset.
    delete Application;
    Application = m_savedApplication;
    win::headless::Reset();
  }

  // A shown, borderless form at (x, y) of the given client size.
  static TForm* NewForm(int x, int y, int w, int h, TComponent* owner = nullptr) {
    auto* f = new TForm(owner ? owner : Application);
    f->SetBorderStyle(bsNone);
    f->SetBounds(x, y, w, h);
    f->Show();
    return f;
  }

 private:
  TApplication* m_savedApplication = nullptr;
};

}  // namespace controls_test
