/*
 * Implements a borderless window owned by the panel, with a heading, a gauge, five lines of
 * figures and picture buttons over a piece of the panel's skin. SetGauge and SetLines only change
 * the child controls; the drawing follows in their own painting, with the Backdrop beneath them.
 * To keep such updates cheap, the Backdrop holds a copy of just the band that changes and asks its
 * source for the whole picture otherwise. Two windows can be linked through m_next, so that Tab
 * runs from one into the other.
 */
#include "MonitorWindow.h"

#include <algorithm>
#include <array>

#include "gui/widgets/Common.h"
#include "gui/widgets/GsButton.h"
#include "gui/widgets/GsLabel.h"
#include "platform/winsys/User.h"

namespace sysmon {
namespace {

constexpr int kMargin = 28;
constexpr int kLineCount = 5;

gs::GsLabel* MakeLabel(vcl::TWinControl* parent, int top, int height, vcl::TColor color, vcl::TColor glow) {
  auto* label = new gs::GsLabel(parent);
  label->SetParent(parent);
  label->SetTransparent(true);
  label->Font()->SetName(u"Arial");
  label->Font()->SetHeight(height);
  label->Font()->SetColor(color);
  label->Radiation()->SetColor(glow);
  label->SetLeft(kMargin);
  label->SetTop(top);
  return label;
}

// A plain window holding one button, no tab stop of its own.
class ButtonHolder : public vcl::TWinControl {
 public:
  explicit ButtonHolder(vcl::TComponent* owner) : vcl::TWinControl(owner) {}
  std::string ClassName() const override { return "ButtonHolder"; }

