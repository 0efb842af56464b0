#include "platform/gdi/TextLayout.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>

namespace win::text {

namespace {

constexpr char16_t kEllipsis[] = u"...";

// Widths and heights are summed in 64 bits (a million lines of a large font,
// hundreds of thousands of tab stops) and stored saturated at the int range.
int Sat(std::int64_t v) { return int(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }

// Text with a flag per UTF-16 unit: underlined as a mnemonic.
struct MarkedText {
  std::u16string text;
  std::vector<bool> mnemonic;

  void Push(char16_t c, bool mark) {
    text.push_back(c);
    mnemonic.push_back(mark);
  }
  void Append(const MarkedText& other, std::size_t from, std::size_t to) {
    text.append(other.text, from, to - from);
    mnemonic.insert(mnemonic.end(), other.mnemonic.begin() + std::ptrdiff_t(from),
                    other.mnemonic.begin() + std::ptrdiff_t(to));
  }
  MarkedText Slice(std::size_t from, std::size_t to) const {
    MarkedText out;
    out.Append(*this, from, to);
    return out;
  }
};

// "&&" shows one "&"; "&x" shows x underlined; a final lone "&" shows nothing.
MarkedText TakeOutPrefixes(std::u16string_view text, bool noPrefix) {
  MarkedText out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (noPrefix || c != u'&') {
      out.Push(c, false);
    } else if (i + 1 < text.size()) {
      ++i;
      out.Push(text[i], text[i] != u'&');
    }
  }
  return out;
}

// Paragraphs between line breaks (CR LF, LF or CR). A break at the very end
// does not open another line. On a single line the breaks are dropped.
std::vector<MarkedText> SplitParagraphs(const MarkedText& text, bool singleLine) {
  std::vector<MarkedText> paragraphs;
  if (text.text.empty()) return paragraphs;
  MarkedText current;
  const std::size_t n = text.text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t c = text.text[i];
    if (c != u'\r' && c != u'\n') {
      current.Push(c, text.mnemonic[i]);
      continue;
    }
    if (singleLine) continue;
    if (c == u'\r' && i + 1 < n && text.text[i + 1] == u'\n') ++i;
    paragraphs.push_back(std::move(current));
    current = MarkedText();
  }
  if (!current.text.empty() || paragraphs.empty()) paragraphs.push_back(std::move(current));
  return paragraphs;
}

bool IsBreakSpace(char16_t c) { return c == u' ' || c == u'\t'; }

// Measures a paragraph's pieces with tab stops, from per-unit advances.
class Measurer {
 public:
  Measurer(FontInstance& font, const std::u16string& text, int tabWidth, bool expandTabs)
      : m_text(text), m_tabWidth(tabWidth), m_expandTabs(expandTabs) {
    font.UnitAdvances(text, &m_advances);
    m_prefix.resize(text.size() + 1, 0);
    for (std::size_t i = 0; i < text.size(); ++i) m_prefix[i + 1] = Step(m_prefix[i], i);
  }

  int Advance(std::size_t i) const { return m_advances[i]; }
  // Where the pen lands after unit i when it stands at x before it.
  std::int64_t Step(std::int64_t x, std::size_t i) const {
    if (m_expandTabs && m_text[i] == u'\t') return (x / m_tabWidth + 1) * m_tabWidth;
    return x + m_advances[i];
  }
  std::int64_t Width(std::size_t from, std::size_t to) const {
    if (from == 0) return m_prefix[to];
    std::int64_t x = 0;
    for (std::size_t i = from; i < to; ++i) x = Step(x, i);
    return x;
  }
  // A line may be cut before unit i: not inside a cluster.
  bool CanCut(std::size_t i) const { return i == 0 || i >= m_text.size() || m_advances[i] != 0 || m_text[i] == u'\t'; }

