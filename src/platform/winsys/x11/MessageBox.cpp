// The message box: a small modal window of our own with the text and an OK
// button, drawn with the platform's own text engine. While it is up, other
// windows of the program get no input but still repaint, and messages from
// other processes still queue.
#include "platform/base/Strings.h"
#include "platform/gdi/Text.h"
#include "platform/winsys/User.h"
#include "platform/winsys/x11/X11Backend.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <poll.h>

#include <algorithm>
#include <cstdio>

namespace win::x11 {

class ModalBox {
 public:
  ModalBox(X11Backend& backend, HWND owner, std::u16string_view text, std::u16string_view caption);
  ~ModalBox();
  ModalBox(const ModalBox&) = delete;
  ModalBox& operator=(const ModalBox&) = delete;
  int Run();

 private:
  static constexpr int kMargin = 16, kButtonW = 84, kButtonH = 26, kTextWidth = 380;
  void Layout();
  void Draw(bool pressed);
  void Show(HWND owner, std::u16string_view caption);
  bool InButton(int x, int y) const { return PtInRect(&m_button, POINT{x, y}); }
  bool Handle(XEvent& e);

  X11Backend& m_backend;
  Display* m_display;
  std::u16string m_text;
  HFONT m_font = 0;
  SIZE m_size{};
  RECT m_textRect{};
  RECT m_button{};
  HBITMAP m_pixels = 0;
  ::Window m_window = None;
  std::unique_ptr<Presenter> m_presenter;
  bool m_pressed = false;
  bool m_done = false;
};

ModalBox::ModalBox(X11Backend& backend, HWND owner, std::u16string_view text, std::u16string_view caption)
    : m_backend(backend), m_display(backend.connection().display()), m_text(text) {
  LOGFONTW lf;
  lf.lfHeight = -13;
  std::u16string face = u"DejaVu Sans";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  m_font = CreateFontIndirectW(&lf);
  Layout();
  m_pixels = CreateDIBitmap32(int(m_size.cx), int(m_size.cy), 32);
  Draw(false);
  Show(owner, caption);
}

ModalBox::~ModalBox() {
  m_presenter.reset();
  if (m_window != None) XDestroyWindow(m_display, m_window);
  XFlush(m_display);
  if (m_pixels) DeleteObject(m_pixels);
  if (m_font) DeleteObject(m_font);
}

void ModalBox::Layout() {
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, m_font);
  RECT r{0, 0, kTextWidth, 0};
  DrawTextW(dc, m_text.c_str(), int(m_text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteDC(dc);
  LONG width = std::max<LONG>(r.Width(), kButtonW + 2 * kMargin) + 2 * kMargin;
  LONG height = kMargin + std::max<LONG>(r.Height(), 16) + kMargin + kButtonH + kMargin;
  m_size = SIZE{width, height};
  m_textRect = RECT{kMargin, kMargin, width - kMargin, kMargin + std::max<LONG>(r.Height(), 16)};
  LONG bx = (width - kButtonW) / 2, by = height - kMargin - kButtonH;
  m_button = RECT{bx, by, bx + kButtonW, by + kButtonH};
}

void ModalBox::Draw(bool pressed) {
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ oldBmp = SelectObject(dc, m_pixels);
  HGDIOBJ oldFont = SelectObject(dc, m_font);
  RECT all{0, 0, m_size.cx, m_size.cy};
  HBRUSH face = CreateSolidBrush(RGB(240, 240, 240));
  HBRUSH edge = CreateSolidBrush(RGB(112, 112, 112));
  HBRUSH button = CreateSolidBrush(pressed ? RGB(204, 228, 247) : RGB(225, 225, 225));
  FillRect(dc, &all, face);
  FillRect(dc, &m_button, edge);
  RECT inner = m_button;
  InflateRect(&inner, -1, -1);
  FillRect(dc, &inner, button);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT text = m_textRect;
  DrawTextW(dc, m_text.c_str(), int(m_text.size()), &text, DT_WORDBREAK | DT_NOPREFIX);
  RECT label = m_button;
  DrawTextW(dc, u"OK", 2, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  DeleteObject(face);
  DeleteObject(edge);
  DeleteObject(button);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBmp);
  DeleteDC(dc);
  if (m_presenter) m_presenter->Put(m_pixels, {all});
}

void ModalBox::Show(HWND owner, std::u16string_view caption) {
  Connection& c = m_backend.connection();
  const Atoms& at = c.atoms();
  RECT area = m_backend.WorkArea();
  RECT ownerRect{};
  if (owner && GetWindowRect(GetAncestor(owner, GA_ROOT), &ownerRect) && !IsRectEmpty(&ownerRect)) area = ownerRect;
  int x = int(area.left + (area.Width() - m_size.cx) / 2), y = int(area.top + (area.Height() - m_size.cy) / 2);
  XSetWindowAttributes a{};
  a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | StructureNotifyMask;
  m_window = XCreateWindow(m_display, c.root(), x, y, unsigned(m_size.cx), unsigned(m_size.cy), 0, CopyFromParent,
                           InputOutput, CopyFromParent, CWEventMask, &a);
  std::string title = ToUtf8(caption);
  XChangeProperty(m_display, m_window, at.netWmName, at.utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
  char* list[] = {title.data()};
  XTextProperty name{};
  if (Xutf8TextListToTextProperty(m_display, list, 1, XStdICCTextStyle, &name) >= Success) {
    XSetWMName(m_display, m_window, &name);
    XFree(name.value);
  }
  char cls[] = "VorlaneMessageBox";
  XClassHint hint{cls, cls};
  XSetClassHint(m_display, m_window, &hint);
  Atom type = at.netWmWindowTypeDialog;
  XChangeProperty(m_display, m_window, at.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);
  if (::Window o = m_backend.XWindowOf(owner ? GetAncestor(owner, GA_ROOT) : 0)) XSetTransientForHint(m_display, m_window, o);
  XSizeHints size{};
  size.flags = USPosition | PPosition | PMinSize | PMaxSize;
  size.x = x;
  size.y = y;
  size.min_width = size.max_width = int(m_size.cx);
  size.min_height = size.max_height = int(m_size.cy);
  XSetWMNormalHints(m_display, m_window, &size);
  Atom protocols[] = {at.wmDeleteWindow};
  XSetWMProtocols(m_display, m_window, protocols, 1);
  m_presenter = std::make_unique<Presenter>(c, m_window, DefaultVisual(m_display, c.screen()),
                                            DefaultDepth(m_display, c.screen()));
  XMapRaised(m_display, m_window);
  XFlush(m_display);
}

// Returns true when the event belonged to the box.
bool ModalBox::Handle(XEvent& e) {
  if (e.xany.window != m_window) return false;
  switch (e.type) {
    case Expose:
      if (e.xexpose.count == 0) m_presenter->Put(m_pixels, {RECT{0, 0, m_size.cx, m_size.cy}});
      break;
    case ButtonPress:
      if (e.xbutton.button == Button1 && InButton(e.xbutton.x, e.xbutton.y)) {
        m_pressed = true;
        Draw(true);
      }
      break;
    case ButtonRelease:
      if (e.xbutton.button == Button1 && m_pressed) {
        m_pressed = false;
        Draw(false);
        if (InButton(e.xbutton.x, e.xbutton.y)) m_done = true;
      }
      break;
    case KeyPress: {
      KeySym sym = XLookupKeysym(&e.xkey, 0);
      if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_Escape || sym == XK_space) m_done = true;
      break;
    }
    case ClientMessage:
      if (Atom(e.xclient.data.l[0]) == m_backend.connection().atoms().wmDeleteWindow) m_done = true;
      break;
    default: break;
  }
  return true;
}

int ModalBox::Run() {
  while (!m_done) {
    XFlush(m_display);
    if (XPending(m_display) == 0) {
      pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
      poll(&fd, 1, -1);
      continue;
    }
    XEvent e;
    XNextEvent(m_display, &e);
    if (Handle(e)) continue;
    // Other windows of the program repaint and hear from other processes,
    // but take no input while the box is up.
    if (!X11Backend::IsInput(e)) m_backend.Dispatch(e);
  }
  return IDOK;
}

int X11Backend::ShowMessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT) {
  // Also on standard error, for logs and for users without the display.
  std::fprintf(stderr, "%s: %s\n", ToUtf8(caption).c_str(), ToUtf8(text).c_str());
  std::fflush(stderr);
  ModalBox box(*this, owner, text, caption);
  return box.Run();
}

}  // namespace win::x11
