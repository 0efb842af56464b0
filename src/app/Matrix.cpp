/*
 * Keeps the bound plug-in records and the current application's id, and translates between panel
 * and plug-in in both directions. Initialize installs the message and exception handlers, loads
 * the records and marks them active. ShowApp starts an application when needed, then centres its
 * windows using sizes read from its record, while RestoreApp builds on ShowApp. In the other
 * direction HandleMessage turns message codes into status text, the mask, the panel size or a
 * background bitmap. Most of these paths look up m_current through Find, so it must be set before
 * they run.
 */
#include "app/Matrix.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/Main.h"
#include "app/Mask.h"
#include "app/PanelLayout.h"
#include "gui/graphics/image.h"
#include "gui/widgets/Common.h"
#include "gui/widgets/GsImage.h"
#include "platform/base/Debug.h"
#include "platform/base/Strings.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"

namespace {

// The plug-in's windows the host serves: entry 0, and entry 1 when the list
// holds two or more. A list without entries has no windows.
int WindowCount(const AppData& app) {
  // The list pointer, its items and its count are checked here, so callers of Entry need only stay
  // below the returned number. A count of 5 still gives 2.
  const AppWindowList* list = app.Windows;
  if (!list || !list->Items || list->Count == 0) return 0;
  return list->Count >= 2 ? 2 : 1;
}

const AppWindowItem& Entry(const AppData& app, int index) { return app.Windows->Items[index]; }

// A text field of a record, up to its terminator and never beyond the field.
std::u16string_view FieldText(const VlChar16 (&field)[VL_STRING_FIELD]) {
  // The bound is tested before the unit is read, so a field filled to the end without a terminator
  // is not overrun.
  std::size_t n = 0;
  while (n < VL_STRING_FIELD && field[n] != 0) ++n;
  return std::u16string_view(field, n);
}

// The view points into the plug-in's own record and is valid only as long as that record is.
std::u16string_view DisplayName(const AppData* app) {
  return app && app->Info ? FieldText(app->Info->DisplayName) : std::u16string_view();
}

// Rethrowing lets the catch clauses sort the stored exception by type. Whatever is not a
// vcl::Exception is wrapped in one, because ShowException is given that type here.
void ShowHostException(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const vcl::Exception& e) {
    vcl::Application->ShowException(e);
  } catch (const std::exception& e) {
    vcl::Application->ShowException(vcl::Exception(e.what()));
  } catch (...) {
    vcl::Application->ShowException(vcl::Exception(""));
  }
}

}  // namespace

Matrix* Matrix::Instance() {
  static Matrix* instance = new Matrix();
  return instance;
}

void Matrix::Initialize(vcl::TApplication* application) {
  m_application = application;
  m_current = m_panel ? m_panel->AppId() : 0;
  // The handlers go in before LoadApp, so a message sent or an exception reported during the load
  // exchange already has a receiver. The lambda captures nothing and reaches the controller
  // through Instance().
  SetHostMessageHandler([](std::uint32_t code, void* data) { Instance()->HandleMessage(code, data); });
  SetHostExceptionReporter(ShowHostException);
  LoadApp(m_apps);
  // RelayIdle and RelayMessage skip records whose Active is not 1.
  for (auto& [id, record] : m_apps) record->data.Active = 1;
}

AppData* Matrix::Find(std::uint32_t id) {
  // The lookup uses the id as a signed 32-bit key, hence the cast.
  auto it = m_apps.find(std::int32_t(id));
  return it == m_apps.end() ? nullptr : &it->second->data;
}

int Matrix::ClampPosition(std::int64_t position) {
  return int(std::clamp<std::int64_t>(position, -kMaxPosition, kMaxPosition));
}

// Needs a panel, which callers check first. With the panel's left edge at 100, its width 1019 and
// windows 800 wide, the result is 100 + 219 / 2 - 2 = 207. Windows wider than the panel give a
// negative half and start left of it.
int Matrix::AppPosX(std::int64_t width) const {
  win::RECT r{};
  win::GetWindowRect(m_panel->Handle(), &r);
  return ClampPosition(r.left + (std::int64_t(r.Width()) - width) / 2 + kAppWindowsOffsetX);
}

// The title band is taken off before centring and added back afterwards. With top 100, panel
// height 559 and window height 500, the result is 100 + 33 / 2 + 26 + 2 = 144.
int Matrix::AppPosY(std::int64_t height) const {
  win::RECT r{};
  win::GetWindowRect(m_panel->Handle(), &r);
  return ClampPosition(r.top + (std::int64_t(r.Height()) - kTitleBandHeight - height) / 2 + kTitleBandHeight +
                       kAppWindowsOffsetY);
}

