/*
 * Runs a tree of widgets for a host control: it routes mouse input down the tree, draws it into a
 * bitmap, and supplies button pictures and glowing captions by state. Each parent owns its
 * children, and mouse positions and drawing origins are translated at every level. A press builds
 * a chain of capture links down to the pressed widget, which later moves and the release follow.
 * Appearance and text effect objects pass changes upward through OnChange. The painters handed out
 * per state apply that effect's font and glow and, on bitmaps, its offset.
 */
#include "gui/widgets/GsWidget.h"

#include "gui/graphics/image.h"
#include "gui/widgets/GsButton.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>

namespace gs {

using vcl::TBitmap;
using vcl::TPersistent;

namespace {

bool IsEmptyBitmap(const TBitmap* b) { return b == nullptr || b->Width() == 0 || b->Height() == 0; }

}  // namespace

// ---- GsButtonAppearance -------------------------------------------------------

GsButtonAppearance::GsButtonAppearance(TAppearanceChangeEvent onChange) : OnChange(onChange) {
  // Each bitmap reports its own edits, so changing a picture in place reaches OnChange as well as
  // replacing it through SetBitmap.
  for (auto& b : m_bitmaps) {
    b = std::make_unique<TBitmap>();
    b->OnChange = vcl::Bind<&GsButtonAppearance::BitmapChanged>(this);
  }
}

GsButtonAppearance::~GsButtonAppearance() = default;

void GsButtonAppearance::SetBitmap(int state, TPersistent* picture) {
  // The checked access throws for a state outside the array, before any notification goes out.
  m_bitmaps.at(std::size_t(state))->Assign(picture);
  Changed(state);
}

TBitmap* GsButtonAppearance::StateBitmap(int state) {
  // The cast turns a negative state into a huge unsigned number, so one comparison rejects both
  // ends: -1 and anything from kStateCount up use slot 0.
  const unsigned s = unsigned(state) < unsigned(kStateCount) ? unsigned(state) : 0u;
  TBitmap* held = m_bitmaps[s].get();
  if (!IsEmptyBitmap(held)) return held;
  // An empty picture borrows from another state. An empty sunken slot tries hovered and, if that
  // is empty too, raised. Raised has no case of its own, so it is returned even when empty and
  // ends the recursion. A new fallback must not form a circle.
  switch (s) {
    case bsSunken:
    case bsFocused:
    case bsActive: return StateBitmap(bsHovered);
    case bsHovered:
    case bsDisabled: return StateBitmap(bsRaised);
    default: return held;
  }
}

void GsButtonAppearance::AssignTo(TPersistent* dest) {
  auto* other = dynamic_cast<GsButtonAppearance*>(dest);
  if (!other) {
    TPersistent::AssignTo(dest);
    return;
  }
  // Notification is left to the receiving bitmaps, whose OnChange handlers point at the receiving
  // object.
  for (int s = 0; s < kStateCount; ++s) other->m_bitmaps[std::size_t(s)]->Assign(m_bitmaps[std::size_t(s)].get());
}

void GsButtonAppearance::Changed(int state) {
  if (OnChange) OnChange(this, state);
}

void GsButtonAppearance::BitmapChanged(vcl::TObject* sender) {
  // The sender is matched by address to recover the state number that OnChange has to pass on.
  for (int s = 0; s < kStateCount; ++s) {
    if (m_bitmaps[std::size_t(s)].get() == sender) {
      Changed(s);
      return;
    }
  }
}

// ---- GsTextRadiationEffect ----------------------------------------------------

GsTextRadiationEffect::GsTextRadiationEffect(vcl::TNotifyEvent onChange)
    : OnChange(onChange),
      m_font(std::make_unique<vcl::TFont>()),
      m_glow(new TOuterGlowTextPainter()),
      m_effectPainter(std::make_unique<GsOuterGlowTextEffectPainter>(this)) {}

GsTextRadiationEffect::~GsTextRadiationEffect() = default;

// The glow values live in the painter itself. This and the next five setters hand Update a
// reference to the painter's field, so no second copy has to be kept in step.
void GsTextRadiationEffect::SetOpacity(win::BYTE value) { Update(m_glow->m_opacity, value); }

void GsTextRadiationEffect::SetRadius(win::UINT value) { Update(m_glow->m_radius, value); }

void GsTextRadiationEffect::SetSpread(win::BYTE value) { Update(m_glow->m_spread, value); }

void GsTextRadiationEffect::SetColor(vcl::TColor value) { Update(m_glow->m_color, value); }

void GsTextRadiationEffect::SetRadiationX(int value) { Update(m_glow->m_offset.x, value); }

void GsTextRadiationEffect::SetRadiationY(int value) { Update(m_glow->m_offset.y, value); }

void GsTextRadiationEffect::SetFont(vcl::TFont* font) {
  if (font == m_font.get()) return;
  m_font->Assign(font);
  Changed();
}

void GsTextRadiationEffect::AssignTo(TPersistent* dest) {
  auto* other = dynamic_cast<GsTextRadiationEffect*>(dest);
  if (!other) {
    TPersistent::AssignTo(dest);
    return;
  }
  CopyGlowSettings(*m_glow, *other->m_glow);
  other->m_font->Assign(m_font.get());
  // Notifies the receiver's listener only after both glow and font are in place.
  other->Changed();
}

void GsTextRadiationEffect::Changed() {
  if (OnChange) OnChange(this);
}

// ---- GsButtonOuterGlowTextEffect ----------------------------------------------

GsButtonOuterGlowTextEffect::GsButtonOuterGlowTextEffect() {
  // The raised effect exists from the start because the other states are derived from it and
  // GetPainter falls back to it without a null check.
  m_effects[bsRaised] = std::make_unique<GsTextRadiationEffect>(ForwardingHandler());
}

GsButtonOuterGlowTextEffect::~GsButtonOuterGlowTextEffect() = default;

vcl::TNotifyEvent GsButtonOuterGlowTextEffect::ForwardingHandler() {
  return vcl::Bind<&GsButtonOuterGlowTextEffect::EffectChanged>(this);
}

void GsButtonOuterGlowTextEffect::EffectChanged(vcl::TObject*) {
  if (OnChange) OnChange(this);
}

GsTextRadiationEffect* GsButtonOuterGlowTextEffect::Effect(int state) {
  auto& slot = m_effects.at(std::size_t(state));
  // Other states are created on first request and then kept, so later changes to the raised effect
  // do not reach an effect that already exists.
  if (slot) return slot.get();
  GsTextRadiationEffect* raised = m_effects[bsRaised].get();
  auto effect = std::make_unique<GsTextRadiationEffect>(ForwardingHandler());
  // Sunken takes only the raised font, keeps a fresh painter's glow and shifts the caption by 2 to
  // the right and down. The remaining states copy the raised font and glow, and disabled then
  // turns its font grey.
  if (state == bsSunken) {
    effect->Font()->Assign(raised->Font());
    effect->SetOffsetX(2);
    effect->SetOffsetY(2);
  } else {
    effect->Assign(raised);
    if (state == bsDisabled) effect->Font()->SetColor(vcl::clGrayText);
  }
  slot = std::move(effect);
  return slot.get();
}

void GsButtonOuterGlowTextEffect::SetEffect(int state, GsTextRadiationEffect* effect) {
  // Fetching first creates the effect if needed, so even a null argument leaves the state with
  // one.
  GsTextRadiationEffect* held = Effect(state);
  if (effect == nullptr || effect == held) return;
  held->Assign(effect);
}

TTextPainter* GsButtonOuterGlowTextEffect::GetPainter(int state) {
  // A state outside this range gets the raised painter, where Effect would throw for an index
  // beyond the array.
  if (state >= bsSunken && state <= bsActive) return Effect(state)->EffectPainter();
  return m_effects[bsRaised]->EffectPainter();
}

void GsButtonOuterGlowTextEffect::AssignTo(TPersistent* dest) {
  auto* other = dynamic_cast<GsButtonOuterGlowTextEffect*>(dest);
  if (!other) {
    TPersistent::AssignTo(dest);
    return;
  }
  // Effect fills missing entries on both sides, so afterwards each object has its own effect for
  // every state.
  for (int s = 0; s < kStateCount; ++s) other->Effect(s)->Assign(Effect(s));
}

// ---- GsTextMargins --------------------------------------------------------------

void GsTextMargins::SetLeft(int value) {
  // The four margin setters notify on each call, equal values included.
  m_left = value;
  Changed();
}

void GsTextMargins::SetRight(int value) {
  m_right = value;
  Changed();
}

void GsTextMargins::SetTop(int value) {
  m_top = value;
  Changed();
}

void GsTextMargins::SetBottom(int value) {
  m_bottom = value;
  Changed();
}

void GsTextMargins::AssignTo(TPersistent* dest) {
  auto* other = dynamic_cast<GsTextMargins*>(dest);
  if (!other) {
    TPersistent::AssignTo(dest);
    return;
  }
  // Writing the fields directly gives the receiver one notification instead of the four its
  // setters would raise.
  other->m_left = m_left;
  other->m_top = m_top;
  other->m_right = m_right;
  other->m_bottom = m_bottom;
  other->Changed();
}

void GsTextMargins::Changed() {
  if (OnChange) OnChange(this);
}

// ---- GsOuterGlowTextEffectPainter -------------------------------------------------

void GsOuterGlowTextEffectPainter::PaintText(vcl::TCanvas* canvas, const char* text, const vcl::TRect& rect,
                                             win::UINT format, bool layer, bool alpha) {
  // The glow painter is handed only the canvas, not the effect, so the effect's font has to be
  // selected there first. The measuring overloads do the same, which keeps measured and drawn text
  // in the same font.
  canvas->Font()->Assign(m_effect->Font());
  m_effect->GlowPainter()->PaintText(canvas, text, rect, format, layer, alpha);
}

void GsOuterGlowTextEffectPainter::PaintText(vcl::TCanvas* canvas, const char16_t* text, const vcl::TRect& rect,
                                             win::UINT format, bool layer, bool alpha) {
  canvas->Font()->Assign(m_effect->Font());
  m_effect->GlowPainter()->PaintText(canvas, text, rect, format, layer, alpha);
}

void GsOuterGlowTextEffectPainter::PaintText(TBitmap* bitmap, const char* text, const vcl::TRect& rect,
                                             win::UINT format, bool layer, bool alpha) {
  PaintOnBitmap(bitmap, text, rect, format, layer, alpha);
}

void GsOuterGlowTextEffectPainter::PaintText(TBitmap* bitmap, const char16_t* text, const vcl::TRect& rect,
                                             win::UINT format, bool layer, bool alpha) {
  PaintOnBitmap(bitmap, text, rect, format, layer, alpha);
}

template <class Char>
void GsOuterGlowTextEffectPainter::PaintOnBitmap(TBitmap* bitmap, const Char* text, const vcl::TRect& rect,
                                                 win::UINT format, bool layer, bool alpha) {
  // Only painting on a bitmap honours the offset; the canvas overloads draw at the rectangle they
  // are given.
  const int dx = m_effect->OffsetX();
  const int dy = m_effect->OffsetY();
  if (dx == 0 && dy == 0) {
    bitmap->Canvas()->Font()->Assign(m_effect->Font());
    m_effect->GlowPainter()->PaintText(bitmap, text, rect, format, layer, alpha);
    return;
  }
  // The whole drawing moves by the offset but may not leave the rectangle: it
  // is drawn into a copy of the target and only the rectangle is copied back.
  const vcl::TRect shifted(rect.Left + dx, rect.Top + dy, rect.Right + dx, rect.Bottom + dy);
  TBitmap copy;
  copy.Assign(bitmap);
  copy.Canvas()->Font()->Assign(m_effect->Font());
  m_effect->GlowPainter()->PaintText(&copy, text, shifted, format, layer, alpha);
  // With an offset of 2, 2 a rectangle (0, 0, 80, 20) is drawn at (2, 2, 82, 22), but only (0, 0,
  // 80, 20) comes back, so anything past the right and bottom edges is cut off. The copy began
  // with the target's pixels, so the strip the shift uncovers keeps its background.
  CopyBitmapToCanvas(bitmap->Canvas(), rect, &copy, vcl::TPoint(rect.Left, rect.Top));
}

int GsOuterGlowTextEffectPainter::MeasureText(vcl::TCanvas* canvas, const char* text, vcl::TRect& rect,
                                              win::UINT format) {
  canvas->Font()->Assign(m_effect->Font());
  return m_effect->GlowPainter()->MeasureText(canvas, text, rect, format);
}

int GsOuterGlowTextEffectPainter::MeasureText(vcl::TCanvas* canvas, const char16_t* text, vcl::TRect& rect,
                                              win::UINT format) {
  canvas->Font()->Assign(m_effect->Font());
  return m_effect->GlowPainter()->MeasureText(canvas, text, rect, format);
}

// ---- GsWidget: tree ---------------------------------------------------------------

GsWidget::~GsWidget() {
  // A widget deleted while still in a tree leaves it first, so that its parent
  // never holds a dangling child or capture.
  if (m_parent) m_parent->RemoveChild(this);
  if (m_children) {
    // Children are taken out of the list before they go, so that a child's
    // destructor never walks a list that still names it.
    auto children = std::move(*m_children);
    m_children.reset();
    for (auto& c : children) {
      // Clearing the link first stops the child's destructor from calling RemoveChild on a parent
      // that is going away.
      c->m_parent = nullptr;
      c.reset();
    }
  }
}

void GsWidget::SetParent(GsWidget* parent) {
  // The new parent takes ownership, so the widget must be allocated with new and not be owned
  // elsewhere. The old parent lets go before the new one takes hold, since two owners would delete
  // it twice. After a call with null the widget belongs to the caller.
  if (parent == m_parent) return;
  if (m_parent) m_parent->RemoveChild(this);
  m_parent = parent;
  if (parent) parent->AddChild(this);
}

void GsWidget::AddChild(GsWidget* child) {
  if (!m_children) m_children = std::make_unique<std::vector<std::unique_ptr<GsWidget>>>();
  m_children->emplace_back(child);
}

void GsWidget::RemoveChild(GsWidget* child) {
  if (!m_children) return;
  // The child leaves the list but is not destroyed: it belongs to whoever
  // took it out (or is already being destroyed).
  for (auto& c : *m_children)
    if (c.get() == child) (void)c.release();
  // Released entries are null by now; erasing them in a second step keeps the loop from altering
  // the vector it walks.
  std::erase(*m_children, nullptr);
  // A capture chain that runs through a removed child would dangle.
  if (m_capture == child) m_capture = nullptr;
}

// Returns a snapshot in list order. It stays valid to walk when a handler adds or removes
// children, but it owns nothing and does not keep a widget alive.
std::vector<GsWidget*> GsWidget::ChildrenNow() const {
  std::vector<GsWidget*> children;
  if (!m_children) return children;
  children.reserve(m_children->size());
  for (const auto& c : *m_children) children.push_back(c.get());
  return children;
}

void GsWidget::Invalidate() {
  // Repaint requests climb to the root, because only the root's host is asked; a tree without a
  // host ignores them.
  GsWidget* root = this;
  while (root->m_parent) root = root->m_parent;
  if (root->m_host) root->m_host->Invalidate();
}

// ---- GsWidget: geometry -------------------------------------------------------------

bool GsWidget::HitTest(int x, int y) {
  // The point is in the parent's coordinates and the far edges are excluded: left 10 with width 20
  // accepts x from 10 to 29, so two adjoining widgets never both claim a point.
  return m_left <= x && x < m_left + m_width && m_top <= y && y < m_top + m_height;
}

// Moving leaves the size alone, so these two skip the size check and OnResize that SetBounds goes
// through.
void GsWidget::SetLeft(int x) { m_left = x; }
void GsWidget::SetTop(int y) { m_top = y; }
void GsWidget::SetWidth(int w) { SetBounds(m_left, m_top, w, m_height); }
void GsWidget::SetHeight(int h) { SetBounds(m_left, m_top, m_width, h); }

void GsWidget::SetBounds(int left, int top, int width, int height) {
  // The check may rewrite width and height, so it has to precede the comparison with the current
  // size. A refusal leaves the position unchanged too.
  if (!CheckNewSize(width, height)) return;
  const bool sizeChanged = width != m_width || height != m_height;
  m_left = left;
  m_top = top;
  m_width = width;
  m_height = height;
  // The content area grows with the widget but does not shrink with it: going from 100 to 60 wide
  // leaves a content width of 100.
  m_contentWidth = std::max(m_contentWidth, m_width);
  m_contentHeight = std::max(m_contentHeight, m_height);
  if (sizeChanged && OnResize) OnResize(this);
}

bool GsWidget::CheckNewSize(int& width, int& height) {
  int w1 = width, h1 = height;
  if (!CanResize(w1, h1)) return false;
  int w2 = w1, h2 = h1;
  // Without automatic sizing, the size that CanResize accepted stands. With it, an automatic size
  // equal to that one passes at once, while a different one goes to CanResize again: if 100 was
  // accepted and CanAutoSize turns it into 80, then 80 must be accepted as well. The caller's
  // values change only on success.
  const bool ok = !m_autoSize || (CanAutoSize(w2, h2) && w2 == w1 && h2 == h1) || CanResize(w2, h2);
  if (ok) {
    width = w2;
    height = h2;
  }
  return ok;
}

bool GsWidget::CanAutoSize(int&, int&) { return true; }
bool GsWidget::CanResize(int&, int&) { return true; }

// ---- GsWidget: state ------------------------------------------------------------------

void GsWidget::SetEnabled(bool value) {
  if (value == m_enabled) return;
  m_enabled = value;
  // A compound widget switches its children along with itself, overwriting whatever state they had
  // individually.
  if (m_style.Contains(wsCompound) && m_children) {
    for (const auto& c : *m_children) c->SetEnabled(value);
  }
  Invalidate();
}

void GsWidget::SetVisible(bool value) {
  if (value == m_visible) return;
  m_visible = value;
  Invalidate();
}

void GsWidget::SetText(const std::u16string& text) {
  if (text == m_text) return;
  m_text = text;
  Invalidate();
}

void GsWidget::SetAutoSize(bool value) { m_autoSize = value; }

void GsWidget::SetAlphaValue(win::BYTE value) {
  m_alphaValue = value;
  Invalidate();
}

// ---- GsWidget: capture -------------------------------------------------------------------

GsWidget* GsWidget::CaptureChild() const { return m_capture == this ? nullptr : m_capture; }

// m_capture names the child that mouse input is routed to, the widget itself when it took the
// press, or null when nothing is captured.
void GsWidget::SetCapture(GsWidget* widget) {
  if (m_capture == widget) return;
  // Take A linked to B, B to C, and C to itself. Clearing A first makes B clear C, then unlinks B
  // and finally A. The tests against self-links keep the recursion from running on the same widget
  // forever.
  if (GsWidget* holder = m_capture) {
    // Releasing the holder releases the whole chain below it.
    if (holder != this && holder->m_capture && holder->m_capture != holder) holder->SetCapture(nullptr);
    holder->m_capture = nullptr;
  }
  m_capture = widget;
}

GsWidget* GsWidget::ChildAt(int x, int y) {
  if (!m_children) return nullptr;
  // Later children are drawn over earlier ones, so the search runs backwards to find the topmost
  // first.
  for (auto it = m_children->rbegin(); it != m_children->rend(); ++it) {
    GsWidget* c = it->get();
    if (c->m_visible && c->m_enabled && c->HitTest(x, y)) return c;
  }
  return nullptr;
}

// ---- GsWidget: routing -------------------------------------------------------------------

void GsWidget::HandleMouseMove(vcl::TShiftState shift, int x, int y) {
  if (!m_enabled || !m_visible) return;
  // The position arrives in the parent's coordinates. For a widget at left 10, an x of 25 becomes
  // 15, which is what the children's HitTest and their own handlers expect.
  x -= m_left;
  y -= m_top;
  GsWidget* target = CaptureChild();
  // A move without the left button ends a captured drag, for instance when the release never
  // arrived, and the target is then chosen by position again.
  if (target && !shift.Contains(vcl::ssLeft)) {
    SetCapture(nullptr);
    target = nullptr;
  }
  if (m_children) {
    // A copy: a leave handler may change the tree.
    const std::vector<GsWidget*> children = ChildrenNow();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      GsWidget* c = *it;
      // With a target settled, by capture or as the topmost hit, the other children are told to
      // leave even if the point lies over them.
      if (!target && c->m_visible && c->m_enabled && c->HitTest(x, y))
        target = c;
      else if (c != target)
        c->HandleMouseLeave();
    }
  }
  // The other children have left by now, and the target enters in its own handler, so crossing
  // from one child to another gives the leave before the enter.
  HandleMouseEnter();
  if (target) {
    target->HandleMouseMove(shift, x, y);
    if (m_style.Contains(wsCompound) && OnMouseMove) OnMouseMove(this, shift, x, y);
  } else {
    DoMouseMove(shift, x, y);
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
  }
}

