#pragma once
// Controls: the visual components.
//
// TControl has bounds, visibility, alignment, a font, a colour, a caption and
// the mouse events. TWinControl owns a window of the window system, created on
// demand from CreateParams, and receives that window's messages through its
// replaceable WindowProc, the virtual WndProc, Dispatch and DefaultHandler.
// TGraphicControl has no window: its parent paints it (onto the parent's own
// paint DC, in z-order) and hands it the mouse. TCustomControl is a windowed
// control with a canvas and a virtual Paint.
//
// How the mouse reaches a control: the window under the pointer (or the one
// holding the capture) gets the message; before handling it, a windowed
// control passes it on to the topmost visible, enabled graphic child under the
// point, or to the graphic child that holds the mouse capture. A left press on
// a control followed by a left release inside it fires OnClick; while a button
// is held after a press on a control, that control has the capture and keeps
// getting the mouse wherever the pointer goes.
#include "platform/vcl/Component.h"
#include "platform/vcl/Events.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/Types.h"
#include "platform/winsys/User.h"

#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TWinControl;

// The window procedure of every control window.
win::LRESULT ControlWindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = EnumSet<TShiftStateFlag>;

enum TControlStyleFlag {
  csAcceptsControls,
  csCaptureMouse,
  csClickEvents,
  csSetCaption,
  csOpaque,
  csDoubleClicks,
  csFixedWidth,
  csFixedHeight,
  csNoStdEvents,
  csParentBackground,
};
using TControlStyle = EnumSet<TControlStyleFlag>;

enum TControlStateFlag { csLButtonDown, csClicked, csAlignmentNeeded, csCreating, csFocusing, csMouseInside };
using TControlState = EnumSet<TControlStateFlag>;

using TCursor = int;
enum : TCursor { crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crHandPoint = -21 };

using TMouseEvent = TEvent<TObject*, TMouseButton, TShiftState, int, int>;
using TMouseMoveEvent = TEvent<TObject*, TShiftState, int, int>;
using TKeyEvent = TEvent<TObject*, win::WORD&, TShiftState>;
using TKeyPressEvent = TEvent<TObject*, char16_t&>;

// Mouse-message wParam (MK_ flags) as a shift state.
TShiftState ShiftStateFromKeys(win::WPARAM keys);
// The shift state of the keyboard right now (Shift, Ctrl, Alt).
TShiftState KeyboardShiftState();

