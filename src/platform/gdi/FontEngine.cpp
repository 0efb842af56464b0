#include "platform/gdi/FontEngine.h"

#include <fontconfig/fontconfig.h>
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/base/Strings.h"

// gcc says AddressSanitizer by __SANITIZE_ADDRESS__, clang by __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define VORLANE_FONTCONFIG_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORLANE_FONTCONFIG_LSAN 1
#endif
#endif
#if defined(VORLANE_FONTCONFIG_LSAN)
#include <sanitizer/lsan_interface.h>
#endif

namespace win::text {

namespace {

// Unsized design metrics of a face, in font units.
struct DesignMetrics {
  int unitsPerEm = 2048;
  int ascent = 0;   // Windows ascent when the face has one, else the typographic one
  int descent = 0;  // positive
  int lineGap = 0;  // hhea line gap minus what the Windows metrics already include
  int avgCharWidth = 0;
  int maxAdvance = 0;
  int underlinePosition = 0;  // negative: below the baseline
  int underlineThickness = 0;
  int strikeoutPosition = 0;
  int strikeoutThickness = 0;
};

DesignMetrics ReadDesignMetrics(FT_Face face) {
  DesignMetrics m;
  m.unitsPerEm = face->units_per_EM ? face->units_per_EM : 2048;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  const int hheaAscent = hhea ? hhea->Ascender : face->ascender;
  const int hheaDescent = hhea ? -hhea->Descender : -face->descender;
  const int hheaGap = hhea ? hhea->Line_Gap : 0;
  if (os2 && os2->version != 0xFFFF && (os2->usWinAscent + os2->usWinDescent) > 0) {
    m.ascent = os2->usWinAscent;
    m.descent = os2->usWinDescent;
  } else {
    m.ascent = hheaAscent;
    m.descent = hheaDescent;
  }
  if (m.ascent + m.descent <= 0) {
    m.ascent = m.unitsPerEm * 4 / 5;
    m.descent = m.unitsPerEm / 5;
  }
  m.lineGap = std::max(0, hheaGap - ((m.ascent + m.descent) - (hheaAscent + hheaDescent)));
  m.avgCharWidth = (os2 && os2->version != 0xFFFF) ? os2->xAvgCharWidth : 0;
  m.maxAdvance = face->max_advance_width;
  m.underlinePosition = face->underline_position;
  m.underlineThickness = face->underline_thickness;
  if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
    m.strikeoutPosition = os2->yStrikeoutPosition;
    m.strikeoutThickness = os2->yStrikeoutSize;
  } else {
    m.strikeoutPosition = m.ascent / 3;
    m.strikeoutThickness = m.underlineThickness;
  }
  return m;
}

}  // namespace

// A font file mapped into memory once for every face and size opened from it
// (FreeType would map the file again for each sized face), for as long as one
// of them lives.
class FontFile {
 public:
  // Null when the path is not a readable, non-empty regular file.
  static std::shared_ptr<const FontFile> Map(const std::string& path) {
    static std::mutex lock;
    static auto* mapped = new std::map<std::string, std::weak_ptr<const FontFile>>;  // lives as long as the process
    std::lock_guard guard(lock);
    if (auto known = (*mapped)[path].lock()) return known;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* data = MAP_FAILED;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= LONG_MAX)
      data = mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (data == MAP_FAILED) return nullptr;
    std::shared_ptr<const FontFile> file(new FontFile(static_cast<const FT_Byte*>(data), FT_Long(st.st_size)));
    (*mapped)[path] = file;
    return file;
  }
  ~FontFile() { munmap(const_cast<FT_Byte*>(m_data), std::size_t(m_size)); }
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;

  FT_Error OpenFace(FT_Library library, int index, FT_Face* face) const {
    return FT_New_Memory_Face(library, m_data, m_size, index, face);
  }

 private:
  FontFile(const FT_Byte* data, FT_Long size) : m_data(data), m_size(size) {}
  const FT_Byte* m_data;
  FT_Long m_size;
};

// A font file as fontconfig matched it for a family, weight and slant, with
// the styles the file lacks and that are therefore drawn synthetically.
class FontFace {
 public:
  std::string file;
  std::shared_ptr<const FontFile> mapped;  // outlives every FT_Face opened from it
  int index = 0;
  std::string family;
  bool synthBold = false;
  bool synthItalic = false;
  DesignMetrics design;
};