void GsWidget::HandleMouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  if (!m_enabled || !m_visible) return;
  x -= m_left;
  y -= m_top;
  GsWidget* target = CaptureChild();
  if (!target) target = ChildAt(x, y);
  if (target) {
    // The link is set before the press is passed on, so the chain above a widget is complete when
    // its handlers run.
    SetCapture(target);
    target->HandleMouseDown(button, shift, x, y);
  }
  // A compound widget handles the press in addition to its child, but captures itself only when no
  // child took it.
  if (!target || m_style.Contains(wsCompound)) {
    if (!target) SetCapture(this);
    DoMouseDown(button, shift, x, y);
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
  }
}

void GsWidget::HandleMouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  if (!m_enabled || !m_visible) return;
  x -= m_left;
  y -= m_top;
  GsWidget* target = CaptureChild();
  if (!target) target = ChildAt(x, y);
  if (target) {
    target->HandleMouseUp(button, shift, x, y);
    // The link stays while the child still holds a capture; otherwise it is dropped, and the next
    // event finds its target by position.
    if (!target->HasCapture()) SetCapture(nullptr);
    return;
  }
  // The click needs both the left button and a capture from an earlier press. It fires before the
  // capture is given up and before the mouse-up handlers run.
  if (button == vcl::mbLeft && HasCapture()) {
    if (m_style.Contains(wsClickEvents)) HandleClick();
    SetCapture(nullptr);
  }
  DoMouseUp(button, shift, x, y);
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void GsWidget::HandleMouseEnter() {
  if (m_mouseOver) return;
  m_mouseOver = true;
  DoMouseEnter();
  if (OnMouseEnter) OnMouseEnter(this);
}

