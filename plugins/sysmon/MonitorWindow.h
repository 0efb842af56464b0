#pragma once
// One of the system monitor's two windows: a borderless window owned by the
// panel, showing the part of the panel's skin it covers, a glowing heading,
// a gauge and a few lines of figures.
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

class MonitorWindow : public vcl::TForm {
 public:
  // `panel` is the window that owns this one; `heading` its title.
  MonitorWindow(win::HWND panel, const std::u16string& heading, int width, int height);
  std::string ClassName() const override { return "MonitorWindow"; }

  // Shows `background` (a bitmap of the window's size) behind the content.
  void SetBackground(vcl::TBitmap* background);
  void SetGauge(double fraction, const std::u16string& caption);
  // Lines of figures under the gauge, top to bottom.
  void SetLines(const std::vector<std::u16string>& lines);
  // A skinned button at the window's bottom right, a tab stop; pictures in
  // the order raised, sunken, hovered, disabled.
  gs::GsButton* AddButton(const std::u16string& caption, const std::u16string& pictureFolder);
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
  vcl::TImage* m_background;
  gs::GsLabel* m_heading;
  Gauge* m_gauge;
  std::vector<gs::GsLabel*> m_lines;
};

}  // namespace sysmon