namespace {

std::size_t g_rasterCount = 0;

// The glyph cache of all sized faces, most recently used first, and the bytes
// it holds. Each entry counts its coverage and a fixed share for the list
// node, the map entry and the image record.
std::list<CachedGlyph>& GlyphLru() {
  static auto* lru = new std::list<CachedGlyph>;
  return *lru;
}
std::size_t g_cacheBytes = 0;
constexpr std::size_t kGlyphOverhead = 128;

std::size_t CostOf(const CachedGlyph& g) { return g.image.coverage.capacity() + kGlyphOverhead; }

// Smallest and largest em sizes in pixels the engine opens; outside them a
// request is clamped, so a hostile height cannot exhaust memory.
constexpr int kMinEm = 1;
constexpr int kMaxEm = 2048;
// The em size of logical fonts with height 0.
constexpr int kDefaultEm = 12;
// Sized instances kept for reuse beyond those fonts hold on to.
constexpr std::size_t kInstanceCacheSize = 64;

struct FaceKey {
  std::string family;
  int weight;
  bool italic;
  friend bool operator<(const FaceKey& a, const FaceKey& b) {
    return std::tie(a.family, a.weight, a.italic) < std::tie(b.family, b.weight, b.italic);
  }
};

struct InstanceKey {
  const FontFace* face;
  long em64;
  LONG cellHeight;  // the requested cell height, 0 for em-sized requests
  friend bool operator<(const InstanceKey& a, const InstanceKey& b) {
    return std::tie(a.face, a.em64, a.cellHeight) < std::tie(b.face, b.em64, b.cellHeight);
  }
};

int RoundToInt(double v) { return int(std::lround(v)); }

struct FcPatternRelease {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using FcPatternPtr = std::unique_ptr<FcPattern, FcPatternRelease>;
struct FcConfigRelease {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct FtLibraryRelease {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};

}  // namespace

class FontLibrary {
 public:
  static FontLibrary& Instance() {
    // Never destroyed: fonts handed out stay valid until the process ends.
    static FontLibrary* library = new FontLibrary();
    return *library;
  }

  bool Usable(std::string* error) const {
    if (!m_error.empty()) {
      if (error) *error = m_error;
      return false;
    }
    return true;
  }

  std::shared_ptr<FontInstance> Open(const FontRequest& request);

 private:
  FontLibrary();
  std::shared_ptr<FontFace> Match(const FaceKey& key);
  std::shared_ptr<FontInstance> Create(const std::shared_ptr<FontFace>& face, const FontRequest& request);

  // The library lives as long as the process; its owners are there for the
  // record.
  std::unique_ptr<FT_LibraryRec_, FtLibraryRelease> m_ft;
  std::unique_ptr<FcConfig, FcConfigRelease> m_config;
  std::string m_error;
  std::map<FaceKey, std::shared_ptr<FontFace>> m_faces;
  // Most recently used first.
  std::list<std::pair<InstanceKey, std::shared_ptr<FontInstance>>> m_instances;
};

FontLibrary::FontLibrary() {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    m_error = "text: FreeType could not be initialised";
    return;
  }
  m_ft.reset(library);
  {
#if defined(VORLANE_FONTCONFIG_LSAN)
    // fontconfig's configuration parser loses a few hundred bytes once per
    // process; that is not ours to report.
    __lsan::ScopedDisabler ignoreFontconfigParser;
#endif
    m_config.reset(FcInitLoadConfigAndFonts());
  }
  if (!m_config) {
    m_error = "text: fontconfig has no configuration (is the fontconfig package installed?)";
    return;
  }
  FcPatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")));
  FcConfigSubstitute(m_config.get(), pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  const FcPatternPtr match(FcFontMatch(m_config.get(), pattern.get(), &result));
  FcChar8* file = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
    m_error = "text: fontconfig finds no font (install fonts-liberation2 or fonts-dejavu-core)";
  }
  // Fonts are first needed while the program starts, so this is where a
  // broken set-up shows; without it every caption would silently be blank.
  if (!m_error.empty()) std::fprintf(stderr, "%s\n", m_error.c_str());
}

std::shared_ptr<FontFace> FontLibrary::Match(const FaceKey& key) {
  auto found = m_faces.find(key);
  if (found != m_faces.end()) return found->second;

  const FcPatternPtr pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY,
                     reinterpret_cast<const FcChar8*>(key.family.empty() ? "sans-serif" : key.family.c_str()));
  const int fcWeight = FcWeightFromOpenType(std::clamp(key.weight, 1, 1000));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, fcWeight);
  FcPatternAddInteger(pattern.get(), FC_SLANT, key.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  FcConfigSubstitute(m_config.get(), pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  const FcPatternPtr match(FcFontMatch(m_config.get(), pattern.get(), &result));

  std::shared_ptr<FontFace> face;
  FcChar8* file = nullptr;
  if (match && FcPatternGetString(match.get(), FC_FILE, 0, &file) == FcResultMatch) {
    face = std::make_shared<FontFace>();
    face->file = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch) face->index = index;
    FcChar8* family = nullptr;
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &family) == FcResultMatch) {
      face->family = reinterpret_cast<const char*>(family);
    }
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &weight);
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match.get(), FC_SLANT, 0, &slant);
    face->synthBold = fcWeight >= FC_WEIGHT_BOLD && weight < FC_WEIGHT_DEMIBOLD;
    face->synthItalic = key.italic && slant == FC_SLANT_ROMAN;
    FT_Face probe = nullptr;
    face->mapped = FontFile::Map(face->file);
    if (face->mapped && face->mapped->OpenFace(m_ft.get(), face->index, &probe) == 0) {
      face->design = ReadDesignMetrics(FtFacePtr(probe).get());
    } else {
      face.reset();
    }
  }
  m_faces.emplace(key, face);
  return face;
}