 protected:
  void CreateParams(vcl::TCreateParams& params) override {
    vcl::TWinControl::CreateParams(params);
    params.Style |= win::WS_CLIPCHILDREN;
  }
};

}  // namespace

Backdrop::Backdrop(vcl::TComponent* owner) : vcl::TGraphicControl(owner) {}

// Copies the pixels of `band`, so painting it later does not need `background`. With no bitmap or
// an empty band nothing is kept, and Paint turns to the source each time.
void Backdrop::Keep(vcl::TBitmap* background, const vcl::TRect& band) {
  m_kept.reset();
  m_band = band;
  if (!background || band.Width() <= 0 || band.Height() <= 0) return;
  m_kept = std::make_unique<vcl::TBitmap>();
  m_kept->SetPixelFormat(vcl::pf24bit);
  m_kept->SetSize(band.Width(), band.Height());
  m_kept->Canvas()->CopyRect(vcl::TRect(0, 0, band.Width(), band.Height()), background->Canvas(), band);
}

void Backdrop::Paint() {
  vcl::TCanvas* c = Canvas();
  win::RECT clip{};
  win::GetClipBox(c->Handle(), &clip);
  // The kept copy is enough only if the whole area to repaint lies inside the band; a clip box
  // reaching even one pixel outside needs the full picture. The band is in window coordinates,
  // which match the control's own because the Backdrop sits at 0, 0.
  const bool inBand = m_kept && clip.left >= m_band.Left && clip.top >= m_band.Top && clip.right <= m_band.Right &&
                      clip.bottom <= m_band.Bottom;
  if (inBand) {
    c->Draw(m_band.Left, m_band.Top, m_kept.get());
    return;
  }
  if (!m_source) return;
  // The source hands over ownership, so the picture is freed right after drawing; if it returns
  // null, nothing is drawn.
  if (std::unique_ptr<vcl::TBitmap> whole = m_source()) c->Draw(0, 0, whole.get());
}

Gauge::Gauge(vcl::TComponent* owner) : vcl::TGraphicControl(owner) {}

// Only the bar is limited to 0..1: a fraction of 1.2 fills the track, while the caption appears as
// given.
void Gauge::SetValue(double fraction, std::u16string caption) {
  m_fraction = std::clamp(fraction, 0.0, 1.0);
  m_caption = std::move(caption);
  Invalidate();
}

void Gauge::Paint() {
  vcl::TCanvas* c = Canvas();
  const vcl::TRect all = ClientRect();
  c->Brush()->SetColor(0x3A2A1E);  // the track: a dark blue
  c->FillRect(all);
  vcl::TRect filled = all;
  // Adding 0.5 rounds to the nearest pixel: 0.333 of a 200 pixel track is 66.6 and fills 67.
  filled.Right = all.Left + int(all.Width() * m_fraction + 0.5);
  // Green while there is headroom, amber when busy, red when nearly full.
  c->Brush()->SetColor(m_fraction < 0.6 ? 0x5FC46A : m_fraction < 0.85 ? 0x2EA8F0 : 0x4A4AE0);
  if (filled.Right > filled.Left) c->FillRect(filled);
  c->Font()->SetName(u"Arial");
  c->Font()->SetHeight(14);
  c->Font()->SetColor(0xFFFFFF);
  vcl::TRect text = all;
  win::SetBkMode(c->Handle(), win::TRANSPARENT);
  // The cast relies on vcl::TRect having the same memory layout as win::RECT. DT_NOPREFIX keeps an
  // ampersand in the caption from being taken as an underline mark.
  win::DrawTextW(c->Handle(), m_caption.c_str(), -1, reinterpret_cast<win::RECT*>(&text),
                 win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE | win::DT_NOPREFIX);
}

MonitorWindow::MonitorWindow(win::HWND panel, const std::u16string& heading, int width, int height)
    : vcl::TForm(nullptr), m_panel(panel) {
  SetBorderStyle(vcl::bsNone);
  SetColor(0x1B120C);
  SetDoubleBuffered(true);
  SetBounds(0, 0, width, height);

  // Created before the other graphic controls, so that it is painted first and they appear on top
  // of it.
  m_background = new Backdrop(this);
  m_background->SetParent(this);
  m_background->SetBounds(0, 0, width, height);

  m_heading = MakeLabel(this, 20, 26, 0xFFF2E6, 0xD08A3A);
  m_heading->SetCaption(heading);
  m_heading->SetAutoSize(true);

  m_gauge = new Gauge(this);
  m_gauge->SetParent(this);
  m_gauge->SetBounds(kMargin, 78, width - 2 * kMargin, 26);

  // The lines have a fixed size, their tops running from 124 to 244, so the last ends at 270
  // whatever its text; SetBackground relies on this for the band.
  for (int i = 0; i < kLineCount; ++i) {
    gs::GsLabel* line = MakeLabel(this, 124 + i * 30, 17, 0xE8DCCF, 0x7A4A20);
    line->SetAutoSize(false);
    line->SetWidth(width - 2 * kMargin);
    line->SetHeight(26);
    m_lines.push_back(line);
  }
}

void MonitorWindow::CreateParams(vcl::TCreateParams& params) {
  vcl::TForm::CreateParams(params);
  // Owned by the panel, so it stays above it and goes with it; no taskbar entry.
  params.Style = win::WS_POPUP | win::WS_CLIPCHILDREN;
  params.ExStyle = (params.ExStyle | win::WS_EX_TOOLWINDOW) & ~win::WS_EX_APPWINDOW;
  params.WndParent = m_panel;
}

// The band spans the gauge's top to the end of the last line: in a window 480 wide, 28 to 452
// across and 78 to 270 down. Controls that change often but lie outside it would make the Backdrop
// fetch the whole picture at each repaint.
void MonitorWindow::SetBackground(vcl::TBitmap* background, BackgroundSource source) {
  // The gauge and the lines of figures are what changes while the window
  // runs.
  m_background->Keep(background, vcl::TRect(kMargin, m_gauge->Top(), Width() - kMargin,
                                            m_lines.back()->Top() + m_lines.back()->Height()));
  m_background->SetSource(std::move(source));
  m_background->Invalidate();
}

void MonitorWindow::SetGauge(double fraction, const std::u16string& caption) { m_gauge->SetValue(fraction, caption); }

// Fills all the labels on each call: with three texts the last two labels are blanked, and texts
// beyond the fifth are ignored.
void MonitorWindow::SetLines(const std::vector<std::u16string>& lines) {
  for (std::size_t i = 0; i < m_lines.size(); ++i) m_lines[i]->SetCaption(i < lines.size() ? lines[i] : u"");
}

gs::GsButton* MonitorWindow::AddButton(const std::u16string& caption, const std::u16string& pictureFolder,
                                       vcl::TBitmap* background) {
  // The button sits at the top-left of a holder of its own size, so the
  // background it shows through its transparent pixels is just the part of
  // the window's background under it.
  auto* holder = new ButtonHolder(this);
  holder->SetParent(this);
  auto under = std::make_unique<vcl::TBitmap>();
  gs::GsButton* button = nullptr;
  const std::array<std::u16string, 4> pictures = {pictureFolder + u"button_n.png", pictureFolder + u"button_d.png",
                                                  pictureFolder + u"button_o.png", pictureFolder + u"button_un.png"};
  // The bitmap is passed while still empty, because its size depends on the button's, which is
  // known only after this call. It is filled below through the same object, so it must not be
  // replaced by a new one.
  gs::CreateImageButton(holder, under.get(), button, 0, 0, pictures, caption.c_str(), nullptr);
  const vcl::TRect place(Width() - kMargin - button->Width(), Height() - 24 - button->Height(), Width() - kMargin,
                         Height() - 24);
  // The piece of background copied below belongs to exactly this place; a holder moved later would
  // show the wrong part of the skin.
  holder->SetBounds(place.Left, place.Top, place.Width(), place.Height());
  under->SetPixelFormat(vcl::pf24bit);
  under->SetSize(place.Width(), place.Height());
  if (background)
    under->Canvas()->CopyRect(vcl::TRect(0, 0, place.Width(), place.Height()), background->Canvas(), place);
  button->SetTabStop(true);
  // The button was given only a plain pointer, so the window takes over the bitmap to keep it
  // alive after this method returns. The move does not change the bitmap's address.
  m_buttonBackgrounds.push_back(std::move(under));
  return button;
}

// Takes over Tab only when another window is linked and neither Ctrl nor Alt is held; Shift
// reverses the direction. All other keys, and a Tab that stays within this window, go to the
// form's usual handling.
bool MonitorWindow::DialogKey(win::WORD key, vcl::TShiftState shift) {
  if (key == win::VK_TAB && m_next && !shift.Contains(vcl::ssCtrl) && !shift.Contains(vcl::ssAlt)) {
    const bool forward = !shift.Contains(vcl::ssShift);
    vcl::TWinControl* focused = vcl::FindControl(win::GetFocus());
    // EnterFrom may have put the focus on the window itself; treating that as no focused control
    // makes the search begin at the first or last stop.
    if (focused == this) focused = nullptr;
    vcl::TWinControl* next = FindNextControl(focused, forward, true);
    // Past the last control (or before the first) the other window goes on.
    if (!next || (focused && next == FindNextControl(nullptr, forward, true))) {
      m_next->EnterFrom(forward);
      return true;
    }
  }
  return vcl::TForm::DialogKey(key, shift);
}

// Going forward enters at the first tab stop, going backward at the last. Without any stop the
// window itself takes the focus, so that it still receives the next Tab.
void MonitorWindow::EnterFrom(bool forward) {
  if (vcl::TWinControl* c = FindNextControl(nullptr, forward, true))
    c->SetFocus();
  else
    SetFocus();
}

}  // namespace sysmon