 private:
  const std::u16string& m_text;
  int m_tabWidth;
  bool m_expandTabs;
  std::vector<int> m_advances;
  std::vector<std::int64_t> m_prefix;  // Width(0, i)
};

struct LineRange {
  std::size_t from;
  std::size_t to;
};

// Greedy word wrap: a line takes words while they fit, spaces at a break are
// dropped, and a word wider than the whole line stands alone on its line.
std::vector<LineRange> WrapParagraph(const std::u16string& text, const Measurer& m, std::int64_t maxWidth) {
  std::vector<LineRange> lines;
  const std::size_t n = text.size();
  std::size_t start = 0;
  do {
    std::int64_t x = 0;
    std::size_t lastWordEnd = start;
    bool haveWord = false;
    std::size_t i = start;
    bool broke = false;
    while (i < n) {
      std::size_t j = i;
      std::int64_t afterWord = x;
      while (j < n && !IsBreakSpace(text[j])) afterWord = m.Step(afterWord, j++);
      if (j > i && haveWord && afterWord > maxWidth) {
        lines.push_back({start, lastWordEnd});
        start = i;
        broke = true;
        break;
      }
      if (j > i) {
        haveWord = true;
        lastWordEnd = j;
      }
      x = afterWord;
      while (j < n && IsBreakSpace(text[j])) x = m.Step(x, j++);
      i = j;
    }
    if (!broke) {
      lines.push_back({start, haveWord ? lastWordEnd : n});
      break;
    }
  } while (start < n);
  return lines;
}

MarkedText Ellipsis() {
  MarkedText e;
  for (const char16_t* p = kEllipsis; *p; ++p) e.Push(*p, false);
  return e;
}

// The longest cut [0, k) of the line, k in [0, limit], that passes `fits`.
template <class Fits>
std::size_t LongestCut(const Measurer& m, std::size_t limit, Fits fits, bool wordsOnly, const std::u16string& text) {
  for (std::size_t k = limit + 1; k-- > 0;) {
    if (!m.CanCut(k)) continue;
    if (wordsOnly && k > 0 && !(k < text.size() && IsBreakSpace(text[k]))) continue;
    if (fits(k)) return k;
  }
  return 0;
}

MarkedText EndEllipsis(const MarkedText& line, const Measurer& m, std::int64_t maxWidth, int ellipsisWidth,
                       bool words) {
  const std::size_t n = line.text.size();
  auto fits = [&](std::size_t k) { return m.Width(0, k) + ellipsisWidth <= maxWidth; };
  std::size_t k = words ? LongestCut(m, n, fits, true, line.text) : 0;
  if (words && k > 0) {
    while (k > 0 && IsBreakSpace(line.text[k - 1])) --k;
  } else {
    k = LongestCut(m, n, fits, false, line.text);
  }
  MarkedText out = line.Slice(0, k);
  const MarkedText e = Ellipsis();
  out.Append(e, 0, e.text.size());
  return out;
}

// Keeps what follows the last path separator and as much of the start as fits.
MarkedText PathEllipsis(const MarkedText& line, const Measurer& m, std::int64_t maxWidth, int ellipsisWidth) {
  const std::size_t sep = line.text.find_last_of(u"\\/");
  if (sep == std::u16string::npos) return EndEllipsis(line, m, maxWidth, ellipsisWidth, false);
  const std::int64_t tail = m.Width(sep, line.text.size());
  auto fits = [&](std::size_t k) { return m.Width(0, k) + ellipsisWidth + tail <= maxWidth; };
  const std::size_t k = LongestCut(m, sep, fits, false, line.text);
  MarkedText out = line.Slice(0, k);
  const MarkedText e = Ellipsis();
  out.Append(e, 0, e.text.size());
  out.Append(line, sep, line.text.size());
  return out;
}

// Shapes a finished line into segments between tabs and finds its mnemonics.
LaidLine ShapeLine(FontInstance& font, const MarkedText& line, int tabWidth, bool expandTabs) {
  LaidLine laid;
  laid.text = line.text;
  std::int64_t x = 0;
  std::size_t from = 0;
  const std::size_t n = line.text.size();
  while (from <= n) {
    std::size_t to = expandTabs ? line.text.find(u'\t', from) : std::u16string::npos;
    if (to == std::u16string::npos) to = n;
    LaidSegment segment;
    segment.x = Sat(x);
    const int width = font.Shape(std::u16string_view(line.text).substr(from, to - from), &segment.glyphs);
    // Each cluster's stretch, stored at its first unit: [x0, x1) of its glyphs.
    const std::size_t length = to - from;
    std::vector<Span> clusters;
    bool anyMnemonic = false;
    for (std::size_t u = from; u < to; ++u) anyMnemonic |= line.mnemonic[u];
    if (anyMnemonic) {
      clusters.assign(length, Span{0, -1});
      int pen = 0;
      for (const ShapedGlyph& g : segment.glyphs) {
        if (g.cluster < length) {
          Span& c = clusters[g.cluster];
          if (c.x1 < c.x0) c.x0 = pen;
          c.x1 = pen + g.advance;
        }
        pen += g.advance;
      }
    }
    for (std::size_t u = from; u < to && anyMnemonic; ++u) {
      if (!line.mnemonic[u]) continue;
      // The cluster holding unit u starts at the nearest unit at or before it
      // that has glyphs.
      std::size_t c = u - from;
      while (c > 0 && clusters[c].x1 < clusters[c].x0) --c;
      const Span& span = clusters[c];
      if (span.x1 > span.x0) laid.mnemonics.push_back({Sat(x + span.x0), Sat(x + span.x1)});
    }
    x += width;
    if (!segment.glyphs.empty()) laid.segments.push_back(std::move(segment));
    if (to >= n) break;
    x = (x / tabWidth + 1) * tabWidth;
    from = to + 1;
  }
  laid.width = Sat(x);
  return laid;
}

}  // namespace