void GsWidget::HandleMouseLeave() {
  if (!m_mouseOver) return;
  if (m_children) {
    const std::vector<GsWidget*> children = ChildrenNow();
    // Children leave before their parent, so notifications run from the innermost widget outwards.
    // Those the mouse was not over return at once.
    for (GsWidget* c : children) c->HandleMouseLeave();
  }
  SetCapture(nullptr);
  m_mouseOver = false;
  DoMouseLeave();
  if (OnMouseLeave) OnMouseLeave(this);
}

void GsWidget::HandleClick() {
  DoClick();
  if (OnClick) OnClick(this);
}

void GsWidget::DoMouseMove(vcl::TShiftState, int, int) {}
void GsWidget::DoMouseDown(vcl::TMouseButton, vcl::TShiftState, int, int) {}
void GsWidget::DoMouseUp(vcl::TMouseButton, vcl::TShiftState, int, int) {}
void GsWidget::DoMouseLeave() {}
void GsWidget::DoMouseEnter() {}
void GsWidget::DoClick() {}

// ---- GsWidget: painting ------------------------------------------------------------------

void GsWidget::Paint(TBitmap*, const vcl::TRect&) {}

void GsWidget::Draw(TBitmap* target) {
  if (!m_visible) return;
  if (m_style.Contains(wsBuffered))
    DrawBuffered(target);
  else
    DrawDirect(target);
  // By now the guard inside either drawing method has restored the device context, so OnPaint runs
  // with the parent's origin and clip.
  if (OnPaint) OnPaint(this);
}