void Matrix::EnsureStarted(std::uint32_t id) {
  AppData* app = Find(id);
  if (!app) return;
  // Set before the start exchange, so a status message sent during it is placed for this
  // application.
  m_current = id;
  if (app->Started == 1) return;
  StartAP_ByDllCommand(*app);
}

void Matrix::StartAP_ByDllCommand(AppData& app) {
  RunStartExchange(app, m_application, m_panel ? std::uint32_t(m_panel->Handle()) : 0);
}

std::pair<int, int> Matrix::ComputeAppPosition() {
  AppData* app = Find(m_current);
  // The pair (-1, -1) stands for no position. Callers don't test for it: they look up the
  // application and its window count themselves and place nothing when either is lacking.
  if (!app || !m_panel) return {-1, -1};
  const int count = WindowCount(*app);
  if (count == 0) return {-1, -1};
  // Two windows are centred as one block: the widths add up in 64 bits, while the height comes
  // from the first window alone.
  std::int64_t w = Entry(*app, 0).Width;
  if (count >= 2) w += Entry(*app, 1).Width;
  return {AppPosX(w), AppPosY(Entry(*app, 0).Height)};
}

void Matrix::PlaceWindow(const AppWindowItem& item, int x, int y) {
  win::SetWindowPos(win::HWND(item.Window), win::HWND_TOP, x, y, 0, 0, win::SWP_SHOWWINDOW | win::SWP_NOSIZE);
}

void Matrix::ShowApp(std::uint32_t id) {
  // Starting comes before the position is computed, so the sizes are read from the record as the
  // start exchange left it.
  EnsureStarted(id);
  m_current = id;
  auto [x, y] = ComputeAppPosition();
  AppData* app = m_current ? Find(m_current) : nullptr;
  if (!app) return;
  const int count = WindowCount(*app);
  if (count >= 1) {
    PlaceWindow(Entry(*app, 0), x, y);
    win::SetFocus(win::HWND(Entry(*app, 0).Window));
  }
  // The second window begins at the first one's right edge: x 207 and width 500 put it at 707.
  if (app->LayoutMode == 0 && count == 2)
    PlaceWindow(Entry(*app, 1), ClampPosition(std::int64_t(x) + Entry(*app, 0).Width), y);
  ShowTitle();
}

void Matrix::RepositionApp() {
  auto [x, y] = ComputeAppPosition();
  AppData* app = Find(m_current);
  if (!app) return;
  const int count = WindowCount(*app);
  if (count >= 1) PlaceWindow(Entry(*app, 0), x, y);
  if (count == 2) PlaceWindow(Entry(*app, 1), ClampPosition(std::int64_t(x) + Entry(*app, 0).Width), y);
}

void Matrix::EnableApp(bool enable) {
  AppData* app = Find(m_current);
  if (!app) return;
  for (int i = 0; i < WindowCount(*app); ++i) win::EnableWindow(win::HWND(Entry(*app, i).Window), enable);
}

void Matrix::HideApp(std::uint32_t id) {
  AppData* app = Find(id);
  if (!app) return;
  for (int i = 0; i < WindowCount(*app); ++i) win::ShowWindow(win::HWND(Entry(*app, i).Window), win::SW_HIDE);
}

// An id of 0 means the current application. The old one is hidden before m_current changes, since
// afterwards its id would be lost.
void Matrix::RestoreApp(std::uint32_t id) {
  if (id != 0 && id != m_current) HideApp(m_current);
  if (id != 0) m_current = id;
  ShowApp(m_current);
  EnableApp(true);
  if (AppData* app = Find(m_current)) SendCommand(*app, APCMD_RESTORED, nullptr);
}

void Matrix::NotifyMinimized() {
  if (m_current == 0) return;
  if (AppData* app = Find(m_current)) SendCommand(*app, APCMD_MINIMIZED, nullptr);
}

void Matrix::StopApp(std::uint32_t id) {
  if (AppData* app = Find(id)) SendStop(*app, m_current);
}

void Matrix::ShowTitle() {
  const std::string text = m_current != 0 ? win::ToUtf8(DisplayName(Find(m_current))) : std::string();
  if (m_panel) m_panel->ShowTitleText(text, kTitleLeft, kTitleTop);
}

// The leading :: selects the free function; without it the name would resolve to this member.
void Matrix::RelayIdle() {
  for (auto& [id, record] : m_apps)
    if (record->data.IdleProc && record->data.Active == 1) ::RelayIdle(record->data);
}

void Matrix::RelayMessage(VlMsg& msg, bool& handled) {
  // One flag byte passes through the active hooks in turn. A hook is called even when an earlier
  // one has set the flag, and the final value goes back to the caller.
  std::uint8_t flag = handled ? 1 : 0;
  for (auto& [id, record] : m_apps)
    if (record->data.Hook && record->data.Hook->Code && record->data.Active == 1)
      ::RelayMessage(record->data, &msg, &flag);
  handled = flag != 0;
}