TextLayout LayoutText(FontInstance& font, std::u16string_view text, const RECT& rect, UINT format) {
  const FontMetrics& metrics = font.Metrics();
  TextLayout layout;
  layout.lineHeight = metrics.tm.tmHeight;
  layout.ascent = metrics.tm.tmAscent;
  const bool singleLine = format & DT_SINGLELINE;
  const bool wrap = (format & DT_WORDBREAK) && !singleLine;
  const bool expandTabs = format & DT_EXPANDTABS;
  const bool calc = format & DT_CALCRECT;
  const int tabWidth = std::max(1, 8 * metrics.tm.tmAveCharWidth);
  const std::int64_t maxWidth = std::int64_t(rect.right) - rect.left;

  MarkedText marked = TakeOutPrefixes(text, format & DT_NOPREFIX);
  if (!expandTabs) std::replace(marked.text.begin(), marked.text.end(), u'\t', u' ');
  std::vector<MarkedText> finished;
  // Measuring reports the room the text needs, so ellipses apply only when
  // drawing.
  const UINT ellipsis = calc ? 0 : format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);
  for (const MarkedText& paragraph : SplitParagraphs(marked, singleLine)) {
    // Plain lines are shaped once, when they are laid out; only wrapping and
    // ellipses need the advances beforehand.
    std::optional<Measurer> m;
    if (wrap || ellipsis) m.emplace(font, paragraph.text, tabWidth, expandTabs);
    std::vector<LineRange> ranges;
    if (wrap)
      ranges = WrapParagraph(paragraph.text, *m, maxWidth);
    else
      ranges.push_back({0, paragraph.text.size()});
    for (const LineRange& range : ranges) {
      MarkedText line = paragraph.Slice(range.from, range.to);
      if (ellipsis && m->Width(range.from, range.to) > maxWidth) {
        const Measurer lm(font, line.text, tabWidth, expandTabs);
        std::vector<ShapedGlyph> dots;
        const int ellipsisWidth = font.Shape(kEllipsis, &dots);
        if (ellipsis & DT_PATH_ELLIPSIS)
          line = PathEllipsis(line, lm, maxWidth, ellipsisWidth);
        else if (ellipsis & DT_END_ELLIPSIS)
          line = EndEllipsis(line, lm, maxWidth, ellipsisWidth, false);
        else
          line = EndEllipsis(line, lm, maxWidth, ellipsisWidth, true);
      }
      finished.push_back(std::move(line));
    }
  }

  int widest = 0;
  for (const MarkedText& line : finished) {
    layout.lines.push_back(ShapeLine(font, line, tabWidth, expandTabs));
    widest = std::max(widest, layout.lines.back().width);
  }
  const std::size_t count = layout.lines.size();
  const std::int64_t lineHeight = layout.lineHeight;
  const std::int64_t height = std::int64_t(count) * lineHeight;
  std::int64_t top = rect.top;
  if (singleLine && !calc) {
    if (format & DT_VCENTER)
      top = rect.top + (std::int64_t(rect.bottom) - rect.top - lineHeight) / 2;
    else if (format & DT_BOTTOM)
      top = rect.bottom - lineHeight;
  }
  for (std::size_t i = 0; i < count; ++i) {
    LaidLine& line = layout.lines[i];
    line.y = Sat(top + std::int64_t(i) * lineHeight);
    if (calc)
      line.x = rect.left;
    else if (format & DT_CENTER)
      line.x = Sat(rect.left + (maxWidth - line.width) / 2);
    else if (format & DT_RIGHT)
      line.x = Sat(std::int64_t(rect.right) - line.width);
    else
      line.x = rect.left;
  }
  layout.bounds = RECT{rect.left, rect.top, Sat(std::int64_t(rect.left) + widest), Sat(rect.top + height)};
  layout.result = Sat(height);
  if (singleLine && !calc && (format & (DT_VCENTER | DT_BOTTOM)) && count > 0) {
    layout.result = Sat(top + height - rect.top);
  }
  return layout;
}

}  // namespace win::text
