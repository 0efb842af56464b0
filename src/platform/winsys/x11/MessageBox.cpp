// The message box: a small modal window of our own with the text and an OK
// button, drawn with the platform's own text engine. While it is up, other
// windows of the program get no input but still repaint, and messages from
// other processes still queue.
#include "platform/base/Strings.h"
#include "platform/gdi/Objects.h"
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

// One box, used once: the constructor measures, renders and maps it, Run blocks until m_done is
// set, and the destructor takes the window down. The rendered picture stays in m_pixels, so an
// exposure is answered by copying it again without redrawing.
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
  // An owned copy, because the text is drawn again at each press and release of the button.
  std::u16string m_text;
  OwnedFont m_font;
  SIZE m_size{};
  RECT m_textRect{};
  RECT m_button{};
  OwnedBitmap m_pixels;
  UniqueWindow m_window;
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
  m_font.reset(CreateFontIndirectW(&lf));
  // The order matters: Layout measures with the font, the bitmap takes its size from Layout, and
  // Draw fills that bitmap before Show maps the window and the first Expose asks for it.
  Layout();
  m_pixels.reset(CreateDIBitmap32(int(m_size.cx), int(m_size.cy), 32));
  Draw(false);
  Show(owner, caption);
}

ModalBox::~ModalBox() {
  // Reset by hand, presenter before the window it draws into, so that the flush comes after both
  // and sends what Xlib still buffers.
  m_presenter.reset();
  m_window.reset();
  XFlush(m_display);
}

// Sizes the box around the wrapped text, with the button centred below. Text measuring 200 by 32
// gives a width of max(200, 116) + 32 = 232 and a height of 16 + 32 + 16 + 26 + 16 = 106; the
// button then runs from (74, 64) to (158, 90). Short or empty text still gets a box of at least
// 148 by 90.
void ModalBox::Layout() {
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, m_font.get());
  RECT r{0, 0, kTextWidth, 0};
  // Word breaking and the no-prefix flag must match the call in Draw, or the lines drawn would not
  // fit the rectangle measured here.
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

