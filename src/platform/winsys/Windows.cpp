// Window records: classes, creation and destruction, window longs, text and
// the parent, owner and sibling relations.
#include "platform/winsys/WindowSystem.h"

#include "platform/base/Debug.h"

#include <algorithm>

namespace win::detail {

// Keeps the window records of the program in one shared state, and creates, changes, relates and
// destroys them while calling window procedures that may do the same. Handles are turned into
// records through Find, and code that has called a procedure usually looks the handle up again,
// since the window may be gone. A child hangs on its parent's children list, any other window on
// the top-level list, and the style bits decide which link counts. Destruction takes a record out
// of the map but parks it, so pointers held further up the stack stay valid until no procedure is
// running.
State& S() {
  static State* state = new State;  // never destroyed: windows may outlive static destructors
  return *state;
}

// The pointer is borrowed. A parked window is no longer in the map, so its handle gives nullptr
// although the record still exists.
Window* Find(HWND hwnd) {
  auto& windows = S().windows;
  auto it = windows.find(hwnd);
  return it == windows.end() ? nullptr : it->second.get();
}

// Gives nullptr for a null window or when a parent's record is missing. The climb ends because
// SetParent refuses to put a window below itself.
Window* Root(Window* w) {
  while (w && IsChildStyle(w->style)) w = Find(w->parent);
  return w;
}

// Adds up positions below the top-level window and leaves out that window's own. A child at
// (10,20) inside a child at (5,5) gives (15,25), and a top-level window gives (0,0).
POINT SurfaceOffset(const Window& w) {
  POINT p{};
  const Window* c = &w;
  while (c && IsChildStyle(c->style)) {
    p.x += c->rect.left;
    p.y += c->rect.top;
    c = Find(c->parent);
  }
  return p;
}

// Unlike SurfaceOffset, this also adds the top-level window's position: with that window at
// (100,100), an offset of (15,25) becomes (115,125). The size is the window's own and is not
// clipped to its parents.
RECT ScreenRect(const Window& w) {
  POINT p{};
  const Window* c = &w;
  while (c) {
    p.x += c->rect.left;
    p.y += c->rect.top;
    c = IsChildStyle(c->style) ? Find(c->parent) : nullptr;
  }
  return RECT{p.x, p.y, p.x + w.rect.Width(), p.y + w.rect.Height()};
}

RECT ClientRect(const Window& w) { return RECT{0, 0, w.rect.Width(), w.rect.Height()}; }

// One hidden or minimized ancestor is enough to hide a window. The climb stops at the top-level
// window, so the state of an owner does not count.
bool Shown(const Window& w) {
  for (const Window* c = &w; c; c = IsChildStyle(c->style) ? Find(c->parent) : nullptr) {
    if (!(c->style & WS_VISIBLE) || (c->style & WS_MINIMIZE)) return false;
  }
  return true;
}

// Counts a window procedure on the stack and notes its message for crash
// reports, undoing both also when the procedure throws.
class ProcScope {
 public:
  // The outer call's note is saved before it is overwritten, so when nested calls unwind, each
  // puts back the note of the procedure that is still running.
  ProcScope(HWND hwnd, UINT msg) : m_saved(CurrentWindowCall()) {
    ++S().callDepth;
    CurrentWindowCall() = {std::uint32_t(hwnd), std::uint32_t(msg), true};
  }
  ~ProcScope() {
    --S().callDepth;
    CurrentWindowCall() = m_saved;
  }
  ProcScope(const ProcScope&) = delete;
  ProcScope& operator=(const ProcScope&) = delete;