// ---------------------------------------------------------------------------

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;
  std::string ClassName() const override { return "TControl"; }

  // ---- geometry (in the parent's client coordinates; screen for forms)
  int Left() const { return m_left; }
  int Top() const { return m_top; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  void SetLeft(int v) { SetBounds(v, m_top, m_width, m_height); }
  void SetTop(int v) { SetBounds(m_left, v, m_width, m_height); }
  void SetWidth(int v) { SetBounds(m_left, m_top, v, m_height); }
  void SetHeight(int v) { SetBounds(m_left, m_top, m_width, v); }
  // Moves and sizes the control; with AutoSize on, CanAutoSize may amend the size.
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return TRect(m_left, m_top, m_left + m_width, m_top + m_height); }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  virtual TRect ClientRect() const { return TRect(0, 0, m_width, m_height); }
  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }
  void SetClientWidth(int v) { SetWidth(m_width - ClientWidth() + v); }
  void SetClientHeight(int v) { SetHeight(m_height - ClientHeight() + v); }
  // Screen position of the client area's top-left corner.
  virtual TPoint ClientOrigin() const;
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;

  // ---- tree and state
  TWinControl* Parent() const { return m_parent; }
  virtual void SetParent(TWinControl* parent);
  bool Visible() const { return m_visible; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return m_enabled; }
  virtual void SetEnabled(bool enabled);
  // Visible itself and all its parents up to a top-level control.
  bool Showing() const;
  virtual bool IsWindowed() const { return false; }

  TAlign Align() const { return m_align; }
  void SetAlign(TAlign align);
  bool AutoSize() const { return m_autoSize; }
  virtual void SetAutoSize(bool autoSize);
  // Makes the control take its automatic size now (when AutoSize is on).
  virtual void AdjustSize();

  TControlStyle ControlStyle() const { return m_style; }
  void SetControlStyle(TControlStyle style) { m_style = style; }
  TControlState ControlState() const { return m_controlState; }

  // ---- appearance
  TColor Color() const { return m_color; }
  void SetColor(TColor color);
  bool ParentColor() const { return m_parentColor; }
  void SetParentColor(bool v);
  TFont* Font() const { return m_font.get(); }
  void SetFont(TFont* font);
  bool ParentFont() const { return m_parentFont; }
  void SetParentFont(bool v);
  const std::u16string& Caption() const { return m_caption; }
  void SetCaption(std::u16string_view text);
  const std::u16string& Text() const { return m_caption; }
  void SetText(std::u16string_view text) { SetCaption(text); }
  const std::u16string& Hint() const { return m_hint; }
  void SetHint(std::u16string_view hint) { m_hint = std::u16string(hint); }
  // Whether the hint shows: the control's own ShowHint, or while ParentShowHint
  // is on, the parent's.
  bool ShowHint() const;
  void SetShowHint(bool v);
  bool ParentShowHint() const { return m_parentShowHint; }
  void SetParentShowHint(bool v);
  TCursor Cursor() const { return m_cursor; }
  void SetCursor(TCursor cursor) { m_cursor = cursor; }

  // ---- painting
  // Asks for a repaint of the control's area.
  virtual void Invalidate();
  // Paints pending invalid areas now.
  virtual void Update();
  // Invalidate, then Update.
  virtual void Repaint();
  void Refresh() { Repaint(); }
  // Front of the parent's z-order (last painted) or its back.
  void BringToFront();
  void SendToBack();

  // ---- messages
  // Delivers a message straight to WindowProc and returns its result.
  win::LRESULT Perform(win::UINT msg, win::WPARAM wp, win::LPARAM lp);
  // The replaceable window procedure; by default the control's WndProc.
  TWndMethod WindowProc;
  virtual void WndProc(TMessage& message);
  // Calls the handler for the message, or DefaultHandler.
  virtual void Dispatch(TMessage& message);
  virtual void DefaultHandler(TMessage& message);

  // ---- events
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnResize;

  // Fires OnClick; controls that act on a click override it.
  virtual void Click();
  virtual void DblClick();

 protected:
  friend class TWinControl;

  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseEnter();
  virtual void MouseLeave();
  // Whether the control can take its automatic size; may change the proposed size.
  virtual bool CanAutoSize(int& newWidth, int& newHeight);
  // Fires OnResize after the size changed.
  virtual void Resize();
  virtual void FontChanged();
  virtual void TextChanged();
  virtual void ColorChanged();
  virtual void EnabledChanged();
  virtual void VisibleChanged();
  // Invalidates the control's rectangle on its parent (graphic controls).
  void InvalidateControl(bool erase);
  // The parent must lay its aligned children out again.
  void RequestAlign();
  void SetControlStateFlag(TControlStateFlag flag, bool on);
  // Stores the bounds without moving anything (a window reported its new place).
  void StoreBounds(int left, int top, int width, int height);
  bool SizeAlreadyAutoSized(int width, int height);

  TControlStyle m_style;

 private:
  void HandleMouseButton(TMessage& m, TMouseButton button, bool down, bool dbl);
  void HandleMouseMove(TMessage& m);
  void OnFontChange(TObject* sender);
  void ApplyParentFont();
  void ApplyParentColor();

  TWinControl* m_parent = nullptr;
  int m_left = 0;
  int m_top = 0;
  int m_width = 0;
  int m_height = 0;
  bool m_visible = true;
  bool m_enabled = true;
  TAlign m_align = alNone;
  bool m_autoSize = false;
  bool m_autoSizing = false;
  TControlState m_controlState;
  TColor m_color = clWindow;
  bool m_parentColor = false;
  std::unique_ptr<TFont> m_font;
  bool m_parentFont = true;
  bool m_updatingFont = false;
  std::u16string m_caption;
  std::u16string m_hint;
  bool m_showHint = false;
  bool m_parentShowHint = true;
  TCursor m_cursor = crDefault;
};