std::int32_t Matrix::HandleMessage(std::uint32_t code, void* data) {
  switch (code) {
    case APMSG_STATUS: {
      const auto* status = static_cast<const StatusData*>(data);
      if (!status) break;
      char line[260] = {};
      std::snprintf(line, sizeof line, "Matrix Receive Data: %d", status->Status);
      win::OutputDebugStringA(line);
      // The text reaches the label through the system code page, as the
      // panel's narrow label text.
      const std::string text = win::ToUtf8(FieldText(status->Text));
      // Other status values are written to the debug output but leave the panel alone.
      if (status->Status == 1 || status->Status == 0) OnStatus(status->Status, text);
      break;
    }
    case APMSG_MASK_ON:
      if (m_panel) GetMaskControl()->ShowMask(m_panel);
      break;
    case APMSG_MASK_OFF: GetMaskControl()->HideMask(); break;
    case APMSG_GET_PANEL_SIZE:
      if (auto* size = static_cast<PanelSize*>(data); size && m_panel) {
        win::RECT r{};
        win::GetWindowRect(m_panel->Handle(), &r);
        *size = PanelSize{{0, 0}, r.Width(), r.Height()};
      }
      break;
    case APMSG_GET_BACKGROUND:
      if (auto* request = static_cast<BackgroundRequest*>(data))
        request->Bitmap = MakeBackground(request->Width, request->Height).Id();
      break;
    default: break;
  }
  return 1;
}

void Matrix::OnStatus(std::int32_t status, const std::string& text) {
  // The left edge depends on the current application's display name; an unknown or missing name
  // gives 0.
  const int x = StatusLeft(DisplayName(Find(m_current)));
  if (!m_panel) return;
  if (gs::GsImage* line = m_panel->InfoLine()) {
    if (status == 1) line->SetVisible(true);
    if (status == 0) line->SetVisible(false);
  }
  m_panel->ShowStatusText(text, x, kStatusTop);
}

win::HBITMAP Matrix::MakeBackground(int width, int height) {
  // Sizes are checked before allocation. 16384 x 2048 is exactly the permitted 33554432 pixels and
  // passes; 16384 x 2049 is refused.
  if (!m_panel || width <= 0 || height <= 0 || width > kMaxBackgroundSide || height > kMaxBackgroundSide ||
      std::int64_t(width) * height > kMaxBackgroundArea)
    return 0;
  vcl::TBitmap* source = m_panel->Background->Picture()->Bitmap();
  win::RECT panel{};
  win::GetWindowRect(m_panel->Handle(), &panel);
  // The placement formula for windows of this size, made relative to the panel, so the cut lines
  // up with them. Width 800 gives x = 107 wherever the panel stands.
  vcl::TPoint origin(AppPosX(width) - panel.left, AppPosY(height) - panel.top);

  auto result = std::make_unique<vcl::TBitmap>();
  result->SetPixelFormat(source->PixelFormat());
  result->SetSize(width, height);
  // Only the part of the request that lies on the skin is blended; the rest
  // stays black.
  gs::BlendBitmapClipped(result.get(), vcl::TRect(0, 0, width, height), source, origin, 255);
  // A request entirely off the skin blends nothing; the answer is 24-bit all
  // the same.
  if (result->PixelFormat() != vcl::pf24bit) result->SetPixelFormat(vcl::pf24bit);

  if (width <= kBackgroundStripMaxWidth) {
    const std::u16string folder = gs::ImageFolder();
    vcl::TBitmap left, right;
    gs::LoadImageFile(folder + u"left_bg01.png", &left);
    gs::LoadImageFile(folder + u"right_bg01.png", &right);
    vcl::TBitmap strip;
    strip.SetPixelFormat(vcl::pf32bit);
    // The two pictures are joined side by side, with the height taken from the left one, then
    // blended as one strip onto the top-left corner.
    strip.SetSize(left.Width() + right.Width(), left.Height());
    gs::CopyBitmapToCanvas(strip.Canvas(), vcl::TRect(0, 0, left.Width(), left.Height()), &left, vcl::TPoint(0, 0));
    gs::CopyBitmapToCanvas(strip.Canvas(), vcl::TRect(left.Width(), 0, left.Width() + right.Width(), right.Height()),
                           &right, vcl::TPoint(0, 0));
    gs::AlphaBlendBitmapClipped(result.get(), vcl::TRect(0, 0, strip.Width(), strip.Height()), &strip,
                                vcl::TPoint(0, 0), 255);
  }
  // Releasing the handle detaches it from the TBitmap, which is destroyed on return; the bitmap
  // lives on and belongs to the receiver.
  return result->ReleaseHandle();
}