std::shared_ptr<FontInstance> FontLibrary::Open(const FontRequest& request) {
  if (!m_error.empty()) return nullptr;
  std::shared_ptr<FontFace> face = Match(FaceKey{ToUtf8(request.family), request.weight, request.italic});
  if (!face && !request.family.empty()) face = Match(FaceKey{std::string(), request.weight, request.italic});
  if (!face) return nullptr;
  return Create(face, request);
}

std::shared_ptr<FontInstance> FontLibrary::Create(const std::shared_ptr<FontFace>& face, const FontRequest& request) {
  const DesignMetrics& design = face->design;
  const double cellUnits = double(design.ascent + design.descent);

  // The em size in pixels, and for cell-sized requests the exact cell.
  double em = kDefaultEm;
  LONG cell = 0;
  if (request.height > 0) {
    cell = std::min<LONG>(request.height, LONG(kMaxEm * 4));
    em = double(cell) * design.unitsPerEm / cellUnits;
  } else if (request.height < 0) {
    em = -double(std::max<LONG>(request.height, -LONG(kMaxEm)));
  }
  em = std::clamp(em, double(kMinEm), double(kMaxEm));
  const long em64 = std::lround(em * 64.0);

  const InstanceKey key{face.get(), em64, cell};
  for (auto it = m_instances.begin(); it != m_instances.end(); ++it) {
    if (!(it->first < key) && !(key < it->first)) {
      m_instances.splice(m_instances.begin(), m_instances, it);
      return it->second;
    }
  }

  FT_Face ft = nullptr;
  if (face->mapped->OpenFace(m_ft.get(), face->index, &ft) != 0) return nullptr;
  FtFacePtr owned(ft);
  if (FT_Set_Char_Size(ft, 0, em64, 72, 72) != 0) return nullptr;
  auto font = std::shared_ptr<FontInstance>(new FontInstance());
  font->m_face = face;
  // From here the HarfBuzz font owns the face.
  font->m_hbFont.reset(hb_ft_font_create_referenced(owned.release()));
  font->m_ftFace = ft;
  font->m_hbBuffer.reset(hb_buffer_create());
  font->m_synthBold = face->synthBold;
  font->m_synthItalic = face->synthItalic;
  font->m_boldAdvance = face->synthBold ? std::max(1, RoundToInt(em / 24.0)) : 0;
  font->m_family = face->family;
  if (FT_IS_SCALABLE(ft) && ft->units_per_EM > 0 && ft->bbox.xMax > ft->bbox.xMin && ft->bbox.yMax > ft->bbox.yMin) {
    // The face's box over all its glyphs, at this size, widened by the
    // synthetic slant and emboldening and by a whole em for hinting and for
    // faces whose box is not quite true.
    const double unit = em64 / 64.0 / ft->units_per_EM;
    const double shear = face->synthItalic ? 0x0366A / 65536.0 : 0.0;
    const double yMax = ft->bbox.yMax * unit, yMin = ft->bbox.yMin * unit;
    const double xMin = ft->bbox.xMin * unit + std::min(0.0, shear * yMin);
    const double xMax = ft->bbox.xMax * unit + std::max(0.0, shear * yMax);
    const double margin = std::ceil(em) + 2 + font->m_boldAdvance;
    font->m_inkBox = RECT{LONG(std::floor(xMin - margin)), LONG(std::floor(-yMax - margin)),
                          LONG(std::ceil(xMax + margin)), LONG(std::ceil(-yMin + margin))};
    font->m_inkKnown = true;
  }

  const double scale = em64 / 64.0 / design.unitsPerEm;
  FontMetrics& m = font->m_metrics;
  if (cell > 0) {
    m.tm.tmAscent = RoundToInt(design.ascent * double(cell) / cellUnits);
    m.tm.tmDescent = cell - m.tm.tmAscent;
  } else {
    m.tm.tmAscent = RoundToInt(design.ascent * scale);
    m.tm.tmDescent = RoundToInt(design.descent * scale);
  }
  m.tm.tmHeight = m.tm.tmAscent + m.tm.tmDescent;
  m.tm.tmInternalLeading = std::max(0, m.tm.tmHeight - RoundToInt(em64 / 64.0));
  m.tm.tmExternalLeading = RoundToInt(design.lineGap * scale);
  m.tm.tmMaxCharWidth = std::max(1, RoundToInt(design.maxAdvance * scale)) + font->m_boldAdvance;
  if (design.avgCharWidth > 0) {
    m.tm.tmAveCharWidth = std::max(1, RoundToInt(design.avgCharWidth * scale)) + font->m_boldAdvance;
  } else {
    std::vector<ShapedGlyph> glyphs;
    m.tm.tmAveCharWidth = std::max(1, font->Shape(u"x", &glyphs));
  }
  m.underlineThickness = std::max(1, RoundToInt(design.underlineThickness * scale));
  m.underlinePosition = std::max(1, RoundToInt(-design.underlinePosition * scale) - m.underlineThickness / 2);
  m.strikeoutThickness = std::max(1, RoundToInt(design.strikeoutThickness * scale));
  m.strikeoutPosition = RoundToInt(design.strikeoutPosition * scale);

  m_instances.emplace_front(key, font);
  if (m_instances.size() > kInstanceCacheSize) m_instances.pop_back();
  return font;
}

