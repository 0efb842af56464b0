#pragma once
// Graphics objects of the component framework: colours, fonts, brushes,
// canvases, bitmaps and pictures, over the drawing core (platform/gdi).
//
// A TCanvas draws on a device context. A TBitmap owns a gdi bitmap (always
// present, possibly 0 x 0) and a canvas drawing into it. Changes reach the
// objects' OnChange events: a font's or brush's property, a bitmap's size,
// format, pixels assigned or drawn through its canvas.
#include "platform/gdi/Gdi.h"
#include "platform/vcl/EnumSet.h"
#include "platform/vcl/Events.h"
#include "platform/vcl/Persistent.h"
#include "platform/vcl/Types.h"

#include <memory>
#include <string>
#include <string_view>

namespace vcl {

// ---- colours ------------------------------------------------------------------

// 0x00BBGGRR, red in the low byte, like the platform's COLORREF. System colours
// are plain values: the colours of the platform's standard scheme.
using TColor = win::COLORREF;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clLtGray = clSilver;
constexpr TColor clDkGray = clGray;

constexpr TColor clBtnFace = 0xF0F0F0;
constexpr TColor clBtnText = 0x000000;
constexpr TColor clBtnShadow = 0xA0A0A0;
constexpr TColor clBtnHighlight = 0xFFFFFF;
constexpr TColor clWindow = 0xFFFFFF;
constexpr TColor clWindowText = 0x000000;
constexpr TColor clWindowFrame = 0x646464;
constexpr TColor clGrayText = 0x6D6D6D;
constexpr TColor clHighlight = 0xD77800;
constexpr TColor clHighlightText = 0xFFFFFF;
constexpr TColor clMenu = 0xF0F0F0;
constexpr TColor clMenuText = 0x000000;
constexpr TColor clInfoBk = 0xE1FFFF;
constexpr TColor clInfoText = 0x000000;
constexpr TColor clBackground = 0x000000;
constexpr TColor clActiveCaption = 0xD1B499;
constexpr TColor clInactiveCaption = 0xDBCDBF;
constexpr TColor clCaptionText = 0x000000;
constexpr TColor cl3DDkShadow = 0x696969;
constexpr TColor cl3DLight = 0xE3E3E3;
// Not colours: "no colour" and "the default colour".
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// ---- formats ----------------------------------------------------------------------

// pfDevice is the format of a new bitmap: 32 bits a pixel underneath, but not
// reported as pf32bit (callers tell "32-bit with alpha" from "the default").
enum TPixelFormat { pfDevice, pf8bit, pf24bit, pf32bit };
// What a 32-bit bitmap's alpha byte means when it is drawn.
enum TAlphaFormat { afIgnored, afDefined, afPremultiplied };
enum TTransparentMode { tmAuto, tmFixed };

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = EnumSet<TFontStyle>;
enum TBrushStyle { bsSolid, bsClear };

// Raster operations for TCanvas::CopyMode.
enum : int { cmSrcCopy = int(win::SRCCOPY), cmBlackness = int(win::BLACKNESS), cmWhiteness = int(win::WHITENESS) };

class TCanvas;

// ---- fonts and brushes ------------------------------------------------------------

class TFont : public TPersistent {
 public:
  TFont() = default;
  ~TFont() override;
  std::string ClassName() const override { return "TFont"; }
  void Assign(TPersistent* source) override;

  const std::u16string& Name() const { return m_name; }
  void SetName(std::u16string_view name);
  // Negative: character height in pixels; positive: cell height; 0: default.
  int Height() const { return m_height; }
  void SetHeight(int height);
  // Points at 96 pixels per inch: Size = -Height * 72 / 96, rounded.
  int Size() const;
  void SetSize(int points);
  TColor Color() const { return m_color; }
  void SetColor(TColor color);
  TFontStyles Style() const { return m_style; }
  void SetStyle(TFontStyles style);