// Renders the whole box into m_pixels; the pressed state changes only the button's fill colour.
void ModalBox::Draw(bool pressed) {
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ oldBmp = SelectObject(dc, m_pixels.get());
  HGDIOBJ oldFont = SelectObject(dc, m_font.get());
  RECT all{0, 0, m_size.cx, m_size.cy};
  OwnedBrush face(CreateSolidBrush(RGB(240, 240, 240)));
  OwnedBrush edge(CreateSolidBrush(RGB(112, 112, 112)));
  OwnedBrush button(CreateSolidBrush(pressed ? RGB(204, 228, 247) : RGB(225, 225, 225)));
  FillRect(dc, &all, face.get());
  // The full button is filled with the edge colour first, and the inset fill then leaves a
  // one-pixel border.
  FillRect(dc, &m_button, edge.get());
  RECT inner = m_button;
  InflateRect(&inner, -1, -1);
  FillRect(dc, &inner, button.get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  // DrawTextW takes a rectangle it may modify, so it gets copies and the layout stays intact.
  RECT text = m_textRect;
  DrawTextW(dc, m_text.c_str(), int(m_text.size()), &text, DT_WORDBREAK | DT_NOPREFIX);
  RECT label = m_button;
  DrawTextW(dc, u"OK", 2, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The old objects go back in before the context is deleted, so the font and bitmap are no longer
  // selected when they are used or freed later.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBmp);
  DeleteDC(dc);
  // There is no presenter yet during the constructor's call, which only prepares the bitmap.
  if (m_presenter) m_presenter->Put(m_pixels.get(), {all});
}

void ModalBox::Show(HWND owner, std::u16string_view caption) {
  Connection& c = m_backend.connection();
  const Atoms& at = c.atoms();
  // Centres on the owner's top-level window when it has a non-empty rectangle, otherwise on the
  // work area. A 232-wide box in an area from 0 to 1920 starts at (1920 - 232) / 2 = 844.
  RECT area = m_backend.WorkArea();
  RECT ownerRect{};
  if (owner && GetWindowRect(GetAncestor(owner, GA_ROOT), &ownerRect) && !IsRectEmpty(&ownerRect)) area = ownerRect;
  int x = int(area.left + (area.Width() - m_size.cx) / 2), y = int(area.top + (area.Height() - m_size.cy) / 2);
  XSetWindowAttributes a{};
  a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | StructureNotifyMask;
  m_window = UniqueWindow(m_display, XCreateWindow(m_display, c.root(), x, y, unsigned(m_size.cx), unsigned(m_size.cy),
                                                   0, CopyFromParent, InputOutput, CopyFromParent, CWEventMask, &a));
  c.WriteTitle(m_window.get(), ToUtf8(caption));
  char cls[] = "VorlaneMessageBox";
  XClassHint hint{cls, cls};
  XSetClassHint(m_display, m_window.get(), &hint);
  Atom type = at.netWmWindowTypeDialog;
  XChangeProperty(m_display, m_window.get(), at.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);
  if (::Window o = m_backend.XWindowOf(owner ? GetAncestor(owner, GA_ROOT) : 0))
    XSetTransientForHint(m_display, m_window.get(), o);
  // Equal minimum and maximum sizes ask the window manager not to resize the box, whose layout and
  // bitmap are fixed.
  XSizeHints size{};
  size.flags = USPosition | PPosition | PMinSize | PMaxSize;
  size.x = x;
  size.y = y;
  size.min_width = size.max_width = int(m_size.cx);
  size.min_height = size.max_height = int(m_size.cy);
  XSetWMNormalHints(m_display, m_window.get(), &size);
  // With this protocol set, the window manager's close button sends a message that Handle sees,
  // instead of cutting the connection.
  Atom protocols[] = {at.wmDeleteWindow};
  XSetWMProtocols(m_display, m_window.get(), protocols, 1);
  // The window copied its visual and depth from the root, so the screen's defaults describe it.
  m_presenter = std::make_unique<Presenter>(c, m_window.get(), DefaultVisual(m_display, c.screen()),
                                            DefaultDepth(m_display, c.screen()));
  // Mapped last, since window managers read the type, hints and title when the window is mapped.
  XMapRaised(m_display, m_window.get());
  XFlush(m_display);
}

// Returns true when the event belonged to the box.
bool ModalBox::Handle(XEvent& e) {
  if (e.xany.window != m_window.get()) return false;
  switch (e.type) {
    case Expose:
      // A count of 0 marks the last of a series of exposures, so one full copy serves them all.
      if (e.xexpose.count == 0) m_presenter->Put(m_pixels.get(), {RECT{0, 0, m_size.cx, m_size.cy}});
      break;
    case ButtonPress:
      if (e.xbutton.button == Button1 && InButton(e.xbutton.x, e.xbutton.y)) {
        m_pressed = true;
        Draw(true);
      }
      break;
    case ButtonRelease:
      // A click counts only if it began on the button and ends there; releasing elsewhere restores
      // the look and leaves the box open.
      if (e.xbutton.button == Button1 && m_pressed) {
        m_pressed = false;
        Draw(false);
        if (InButton(e.xbutton.x, e.xbutton.y)) m_done = true;
      }
      break;
    case KeyPress: {
      // Index 0 is the unshifted symbol, so held modifiers make no difference.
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
    // Xlib may already have read events into its own queue, where poll cannot see them, so the
    // queue is checked before sleeping. Poll's result is not needed because the loop checks again.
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
  // The button, the keys and closing the window all end here with the same answer.
  return IDOK;
}

namespace {

class X11MessageBoxes final : public MessageBoxes {
 public:
  explicit X11MessageBoxes(X11Backend& backend) : m_backend(backend) {}
  int Show(HWND owner, std::u16string_view text, std::u16string_view caption, UINT) override {
    // Also on standard error, for logs and for users without the display.
    std::fprintf(stderr, "%s: %s\n", ToUtf8(caption).c_str(), ToUtf8(text).c_str());
    // Flushed before Run blocks, so the message is out while the box still waits.
    std::fflush(stderr);
    ModalBox box(m_backend, owner, text, caption);
    return box.Run();
  }

 private:
  X11Backend& m_backend;
};

}  // namespace

// The result keeps a reference to the backend, which must outlive it.
std::unique_ptr<MessageBoxes> MakeMessageBoxes(X11Backend& backend) {
  return std::make_unique<X11MessageBoxes>(backend);
}

}  // namespace win::x11