FontInstance::~FontInstance() {
  for (auto& [glyph, entry] : m_glyphs) {
    g_cacheBytes -= CostOf(*entry);
    GlyphLru().erase(entry);
  }
}

std::uint32_t FontInstance::LoadFlags() const {
  // Light hinting keeps glyph shapes and widths true to the design while
  // snapping them to the pixel grid vertically. Styles drawn synthetically
  // need the outline.
  std::uint32_t flags = FT_LOAD_TARGET_LIGHT;
  if (m_synthBold || m_synthItalic) flags |= FT_LOAD_NO_BITMAP;
  return flags;
}

namespace {
bool g_shapeCache = true;
}  // namespace

void SetShapeCacheEnabled(bool enabled) { g_shapeCache = enabled; }

int FontInstance::Shape(std::u16string_view text, std::vector<ShapedGlyph>* glyphs) {
  if (!g_shapeCache || text.empty() || text.size() > kShapeCacheTextLimit) return ShapeUncached(text, glyphs);
  const std::size_t hash = std::hash<std::u16string_view>()(text);
  ShapedRun* oldest = nullptr;
  for (ShapedRun& run : m_runs) {
    if (run.hash == hash && run.text == text) {
      run.lastUse = ++m_useClock;
      glyphs->assign(run.glyphs.begin(), run.glyphs.end());
      return run.width;
    }
    if (!oldest || run.lastUse < oldest->lastUse) oldest = &run;
  }
  if (m_runs.size() < kShapeCacheRuns) oldest = &m_runs.emplace_back();
  oldest->hash = hash;
  oldest->text.assign(text);
  oldest->width = ShapeUncached(text, &oldest->glyphs);
  oldest->lastUse = ++m_useClock;
  glyphs->assign(oldest->glyphs.begin(), oldest->glyphs.end());
  return oldest->width;
}