 private:
  WindowCallNote m_saved;
};

LRESULT Call(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Find(hwnd);
  if (!w || !w->proc) return 0;
  // Copied because the procedure may replace the window's procedure or destroy the window while it
  // runs.
  const Procedure proc = w->proc;
  ProcScope scope(hwnd, msg);
  return proc(hwnd, msg, wp, lp);
}

namespace {

struct CallbackKinds {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, CallbackKind> kinds;
};

CallbackKinds& Kinds() {
  static CallbackKinds* kinds = new CallbackKinds;  // never destroyed, as the window state
  return *kinds;
}

}  // namespace

// The latest note for an address wins, and a null address is ignored.
void NoteCallback(std::uintptr_t address, CallbackKind kind) {
  if (!address) return;
  std::lock_guard lock(Kinds().mutex);
  Kinds().kinds[address] = kind;
}

std::optional<CallbackKind> KnownCallback(std::uintptr_t address) {
  std::lock_guard lock(Kinds().mutex);
  auto it = Kinds().kinds.find(address);
  if (it == Kinds().kinds.end()) return std::nullopt;
  return it->second;
}

// A window procedure kind already noted for the address overrides the caller's guess: an address
// noted as RawWindowProc becomes raw even when WindowProc is passed. If the address is noted as
// some other kind, the caller's kind is used and the note stays. A zero address gives an empty
// procedure.
Procedure Procedure::FromAddress(std::intptr_t address, CallbackKind kind) {
  Procedure p;
  if (!address) return p;
  const auto known = KnownCallback(std::uintptr_t(address));
  if (known == CallbackKind::WindowProc || known == CallbackKind::RawWindowProc)
    kind = *known;
  else if (!known)
    NoteCallback(std::uintptr_t(address), kind);
  if (kind == CallbackKind::RawWindowProc)
    p.raw = reinterpret_cast<RawWndProc>(address);
  else
    p.typed = reinterpret_cast<WNDPROC>(address);
  return p;
}

// Ownership moves to the parked list before the map entry is erased, so the handle stops working
// at once while pointers to the record stay good.
void ParkWindow(HWND hwnd) {
  auto& windows = S().windows;
  auto it = windows.find(hwnd);
  if (it == windows.end()) return;
  S().parked.push_back(std::move(it->second));
  windows.erase(it);
}

// Any live ProcScope keeps the parked records, since the code below it on the stack may still use
// one.
void FreeParkedIfIdle() {
  if (S().callDepth == 0) S().parked.clear();
}

}  // namespace win::detail