  // The platform font, created on first use and re-created after a change.
  win::HFONT Handle();

  TNotifyEvent OnChange;

 private:
  void Changed();
  void ReleaseFontHandle();

  std::u16string m_name = u"Tahoma";
  int m_height = -11;
  TColor m_color = clWindowText;
  TFontStyles m_style;
  win::HFONT m_handle = 0;
};

class TBrush : public TPersistent {
 public:
  TBrush() = default;
  ~TBrush() override;
  std::string ClassName() const override { return "TBrush"; }
  void Assign(TPersistent* source) override;

  TColor Color() const { return m_color; }
  void SetColor(TColor color);
  TBrushStyle Style() const { return m_style; }
  void SetStyle(TBrushStyle style);
  // A solid brush of the colour; 0 for bsClear.
  win::HBRUSH Handle();

  TNotifyEvent OnChange;

 private:
  void Changed();

  TColor m_color = clWhite;
  TBrushStyle m_style = bsSolid;
  win::HBRUSH m_handle = 0;
};

// ---- graphics ------------------------------------------------------------------------

class TGraphic : public TPersistent {
 public:
  std::string ClassName() const override { return "TGraphic"; }
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int width) = 0;
  virtual void SetHeight(int height) = 0;
  virtual bool Empty() const = 0;
  // Draws the whole graphic into `rect` of the canvas (stretched to it).
  virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;

  TNotifyEvent OnChange;

 protected:
  virtual void Changed();
};

// ---- canvas ------------------------------------------------------------------------

class TCanvas : public TPersistent {
 public:
  TCanvas();
  ~TCanvas() override;
  std::string ClassName() const override { return "TCanvas"; }

  // The device context, created through CreateHandle when there is none. The
  // canvas's font, text colour and brush are selected into it on every call,
  // so platform calls on the handle draw with them.
  win::HDC Handle();
  void SetHandle(win::HDC dc);
  bool HandleAllocated() const { return m_dc != 0; }

  TFont* Font() const { return m_font.get(); }
  void SetFont(TFont* font) { m_font->Assign(font); }
  TBrush* Brush() const { return m_brush.get(); }
  void SetBrush(TBrush* brush) { m_brush->Assign(brush); }
  int CopyMode() const { return m_copyMode; }
  void SetCopyMode(int mode) { m_copyMode = mode; }

  // Fills with the brush; nothing for bsClear.
  void FillRect(const TRect& rect);
  // Copies (stretching when the sizes differ) with CopyMode.
  void CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect);
  void Draw(int x, int y, TGraphic* graphic);
  void StretchDraw(const TRect& rect, TGraphic* graphic);

  // Text in the canvas font and colour; the background is filled with the
  // brush colour unless the brush is bsClear.
  void TextOut(int x, int y, std::u16string_view text);
  // As TextOut at (x, y), clipped to `rect`.
  void TextRect(const TRect& rect, int x, int y, std::u16string_view text);
  TSize TextExtent(std::u16string_view text);
  int TextWidth(std::u16string_view text) { return TextExtent(text).cx; }
  int TextHeight(std::u16string_view text) { return TextExtent(text).cy; }

  // A pixel's colour; 0xFFFFFFFF outside the canvas or its clip.
  TColor Pixel(int x, int y);
  void SetPixel(int x, int y, TColor color);

  TNotifyEvent OnChange;

 protected:
  // Called when a handle is needed and none is set; subclasses call SetHandle.
  virtual void CreateHandle() {}
  void Changed();

 private:
  void SelectTools();

  win::HDC m_dc = 0;
  TColor m_selectedBkColor = clNone;
  int m_selectedBrushStyle = -1;
  std::unique_ptr<TFont> m_font;
  std::unique_ptr<TBrush> m_brush;
  int m_copyMode = cmSrcCopy;
};

// ---- bitmap --------------------------------------------------------------------------

class TBitmapCanvas;