// ---------------------------------------------------------------------------

// What CreateWnd hands to the window system.
struct TCreateParams {
  std::u16string Caption;
  win::DWORD Style = 0;
  win::DWORD ExStyle = 0;
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  win::HWND WndParent = 0;
  void* Param = nullptr;
  std::u16string WinClassName;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;
  std::string ClassName() const override { return "TWinControl"; }
  bool IsWindowed() const override { return true; }

  // The window, created on demand (with the parents' windows it needs).
  win::HWND Handle();
  bool HandleAllocated() const { return m_handle != 0; }
  void HandleNeeded() { Handle(); }
  // Creates or destroys the window (and those of the children).
  void CreateHandle();
  void DestroyHandle();
  // Destroys the window and makes a new one from fresh CreateParams.
  void RecreateWnd();
  // A window handle that stands in for a parent control (top-level controls placed in a foreign window).
  win::HWND ParentWindow() const { return m_parentWindow; }
  void SetParentWindow(win::HWND hwnd) { m_parentWindow = hwnd; }

  // Children in z-order, bottom first.
  int ControlCount() const { return int(m_controls.size()); }
  TControl* Controls(int index) const { return m_controls.at(std::size_t(index)); }
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  bool ContainsControl(const TControl* control) const;
  // The topmost visible graphic child under a client point (enabled ones only
  // unless allowDisabled).
  TControl* ControlAtPos(TPoint p, bool allowDisabled) const;
  // Lays the aligned children out again.
  void Realign();
  void DisableAlign() { ++m_alignLevel; }
  void EnableAlign();

  void SetBounds(int left, int top, int width, int height) override;
  TRect ClientRect() const override;
  TPoint ClientOrigin() const override;
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  void Invalidate() override;
  void Update() override;

  // ---- focus and keyboard
  void SetFocus();
  bool Focused() const;
  virtual bool CanFocus() const;
  bool TabStop() const { return m_tabStop; }
  void SetTabStop(bool v);
  // Position among the parent's windowed children that take part in tabbing.
  int TabOrder() const;
  void SetTabOrder(int order);
  // The next (or previous) control that can take the focus by tabbing inside
  // this one, after `current`; null when there is none.
  TWinControl* FindNextControl(TWinControl* current, bool forward, bool checkTabStop) const;
  void SelectNext(TWinControl* current, bool forward, bool checkTabStop);

  bool DoubleBuffered() const { return m_doubleBuffered; }
  void SetDoubleBuffered(bool v);

  // ---- events
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  void WndProc(TMessage& message) override;
  void Dispatch(TMessage& message) override;
  void DefaultHandler(TMessage& message) override;

  // Paints the graphic children onto `dc` in z-order, each with its own
  // origin and clipped to its bounds.
  void PaintControls(win::HDC dc);

 protected:
  virtual void CreateParams(TCreateParams& params);
  virtual void CreateWnd();
  virtual void DestroyWnd();
  // The window exists (CreateWnd calls it after the window system made it).
  virtual void WindowCreated() {}
  // Paints the control itself (not its graphic children) onto `dc`.
  virtual void PaintWindow(win::HDC dc);
  // Lays out the aligned children inside `rect` (client coordinates).
  virtual void AlignControls(TControl* control, TRect& rect);
  virtual void KeyDown(win::WORD& key, TShiftState shift);
  virtual void KeyUp(win::WORD& key, TShiftState shift);
  virtual void KeyPress(char16_t& key);
  // Whether this control, at the top of a parent chain, sees its controls'
  // keys before they do (a form's KeyPreview).
  virtual bool PreviewsKeys() const { return false; }
  // A key that the focused control inside this top-level control left alone:
  // Tab and Shift+Tab move the focus along the tab order; any other key goes
  // to the children as CM_DIALOGKEY until one answers it (a default button
  // takes Return, a cancel button Escape). True when the key was used.
  virtual bool DialogKey(win::WORD key, TShiftState shift);
  // Offers the key to the visible, enabled children in turn; true when one
  // answered CM_DIALOGKEY with a non-zero result.
  bool BroadcastDialogKey(win::WORD key);
  virtual void DoEnter();
  virtual void DoExit();
  // Window style flags the control's state adds to CreateParams' style.
  void ApplyShowState();
  void VisibleChanged() override;
  void EnabledChanged() override;
  void TextChanged() override;
  void ColorChanged() override;

