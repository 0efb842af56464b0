#pragma once
// One of the system monitor's two windows: a borderless window owned by the
// panel, showing the part of the panel's skin it covers, a glowing heading,
// a gauge and a few lines of figures.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

namespace gs {
class GsButton;
class GsLabel;
}  // namespace gs

namespace sysmon {

// A horizontal bar filled to a fraction, with its caption drawn over it.
class Gauge : public vcl::TGraphicControl {
 public:
  explicit Gauge(vcl::TComponent* owner);
  std::string ClassName() const override { return "Gauge"; }
  // `fraction` outside 0..1 is clamped; a missing figure shows an empty bar.
  void SetValue(double fraction, std::u16string caption);

 protected:
  void Paint() override;

 private:
  double m_fraction = 0;
  std::u16string m_caption;
};

// The window's whole background, fetched anew: a bitmap of the window's size,
// or null when there is none.
using BackgroundSource = std::function<std::unique_ptr<vcl::TBitmap>()>;

// The part of the panel's skin behind a window's content. It keeps only the
// band where content is redrawn while the window runs (the gauge and the
// figures); anything else (the first paint, a paint after the window was
// hidden) fetches the whole background from its source for that paint and
// lets it go again, so the window does not hold a copy of its whole
// background.
class Backdrop : public vcl::TGraphicControl {
 public:
  explicit Backdrop(vcl::TComponent* owner);
  std::string ClassName() const override { return "Backdrop"; }
  void SetSource(BackgroundSource source) { m_source = std::move(source); }
  // Keeps the part `band` of `background` (a bitmap of the control's size).
  void Keep(vcl::TBitmap* background, const vcl::TRect& band);

 protected:
  void Paint() override;

 private:
  BackgroundSource m_source;
  vcl::TRect m_band;
  std::unique_ptr<vcl::TBitmap> m_kept;
};

class MonitorWindow : public vcl::TForm {
 public:
  // `panel` is the window that owns this one; `heading` its title.
  MonitorWindow(win::HWND panel, const std::u16string& heading, int width, int height);
  std::string ClassName() const override { return "MonitorWindow"; }

  // Shows the background behind the content: `background` is the window's
  // size; `source` fetches it again whenever a paint needs more of it than
  // the window keeps.
  void SetBackground(vcl::TBitmap* background, BackgroundSource source);
  void SetGauge(double fraction, const std::u16string& caption);
  // Lines of figures under the gauge, top to bottom.
  void SetLines(const std::vector<std::u16string>& lines);
  // A skinned button at the window's bottom right, a tab stop; pictures in
  // the order raised, sunken, hovered, disabled. `background` is the
  // window's (the button keeps the part under it).
  gs::GsButton* AddButton(const std::u16string& caption, const std::u16string& pictureFolder, vcl::TBitmap* background);
  // The window that Tab goes on to after this window's last control (and
  // Shift+Tab before its first), so the keyboard reaches both windows.
  void SetNextWindow(MonitorWindow* next) { m_next = next; }

 protected:
  void CreateParams(vcl::TCreateParams& params) override;
  bool DialogKey(win::WORD key, vcl::TShiftState shift) override;

 private:
  // Takes the focus from the other window: its first control going forward,
  // its last one going back.
  void EnterFrom(bool forward);

  win::HWND m_panel;
  MonitorWindow* m_next = nullptr;
  Backdrop* m_background;
  // What each button shows through its transparent pixels: the background
  // under it.
  std::vector<std::unique_ptr<vcl::TBitmap>> m_buttonBackgrounds;
  gs::GsLabel* m_heading;
  Gauge* m_gauge;
  std::vector<gs::GsLabel*> m_lines;
};

}  // namespace sysmon