class TBitmap : public TGraphic {
 public:
  TBitmap();
  TBitmap(int width, int height);
  ~TBitmap() override;
  std::string ClassName() const override { return "TBitmap"; }

  // A deep copy of a TBitmap (size, formats, pixels, transparency); null
  // empties this bitmap; a TPicture gives its graphic when that is a bitmap.
  void Assign(TPersistent* source) override;

  int Width() const override { return m_width; }
  int Height() const override { return m_height; }
  void SetWidth(int width) override { SetSize(width, m_height); }
  void SetHeight(int height) override { SetSize(m_width, height); }
  // The top-left part that both sizes share is kept; new pixels are zero.
  void SetSize(int width, int height);
  bool Empty() const override { return m_width <= 0 || m_height <= 0; }

  TPixelFormat PixelFormat() const { return m_format; }
  // Converts the pixels: to 24 or 8 bits alpha is dropped, from them it becomes
  // 255. Leaving 32 bits makes the alpha format afIgnored.
  void SetPixelFormat(TPixelFormat format);
  TAlphaFormat AlphaFormat() const { return m_alphaFormat; }
  // Only records the meaning of the alpha bytes; pixels are not changed.
  void SetAlphaFormat(TAlphaFormat format) { m_alphaFormat = format; }

  // Row `row` (0 at the top); EInvalidGraphicOperation outside the bitmap.
  void* ScanLine(int row);

  TCanvas* Canvas();
  win::HBITMAP Handle() const { return m_handle; }
  // Takes ownership of `bitmap`; size and format follow it (0: empty).
  void SetHandle(win::HBITMAP bitmap);
  // Gives the bitmap up to the caller, who then owns it; this object is empty.
  win::HBITMAP ReleaseHandle();

  // With tmAuto the transparent colour is that of the bottom-left pixel.
  TTransparentMode TransparentMode() const { return m_transparentMode; }
  void SetTransparentMode(TTransparentMode mode) { m_transparentMode = mode; }
  TColor TransparentColor();
  // Setting a colour switches to tmFixed.
  void SetTransparentColor(TColor color);

  void Draw(TCanvas* canvas, const TRect& rect) override;

 private:
  friend class TBitmapCanvas;
  void Replace(win::HBITMAP bitmap, int width, int height, TPixelFormat format);
  void CanvasChanged(TObject* sender);

  win::HBITMAP m_handle = 0;
  int m_width = 0;
  int m_height = 0;
  TPixelFormat m_format = pfDevice;
  TAlphaFormat m_alphaFormat = afIgnored;
  TTransparentMode m_transparentMode = tmAuto;
  TColor m_transparentColor = clDefault;
  std::unique_ptr<TBitmapCanvas> m_canvas;
};

// ---- picture --------------------------------------------------------------------------

// Holds one graphic (here always a bitmap) and reports its changes.
class TPicture : public TPersistent {
 public:
  TPicture() = default;
  ~TPicture() override;
  std::string ClassName() const override { return "TPicture"; }
  // From a TPicture (a copy of its graphic), a TGraphic (a copy) or null (empty).
  void Assign(TPersistent* source) override;

  TGraphic* Graphic() const { return m_graphic.get(); }
  // Copies `graphic` (null: no graphic).
  void SetGraphic(TGraphic* graphic);
  // The graphic as a bitmap; a new empty bitmap replaces any other graphic.
  TBitmap* Bitmap();
  void SetBitmap(TBitmap* bitmap) { SetGraphic(bitmap); }
  int Width() const { return m_graphic ? m_graphic->Width() : 0; }
  int Height() const { return m_graphic ? m_graphic->Height() : 0; }

  TNotifyEvent OnChange;

 protected:
  void AssignTo(TPersistent* dest) override;

 private:
  void Changed();
  void GraphicChanged(TObject* sender);
  void Adopt(std::unique_ptr<TGraphic> graphic);

  std::unique_ptr<TGraphic> m_graphic;
};

}  // namespace vcl