  void WMPaint(TMessage& m);
  void WMEraseBkgnd(TMessage& m);
  void WMWindowPosChanged(TMessage& m);

 private:
  friend class TControl;
  friend win::LRESULT ControlWindowProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
  void PaintHandler(win::HDC dc);
  void PaintBuffered(win::HDC dc, const TRect& area);
  // Routes a mouse message to a graphic child; true when one took it.
  bool RouteMouseToChild(TMessage& m);
  void TrackPointerFor(TMessage& m);
  void SetMouseControl(TControl* control);
  void HandleDestroyed();
  void ReadBoundsFromWindow();
  void ForgetChild(TControl* control);
  void ShowChildWindows();
  void ApplyTabOrder(TWinControl* control, int order);

  win::HWND m_handle = 0;
  win::HWND m_parentWindow = 0;
  std::vector<TControl*> m_controls;
  std::vector<TWinControl*> m_tabList;
  TControl* m_mouseControl = nullptr;  // graphic child under the pointer
  bool m_pointerTracked = false;
  int m_alignLevel = 0;
  bool m_aligning = false;
  bool m_tabStop = false;
  bool m_doubleBuffered = false;
  bool m_settingBounds = false;
};

// ---------------------------------------------------------------------------

// A canvas that draws on a control: during painting on the paint DC it was
// given; otherwise on a DC of the control's window (for a graphic control: of
// its parent's window, moved to the control's position and clipped to it).
class TControlCanvas : public TCanvas {
 public:
  explicit TControlCanvas(TControl* control) : m_control(control) {}
  ~TControlCanvas() override;
  TControl* Control() const { return m_control; }
  // Uses `dc` (owned by the caller) until EndPaint.
  void BeginPaint(win::HDC dc);
  void EndPaint();
  // Releases a DC the canvas took for itself.
  void FreeHandle();

 protected:
  void CreateHandle() override;

 private:
  TControl* m_control;
  win::HWND m_window = 0;
  win::HDC m_ownDc = 0;
  std::vector<win::HDC> m_outer;  // DCs of the paints this one is nested in
};

// Releases the DCs control canvases took for drawing outside painting (the
// application does it when idle).
void FreeControlCanvasDCs();

class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;
  std::string ClassName() const override { return "TGraphicControl"; }
  TCanvas* Canvas() const { return m_canvas.get(); }
  void Dispatch(TMessage& message) override;

 protected:
  virtual void Paint() {}

 private:
  std::unique_ptr<TControlCanvas> m_canvas;
};

class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* owner);
  ~TCustomControl() override;
  std::string ClassName() const override { return "TCustomControl"; }
  TCanvas* Canvas() const { return m_canvas.get(); }

 protected:
  virtual void Paint() {}
  void PaintWindow(win::HDC dc) override;

 private:
  std::unique_ptr<TControlCanvas> m_canvas;
};

// The control that holds the mouse capture (set while a button is held after a
// press on it), or null.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* control);
// The control whose window is `hwnd`, or null.
TWinControl* FindControl(win::HWND hwnd);

// An operation that the object's state does not allow.
class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
  std::string ClassName() const override { return "EInvalidOperation"; }
};

namespace detail {
// True while the framework gives the capture up itself after a release.
bool ReleasingCapture();
// Forgets the capture control without touching the window system's capture.
void ForgetCaptureControl();
}  // namespace detail

}  // namespace vcl