namespace win {
using namespace detail;

namespace {

// A name already registered is refused, not replaced. The stored pair is read back by
// CreateWindowExW as procedure first, background second.
BOOL Register(std::u16string_view className, Procedure proc, HBRUSH background) {
  std::u16string name(className);
  if (name.empty() || !proc || S().classes.count(name)) return FALSE;
  S().classes[std::move(name)] = {proc, background};
  return TRUE;
}

}  // namespace

BOOL RegisterClassW(const WNDCLASSW& cls) {
  // The class's procedure is C++ whatever was noted for its address before.
  NoteCallback(reinterpret_cast<std::uintptr_t>(cls.lpfnWndProc), CallbackKind::WindowProc);
  return Register(cls.className, Procedure{cls.lpfnWndProc, nullptr}, cls.hbrBackground);
}

BOOL detail::RegisterRawClass(std::u16string_view className, RawWndProc proc, HBRUSH background) {
  NoteCallback(reinterpret_cast<std::uintptr_t>(proc), CallbackKind::RawWindowProc);
  return Register(className, Procedure{nullptr, proc}, background);
}

BOOL UnregisterClassW(std::u16string_view className) {
  // Existing windows carry on, because each took its own copy of the class's name, procedure and
  // background at creation.
  return S().classes.erase(std::u16string(className)) ? TRUE : FALSE;
}

namespace {

// The front of a list is the top of the stacking order. Style and parent must be set before the
// call, and a child's parent must exist, as it is used without a test.
void LinkIntoParent(Window& w) {
  if (IsChildStyle(w.style)) {
    Window* p = Find(w.parent);
    p->children.insert(p->children.begin(), w.handle);
  } else {
    S().topLevels.insert(S().topLevels.begin(), w.handle);
    CurrentBackend().WindowCreated(w.handle);
  }
}

// Destruction of one window and everything below it, in the order the window
// procedures expect: WM_DESTROY parent first, WM_NCDESTROY children first.
void SendDestroy(HWND hwnd) {
  Call(hwnd, WM_DESTROY, 0, 0);
  Window* w = Find(hwnd);
  if (!w) return;
  // A copy, because the procedures called in the loop may change the list.
  std::vector<HWND> children = w->children;
  for (HWND c : children) {
    Window* cw = Find(c);
    if (cw && !cw->destroying) {
      // Set before the child hears anything, so a DestroyWindow on it from a procedure returns
      // FALSE instead of starting a second destruction.
      cw->destroying = true;
      SendDestroy(c);
    }
  }
}

// For A with child B and grandchild C, SendDestroy reaches A, B, C, and this then reaches C, B, A,
// freeing each record before its parent gets WM_NCDESTROY.
void SendNcDestroyAndFree(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  std::vector<HWND> children = w->children;
  for (HWND c : children) SendNcDestroyAndFree(c);
  Call(hwnd, WM_NCDESTROY, 0, 0);
  w = Find(hwnd);
  if (!w) return;
  ForgetWindowInput(hwnd);
  KillTimersOf(hwnd);
  RemoveMessagesFor(hwnd);
  // Procedures that ran during the destruction may have made this window focused or active again.
  if (S().focus == hwnd) S().focus = 0;
  if (S().active == hwnd) S().active = 0;
  if (IsChildStyle(w->style)) {
    if (Window* p = Find(w->parent)) std::erase(p->children, hwnd);
  } else {
    RemoveFromZOrder(hwnd);
    CurrentBackend().WindowDestroyed(hwnd);
  }
  ReleaseWindowPixels(*w);
  UnregisterWindowThread(hwnd);
  ParkWindow(hwnd);
}

// Finds directly owned windows only; DestroyWindow reaches deeper ones by recursion. The result is
// a snapshot, so the top-level list may change while it is walked.
std::vector<HWND> OwnedBy(HWND owner) {
  std::vector<HWND> owned;
  for (HWND h : S().topLevels) {
    Window* w = Find(h);
    if (w && w->owner == owner) owned.push_back(h);
  }
  return owned;
}

// A window counts as part of its own subtree. Owner links are not followed, and an unknown handle
// is in no subtree.
bool InSubtree(HWND root, HWND h) {
  for (Window* w = Find(h); w; w = IsChildStyle(w->style) ? Find(w->parent) : nullptr) {
    if (w->handle == root) return true;
  }
  return false;
}

}  // namespace

HWND CreateWindowExW(DWORD exStyle, std::u16string_view className, std::u16string_view caption, DWORD style, int x,
                     int y, int width, int height, HWND parent, void* createParam) {
  auto cls = S().classes.find(std::u16string(className));
  if (cls == S().classes.end()) return 0;
  bool child = IsChildStyle(style);
  if (child && !Find(parent)) return 0;
  if (!child && parent) {
    // The owner of a top-level window is always a top-level window.
    Window* o = Root(Find(parent));
    if (!o) return 0;
    parent = o->handle;
  }
  if (x == CW_USEDEFAULT) x = 0;
  if (y == CW_USEDEFAULT) y = 0;
  if (width == CW_USEDEFAULT || width < 0) width = 0;
  if (height == CW_USEDEFAULT || height < 0) height = 0;

  auto win = std::make_unique<Window>();
  Window& w = *win;
  w.handle = HWND(S().nextHandle);
  S().nextHandle += 4;
  w.className = std::u16string(className);
  w.text = std::u16string(caption);
  w.proc = cls->second.first;
  w.background = cls->second.second;
  // The window stays hidden while the creation messages run. ShowWindow makes it visible at the
  // end, judging by the style that was asked for.
  w.style = style & ~WS_VISIBLE;
  w.exStyle = exStyle;
  w.thread = std::this_thread::get_id();
  if (child)
    w.parent = parent;
  else
    w.owner = parent;
  w.rect = RECT{x, y, x + width, y + height};
  HWND hwnd = w.handle;
  // Only the owning pointer moves, so `w` still refers to the same record.
  S().windows[hwnd] = std::move(win);
  RegisterWindowThread(hwnd, w.thread);
  // Linked before the first message, so the procedure already finds the window in its place in the
  // tree.
  LinkIntoParent(w);

  CREATESTRUCTW cs;
  cs.lpCreateParams = createParam;
  cs.hwndParent = parent;
  cs.x = x;
  cs.y = y;
  cs.cx = width;
  cs.cy = height;
  cs.style = style;
  cs.dwExStyle = exStyle;
  // The views need not end in a null character, and the copies must outlive both creation
  // messages.
  std::u16string name(caption), clsName(className);
  cs.lpszName = name.c_str();
  cs.lpszClass = clsName.c_str();
  // WM_CREATE is sent only if WM_NCCREATE returned nonzero. If the window was destroyed during a
  // WM_NCCREATE that still returned nonzero, the second Call finds no record and returns 0, which
  // is not -1, and the lookup below catches it.
  if (!Call(hwnd, WM_NCCREATE, 0, LPARAM(&cs)) || Call(hwnd, WM_CREATE, 0, LPARAM(&cs)) == -1) {
    DestroyWindow(hwnd);
    return 0;
  }
  Window* created = Find(hwnd);
  if (!created) return 0;
  created->created = true;
  // Copied because the WM_SIZE procedure may move or destroy the window before WM_MOVE is sent.
  RECT r = created->rect;
  Call(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.Width(), r.Height()));
  Call(hwnd, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
  if ((style & WS_VISIBLE) && IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : 0;
}

BOOL DestroyWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || w->destroying) return FALSE;
  // Set before anything else, so nested calls, and windows that own each other in a circle, come
  // to an end.
  w->destroying = true;
  if (IsTopLevel(*w)) {
    // Owned windows go first, each exactly once (destroying one may destroy others).
    for (HWND o : OwnedBy(hwnd)) DestroyWindow(o);
  }
  // Destroying the owned windows ran procedures, so the record is looked up again.
  w = Find(hwnd);
  if (!w) return TRUE;
  if (w->style & WS_VISIBLE) {
    if (IsChildStyle(w->style)) {
      // Must come before the visible bit is cleared, as Shown would then be false and the parent
      // would not be repainted.
      if (Shown(*w)) InvalidateParentArea(*w, w->rect);
    }
    w->style &= ~WS_VISIBLE;
    if (IsTopLevel(*w)) CurrentBackend().WindowChanged(hwnd);
  }
  if (S().capture && InSubtree(hwnd, S().capture)) ReleaseCapture();
  if (S().focus && InSubtree(hwnd, S().focus)) {
    HWND f = S().focus;
    // Cleared first, so the procedure handling WM_KILLFOCUS no longer finds its window focused.
    S().focus = 0;
    Call(f, WM_KILLFOCUS, 0, 0);
  }
  if (S().active == hwnd) ActivateNextAfter(hwnd);
  SendDestroy(hwnd);
  SendNcDestroyAndFree(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Find(hwnd) ? TRUE : FALSE; }

namespace {

// The window must exist, which SetLongPtr has checked. The new value goes through `ss`, so the
// procedure can alter it during WM_STYLECHANGING before it is stored.
void ChangeStyle(HWND hwnd, int index, DWORD value) {
  Window* w = Find(hwnd);
  DWORD old = index == GWL_STYLE ? w->style : w->exStyle;
  STYLESTRUCT ss{old, value};
  Call(hwnd, WM_STYLECHANGING, WPARAM(index), LPARAM(&ss));
  w = Find(hwnd);
  if (!w) return;
  if (index == GWL_STYLE) {
    // Whether a window is a child is fixed at creation.
    DWORD kind = WS_CHILD | WS_POPUP;
    // Setting WS_POPUP on a child therefore leaves it a child: both kind bits come from the old
    // style, all others from the new one.
    w->style = (ss.styleNew & ~kind) | (w->style & kind);
  } else {
    // Topmost is a z-order property, set through SetWindowPos only.
    w->exStyle = (ss.styleNew & ~WS_EX_TOPMOST) | (w->exStyle & WS_EX_TOPMOST);
    bool wasLayered = old & WS_EX_LAYERED, layered = w->exStyle & WS_EX_LAYERED;
    if (wasLayered != layered) {
      // Layering starts without content and ends with normal painting.
      if (w->layer) DeleteObject(w->layer);
      w->layer = 0;
      w->attributes = false;
      if (!layered) InvalidateWindow(*w, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      if (IsTopLevel(*w)) CurrentBackend().WindowChanged(hwnd);
    }
  }
  // Set again in case a procedure wrote to the structure.
  ss.styleOld = old;
  Call(hwnd, WM_STYLECHANGED, WPARAM(index), LPARAM(&ss));
}

}  // namespace

LONG GetWindowLong(HWND hwnd, int index) { return LONG(GetWindowLongPtr(hwnd, index)); }

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  // A style with its top bit set is negative as a LONG. Going through DWORD keeps that sign from
  // spreading into the upper half of a wider value.
  if (index == GWL_STYLE || index == GWL_EXSTYLE) return LONG(SetWindowLongPtr(hwnd, index, DWORD(value)));
  return LONG(SetWindowLongPtr(hwnd, index, value));
}

std::intptr_t GetWindowLongPtr(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_WNDPROC: return w->proc.Address();
    case GWL_HWNDPARENT: return (IsChildStyle(w->style) ? w->parent : w->owner).Id();
    case GWL_ID: return w->id;
    case GWL_STYLE: return std::intptr_t(w->style);
    case GWL_EXSTYLE: return std::intptr_t(w->exStyle);
    case GWL_USERDATA: return w->userData;
    default: return 0;
  }
}