void GsWidget::DrawDirect(TBitmap* target) {
  const win::HDC dc = target->Canvas()->Handle();
  // The guard puts back the viewport origin and the clip region on every exit.
  win::DcStateGuard guard(dc);
  ClipToOwnRectangle(dc);
  // The origin now lies at the widget's corner, so Paint works from (0, 0) and children are placed
  // relative to it.
  Paint(target, vcl::TRect(0, 0, m_width, m_height));
  DrawChildren(target);
}

void GsWidget::DrawBuffered(TBitmap* target) {
  TBitmap layer;
  layer.SetPixelFormat(vcl::pf32bit);
  layer.Canvas()->Brush()->SetColor(vcl::clBlack);
  // The layer takes the size of the content, which can exceed the widget's, and the children draw
  // into it at their own positions.
  layer.SetSize(m_contentWidth, m_contentHeight);
  Paint(&layer, vcl::TRect(0, 0, m_contentWidth, m_contentHeight));
  DrawChildren(&layer);

  const win::HDC dc = target->Canvas()->Handle();
  win::DcStateGuard guard(dc);
  ClipToOwnRectangle(dc);
  // Only the layer's top-left part, as large as the widget, reaches the target.
  AlphaBlendBitmapClipped(target, vcl::TRect(0, 0, m_width, m_height), &layer, vcl::TPoint(0, 0), 255);
}

