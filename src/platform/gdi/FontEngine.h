#pragma once
// Internal view of the text engine: faces found through fontconfig, opened at
// a pixel size with FreeType, shaped with HarfBuzz, and their glyph images
// cached per face, size and glyph. The glyph cache is shared by all sized
// faces and bounded in bytes: the least recently used glyphs leave first.
//
// Sizes follow the logical-font rules: a positive height is the cell height
// (ascent plus descent, from the face's Windows metrics when it has them), a
// negative height the em size in pixels. Glyphs are placed on whole pixels
// with rounded advances, so a caption measures and draws the same everywhere.
//
// Everything here runs on the GUI thread.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "platform/gdi/Text.h"

namespace win::text {

// Owners of FreeType and HarfBuzz objects.
struct FtFaceRelease {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FtFacePtr = std::unique_ptr<FT_FaceRec_, FtFaceRelease>;
struct HbFontRelease {
  void operator()(hb_font_t* font) const { hb_font_destroy(font); }
};
using HbFontPtr = std::unique_ptr<hb_font_t, HbFontRelease>;
struct HbBufferRelease {
  void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};
using HbBufferPtr = std::unique_ptr<hb_buffer_t, HbBufferRelease>;

// A glyph's anti-aliased coverage: `width` x `height` bytes, its top-left
// corner `left` pixels right of the pen and `top` pixels above the baseline.
struct GlyphImage {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> coverage;
};

// One glyph of shaped text: its pen position in pixels from the start of the
// run and the UTF-16 index of the character it belongs to.
struct ShapedGlyph {
  std::uint32_t glyph = 0;
  int x = 0;
  int y = 0;  // positive is up
  int advance = 0;
  std::uint32_t cluster = 0;
};

struct FontMetrics {
  TEXTMETRICW tm;
  int underlinePosition = 0;  // pixels below the baseline to the line's top
  int underlineThickness = 1;
  int strikeoutPosition = 0;  // pixels above the baseline to the line's top
  int strikeoutThickness = 1;
};

class FontFace;
class FontInstance;

// A cached glyph image and what it belongs to.
struct CachedGlyph {
  FontInstance* owner = nullptr;
  std::uint32_t glyph = 0;
  GlyphImage image;
};

// A face at one pixel size.
class FontInstance {
 public:
  ~FontInstance();
  FontInstance(const FontInstance&) = delete;
  FontInstance& operator=(const FontInstance&) = delete;

  const FontMetrics& Metrics() const { return m_metrics; }
  // The family fontconfig chose.
  const std::string& Family() const { return m_family; }

  // Shapes `text` left to right and returns the advance in pixels. The last
  // few short texts shaped are kept with their result: a caption drawn again
  // is not shaped again.
  int Shape(std::u16string_view text, std::vector<ShapedGlyph>* glyphs);
  // Advance of every UTF-16 unit: a cluster's advance goes to its first unit,
  // the other units of the cluster get 0.
  void UnitAdvances(std::u16string_view text, std::vector<int>* advances);
  // The cached image of a glyph, rasterised on first use. The reference
  // holds until the next call of Glyph on any font: the cache may then let
  // the image go.
  const GlyphImage& Glyph(std::uint32_t glyph);
  // Where any glyph of this face may put ink, relative to its pen on the
  // baseline (y down), with a generous margin; false when the face does not
  // say (bitmap faces). Glyphs whose box lies outside the clip are not drawn,
  // so they need not be rasterised.
  bool InkBox(RECT* box) const {
    if (box && m_inkKnown) *box = m_inkBox;
    return m_inkKnown;
  }

 private:
  friend class FontLibrary;
  FontInstance() = default;
  std::uint32_t LoadFlags() const;
  void Rasterise(std::uint32_t glyph, GlyphImage& image);
  int ShapeUncached(std::u16string_view text, std::vector<ShapedGlyph>* glyphs);

  // A text shaped before, and when it was last asked for.
  struct ShapedRun {
    std::size_t hash = 0;
    std::u16string text;
    std::vector<ShapedGlyph> glyphs;
    int width = 0;
    std::uint64_t lastUse = 0;
  };

  std::shared_ptr<FontFace> m_face;
  // Its own face object, set to this size; the HarfBuzz font owns it and
  // frees it with itself.
  FT_Face m_ftFace = nullptr;
  HbFontPtr m_hbFont;
  HbBufferPtr m_hbBuffer;  // reused by every Shape
  bool m_synthBold = false;
  bool m_synthItalic = false;
  int m_boldAdvance = 0;
  std::string m_family;
  FontMetrics m_metrics;
  bool m_inkKnown = false;
  RECT m_inkBox{};
  std::unordered_map<std::uint32_t, std::list<CachedGlyph>::iterator> m_glyphs;
  std::vector<ShapedRun> m_runs;
  std::uint64_t m_useClock = 0;
};

struct FontRequest {
  std::u16string family;  // empty: the default sans-serif face
  LONG height = 0;
  LONG weight = FW_NORMAL;
  bool italic = false;
};

// The face for a request: fontconfig's best match for the family, never null
// unless the system has no usable font at all.
std::shared_ptr<FontInstance> OpenFont(const FontRequest& request);
// The font of device contexts that have none selected.
std::shared_ptr<FontInstance> DefaultFont();

// Glyphs rasterised so far in this process; the glyph cache keeps a repeated
// caption from adding to it.
std::size_t GlyphRasterCount();
// Bytes the glyph cache holds now, and its bound. One glyph larger than the
// bound is kept alone until the next one comes.
std::size_t GlyphCacheBytes();
constexpr std::size_t kGlyphCacheBudget = std::size_t(32) << 20;

// Texts of at most this many UTF-16 units are kept once shaped, up to this
// many per sized face (least recently used replaced first).
constexpr std::size_t kShapeCacheTextLimit = 256;
constexpr std::size_t kShapeCacheRuns = 32;
// Whether Shape keeps and reuses its results (on unless a test turns it off
// to compare the two paths).
void SetShapeCacheEnabled(bool enabled);

// Checks that fontconfig has a configuration and finds a font; fills `error`
// with a message a user can act on when not.
bool CheckFontConfiguration(std::string* error);

}  // namespace win::text
