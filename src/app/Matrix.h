#pragma once
// The controller between the panel and the application plug-in.
//
// Matrix owns the bound plug-in records, knows which application is current,
// places the plug-in's windows inside the panel, forwards the panel's life
// events (show, restore, minimize, close, display changes, idle time, window
// messages) to the plug-in, and turns the plug-in's messages into changes of
// the panel (title and status lines, information line, mask, background
// bitmaps). One instance per process, never destroyed.
#include <cstdint>
#include <string>
#include <utility>

#include "app/Apploader.h"
#include "platform/base/Types.h"

namespace vcl {
class TApplication;
}

class TMainForm;

class Matrix {
 public:
  static Matrix* Instance();

  // Keeps the application object, makes the panel's application current,
  // binds the plug-in (the load exchange) and marks every record active.
  void Initialize(vcl::TApplication* application);

  void ShowApp(std::uint32_t id);
  void EnableApp(bool enable);
  void RestoreApp(std::uint32_t id);
  void NotifyMinimized();
  void StopApp(std::uint32_t id);
  void RepositionApp();
  void RelayIdle();
  void RelayMessage(VlMsg& msg, bool& handled);

  // The plug-in's messages; returns 1 for every code.
  std::int32_t HandleMessage(std::uint32_t code, void* data);
  void OnStatus(std::int32_t status, const std::string& text);
  // A bitmap of width x height cut from the panel's skin under the plug-in's
  // windows; 0 for a size that is not positive or beyond kMaxBackgroundSide
  // or kMaxBackgroundArea.
  win::HBITMAP MakeBackground(int width, int height);

  // The bound plug-in of `id`, or null.
  AppData* Find(std::uint32_t id);
  std::uint32_t Current() const { return m_current; }

  // The panel the controller drives; the panel form sets itself here while it
  // is created and clears it when it goes.
  void SetPanel(TMainForm* panel) { m_panel = panel; }
  TMainForm* Panel() const { return m_panel; }

  // Beyond this side length or this area a background request is refused: a
  // bitmap of 16384 x 16384 would take a gigabyte, while the largest area
  // allowed costs about 220 MB while it is made (32-bit cut, 24-bit answer).
  static constexpr int kMaxBackgroundSide = 16384;
  static constexpr std::int64_t kMaxBackgroundArea = std::int64_t(32) << 20;

 private:
  Matrix() = default;

  void EnsureStarted(std::uint32_t id);
  void StartAP_ByDllCommand(AppData& app);
  std::pair<int, int> ComputeAppPosition();
  void HideApp(std::uint32_t id);
  void ShowTitle();
  // Window sizes come from the plug-in and may be anything: positions are
  // worked out in 64 bits and kept within +-kMaxPosition, so that a window of
  // up to that size beside them still has coordinates that fit an int.
  static constexpr std::int64_t kMaxPosition = std::int64_t(1) << 30;
  static int ClampPosition(std::int64_t position);
  int AppPosX(std::int64_t width) const;
  int AppPosY(std::int64_t height) const;
  void PlaceWindow(const AppWindowItem& item, int x, int y);

  AppMap m_apps;
  std::uint32_t m_current = 0;
  vcl::TApplication* m_application = nullptr;
  TMainForm* m_panel = nullptr;
};