// Inside a clipped parent the widget stays within the parent's clip too,
// buffered or not.
void GsWidget::ClipToOwnRectangle(win::HDC dc) { win::gdi::EnterChildArea(dc, m_left, m_top, m_width, m_height); }

void GsWidget::DrawChildren(TBitmap* target) {
  if (!m_children) return;
  const std::vector<GsWidget*> children = ChildrenNow();
  for (GsWidget* c : children) c->Draw(target);
}

// ---- WdgCustomControl ------------------------------------------------------------------

WdgCustomControl::WdgCustomControl() : m_margins(std::make_unique<GsTextMargins>()) {}

WdgCustomControl::~WdgCustomControl() = default;

void WdgCustomControl::SetTextMargins(std::unique_ptr<GsTextMargins> margins) {
  // Null is ignored because TextRect uses the margins without a check.
  if (margins) m_margins = std::move(margins);
}

vcl::TRect WdgCustomControl::TextRect() const {
  // With a width of 100 and margins of 5 on the left and 10 on the right, the text runs from 5 to
  // 90.
  return vcl::TRect(m_margins->Left(), m_margins->Top(), Width() - m_margins->Right(), Height() - m_margins->Bottom());
}

win::UINT WdgCustomControl::DrawTextFlags() const {
  win::UINT flags = 0;
  switch (m_alignment) {
    case vcl::taLeftJustify: flags |= win::DT_LEFT; break;
    case vcl::taRightJustify: flags |= win::DT_RIGHT; break;
    case vcl::taCenter: flags |= win::DT_CENTER; break;
  }
  switch (m_layout) {
    case vcl::tlTop: flags |= win::DT_TOP; break;
    case vcl::tlCenter: flags |= win::DT_VCENTER; break;
    case vcl::tlBottom: flags |= win::DT_BOTTOM; break;
  }
  flags |= m_wordWrap ? win::DT_WORDBREAK : (win::DT_SINGLELINE | win::DT_VCENTER);
  return flags;
}

void WdgCustomControl::DrawCaption(TBitmap* bitmap, int state) {
  vcl::TRect r = TextRect();
  const win::UINT flags = DrawTextFlags();
  if (!Enabled()) bitmap->Canvas()->Font()->SetColor(vcl::clGrayText);
  TTextPainter* painter = GetTextPainter(state);
  if (m_wordWrap && m_layout != vcl::tlTop) {
    // The platform's vertical flags act on single lines only, so wrapped text
    // is placed by measuring it first.
    vcl::TRect c = r;
    // Measuring changes c, while r keeps the full area for the drawing below.
    painter->MeasureText(bitmap->Canvas(), Text().c_str(), c, flags);
    const int free = r.Height() - c.Height();
    // An area 60 high with text 20 high leaves 40 free: centre layout lowers the top by 20, bottom
    // layout by 40. Text that fills or exceeds the area starts at the top margin.
    if (free > 0) r.Top += m_layout == vcl::tlCenter ? free / 2 : free;
  }
  painter->PaintText(bitmap, Text().c_str(), r, flags, false, true);
}

}  // namespace gs