namespace {

// `procKind`: what a GWL_WNDPROC value the window system does not know is.
std::intptr_t SetLongPtr(HWND hwnd, int index, std::intptr_t value, CallbackKind procKind) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  // Read before the change, in the same form GetWindowLongPtr reports it, because this is the
  // return value.
  std::intptr_t old = GetWindowLongPtr(hwnd, index);
  switch (index) {
    case GWL_WNDPROC:
      if (value) w->proc = Procedure::FromAddress(value, procKind);
      break;
    case GWL_HWNDPARENT:
      if (IsTopLevel(*w)) {
        // The owner is raised to its top-level window. An unknown handle, or one that leads back
        // to this window, clears the owner; for a child the value is ignored.
        Window* o = Root(Find(HWND(value)));
        w->owner = (o && o != w) ? o->handle : 0;
      }
      break;
    case GWL_ID: w->id = LONG(value); break;
    case GWL_STYLE:
    // The style messages may destroy the window, so `w` must not be used after this.
    case GWL_EXSTYLE: ChangeStyle(hwnd, index, DWORD(value)); break;
    case GWL_USERDATA: w->userData = value; break;
    default: return 0;
  }
  return old;
}

// Runs the given procedure rather than the window's own and does not look the handle up, but
// counts on the stack just as Call does.
LRESULT CallProcedure(const Procedure& proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (!proc) return 0;
  detail::ProcScope scope(hwnd, msg);
  return proc(hwnd, msg, wp, lp);
}

}  // namespace