int FontInstance::ShapeUncached(std::u16string_view text, std::vector<ShapedGlyph>* glyphs) {
  glyphs->clear();
  if (text.empty()) return 0;
  hb_buffer_clear_contents(m_hbBuffer.get());
  hb_buffer_add_utf16(m_hbBuffer.get(), reinterpret_cast<const std::uint16_t*>(text.data()), int(text.size()), 0,
                      int(text.size()));
  hb_buffer_guess_segment_properties(m_hbBuffer.get());
  // Text runs left to right here; right-to-left scripts keep their shaping
  // but are laid out in logical order.
  hb_buffer_set_direction(m_hbBuffer.get(), HB_DIRECTION_LTR);
  hb_shape(m_hbFont.get(), m_hbBuffer.get(), nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(m_hbBuffer.get(), &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(m_hbBuffer.get(), &count);
  glyphs->reserve(count);
  // A very long run at a large size goes past what an int holds: positions
  // are summed wide and stop at the int range.
  auto saturate = [](std::int64_t v) { return int(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); };
  std::int64_t pen = 0;
  for (unsigned i = 0; i < count; ++i) {
    ShapedGlyph g;
    g.glyph = info[i].codepoint;
    g.cluster = info[i].cluster;
    g.x = saturate(pen + ((std::int64_t(pos[i].x_offset) + 32) >> 6));
    g.y = int((pos[i].y_offset + 32) >> 6);
    const int advance = int((pos[i].x_advance + 32) >> 6);
    g.advance = advance + (advance > 0 ? m_boldAdvance : 0);
    glyphs->push_back(g);
    pen += g.advance;
  }
  return saturate(pen);
}

void FontInstance::UnitAdvances(std::u16string_view text, std::vector<int>* advances) {
  advances->assign(text.size(), 0);
  std::vector<ShapedGlyph> glyphs;
  Shape(text, &glyphs);
  for (const ShapedGlyph& g : glyphs) {
    if (g.cluster < text.size()) (*advances)[g.cluster] += g.advance;
  }
}

const GlyphImage& FontInstance::Glyph(std::uint32_t glyph) {
  std::list<CachedGlyph>& lru = GlyphLru();
  if (auto found = m_glyphs.find(glyph); found != m_glyphs.end()) {
    lru.splice(lru.begin(), lru, found->second);
    return found->second->image;
  }
  lru.push_front(CachedGlyph{this, glyph, {}});
  m_glyphs.emplace(glyph, lru.begin());
  Rasterise(glyph, lru.front().image);
  g_cacheBytes += CostOf(lru.front());
  // The oldest glyphs leave until the cache fits; the new one stays.
  while (g_cacheBytes > kGlyphCacheBudget && lru.size() > 1) {
    CachedGlyph& old = lru.back();
    g_cacheBytes -= CostOf(old);
    old.owner->m_glyphs.erase(old.glyph);
    lru.pop_back();
  }
  return lru.front().image;
}

void FontInstance::Rasterise(std::uint32_t glyph, GlyphImage& image) {
  ++g_rasterCount;
  if (FT_Load_Glyph(m_ftFace, glyph, FT_Int32(LoadFlags())) != 0) return;
  FT_GlyphSlot slot = m_ftFace->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (m_synthItalic) {
      // A slant of about 12 degrees, as oblique faces have.
      FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
      FT_Outline_Transform(&slot->outline, &shear);
    }
    if (m_synthBold) FT_Outline_EmboldenXY(&slot->outline, m_boldAdvance * 64, 0);
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0) return;
  const FT_Bitmap& bm = slot->bitmap;
  image.left = slot->bitmap_left;
  image.top = slot->bitmap_top;
  image.width = int(bm.width);
  image.height = int(bm.rows);
  image.coverage.assign(std::size_t(image.width) * std::size_t(image.height), 0);
  for (int y = 0; y < image.height; ++y) {
    const unsigned char* src = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
    std::uint8_t* dst = image.coverage.data() + std::size_t(y) * std::size_t(image.width);
    for (int x = 0; x < image.width; ++x) {
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
        dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
        const int levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
        dst[x] = std::uint8_t(levels == 255 ? src[x] : src[x] * 255 / levels);
      }
    }
  }
}

std::shared_ptr<FontInstance> OpenFont(const FontRequest& request) { return FontLibrary::Instance().Open(request); }

std::shared_ptr<FontInstance> DefaultFont() {
  static std::shared_ptr<FontInstance>* font = new std::shared_ptr<FontInstance>(OpenFont(FontRequest{}));
  return *font;
}

std::size_t GlyphRasterCount() { return g_rasterCount; }

std::size_t GlyphCacheBytes() { return g_cacheBytes; }

bool CheckFontConfiguration(std::string* error) { return FontLibrary::Instance().Usable(error); }

}  // namespace win::text