std::intptr_t SetWindowLongPtr(HWND hwnd, int index, std::intptr_t value) {
  return SetLongPtr(hwnd, index, value, CallbackKind::WindowProc);
}

std::intptr_t detail::SetRawWindowLongPtr(HWND hwnd, int index, std::intptr_t value) {
  return SetLongPtr(hwnd, index, value, CallbackKind::RawWindowProc);
}

// `proc` may be an address from GWL_WNDPROC that stands for a C procedure.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return CallProcedure(Procedure::Of(proc), hwnd, msg, wp, lp);
}

LRESULT detail::CallRawWindowProc(RawWndProc proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return CallProcedure(Procedure::FromAddress(reinterpret_cast<std::intptr_t>(proc), CallbackKind::RawWindowProc), hwnd,
                       msg, wp, lp);
}

std::u16string GetClassName(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->className : std::u16string();
}

std::u16string GetWindowTextW(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->text : std::u16string();
}

BOOL SetWindowTextW(HWND hwnd, std::u16string_view text) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  w->text = std::u16string(text);
  if (IsTopLevel(*w)) CurrentBackend().WindowChanged(hwnd);
  return TRUE;
}

HWND GetParent(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  if (IsChildStyle(w->style)) return w->parent;
  // An owned window without WS_POPUP reports 0 here, though GWL_HWNDPARENT still gives its owner.
  return (w->style & WS_POPUP) ? w->owner : 0;
}

HWND SetParent(HWND hwnd, HWND parent) {
  Window* w = Find(hwnd);
  Window* p = parent ? Find(parent) : nullptr;
  // The subtree test includes the window itself, so no window can become its own ancestor and the
  // climbs up the parent links always end.
  if (!w || (parent && !p) || (p && InSubtree(hwnd, parent))) return 0;
  HWND old = IsChildStyle(w->style) ? w->parent : 0;
  if (old == parent && (parent != 0) == IsChildStyle(w->style)) return old;
  bool wasShown = Shown(*w);
  if (IsChildStyle(w->style)) {
    // Done while the old parent link still stands, since the area belongs to that parent.
    if (wasShown) InvalidateParentArea(*w, w->rect);
    if (Window* op = Find(w->parent)) std::erase(op->children, hwnd);
  } else {
    RemoveFromZOrder(hwnd);
    // A child has no platform window of its own. In the other direction LinkIntoParent announces a
    // new one.
    CurrentBackend().WindowDestroyed(hwnd);
    // The surface goes (the window now draws into its new top-level's); the
    // region and the pending update stay with the window.
    for (HBITMAP* b : {&w->surface, &w->layer}) {
      if (*b) DeleteObject(*b);
      *b = 0;
    }
    if (w->damage) DeleteObject(w->damage);
    w->damage = 0;
    if (S().active == hwnd) ActivateNextAfter(hwnd);
  }
  if (parent) {
    w->style = (w->style & ~WS_POPUP) | WS_CHILD;
    w->parent = parent;
    w->owner = 0;
  } else {
    w->style &= ~WS_CHILD;
    w->parent = 0;
  }
  // The style bits and parent set above decide which list the window joins, so this must follow
  // them.
  LinkIntoParent(*w);
  if (Shown(*w)) InvalidateWindow(*w, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  return old;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || !IsChildStyle(w->style)) return FALSE;
  // The search starts at the parent, so a window is not its own child, while descendants at any
  // depth count.
  return InSubtree(parent, w->parent) ? TRUE : FALSE;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (flags) {
    case GA_PARENT: return IsChildStyle(w->style) ? w->parent : 0;
    case GA_ROOT: return Root(w)->handle;
    case GA_ROOTOWNER: {
      Window* r = Root(w);
      while (r->owner && Find(r->owner)) r = Find(r->owner);
      return r->handle;
    }
    default: return 0;
  }
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  if (cmd == GW_OWNER) return IsTopLevel(*w) ? w->owner : 0;
  if (cmd == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
  // Ordered from top to bottom: with A, B, C in the list, the next after B is C, the previous is
  // A, and C has no next.
  const std::vector<HWND>& siblings = IsChildStyle(w->style) ? Find(w->parent)->children : S().topLevels;
  auto it = std::find(siblings.begin(), siblings.end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    case GW_HWNDNEXT: return (it + 1) < siblings.end() ? *(it + 1) : 0;
    case GW_HWNDPREV: return it != siblings.begin() ? *(it - 1) : 0;
    default: return 0;
  }
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  // The callback may create or destroy windows. With a copy, new ones are not visited and vanished
  // ones are skipped.
  std::vector<HWND> list = S().topLevels;
  for (HWND h : list) {
    if (IsWindow(h) && !proc(h, lParam)) return FALSE;
  }
  return TRUE;
}

namespace {
// Visits each window before its descendants. A false from the callback passes up through all
// levels and stops the whole walk, while a missing parent just counts as having nothing to visit.
bool EnumDescendants(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  Window* w = Find(parent);
  if (!w) return true;
  std::vector<HWND> list = w->children;
  for (HWND h : list) {
    if (!IsWindow(h)) continue;
    if (!proc(h, lParam)) return false;
    if (!EnumDescendants(h, proc, lParam)) return false;
  }
  return true;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  return EnumDescendants(parent, proc, lParam) ? TRUE : FALSE;
}

// A null name or caption matches anything, and the topmost match wins. Other programs' windows are
// asked for only when none of our own fits.
HWND FindWindowW(const char16_t* className, const char16_t* caption) {
  for (HWND h : S().topLevels) {
    Window* w = Find(h);
    if (!w || w->destroying) continue;
    if (className && w->className != className) continue;
    if (caption && w->text != caption) continue;
    return h;
  }
  ForeignWindows* foreign = CurrentForeignWindows();
  return foreign ? foreign->Find(className, caption) : 0;
}

}  // namespace win
