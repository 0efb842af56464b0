// Writes every image the panel loads into an image folder: the skin with its
// magenta corners and title band, the close and minimize button pictures in
// their four states, the logo, the information line, the two strips laid over
// plug-in backgrounds and the mask picture. Drawn procedurally, so the
// repository holds no binary art.
//
//   vorlane-skingen IMAGE_FOLDER [APP_IMAGE_FOLDER]
//
// APP_IMAGE_FOLDER, when given, receives the push-button pictures of the demo
// application.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;  // straight alpha, 0..1
};

Rgba Mix(Rgba x, Rgba y, double t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

Rgba Hex(std::uint32_t rgb, double a = 1.0) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, a};
}

class Image {
 public:
  Image(int w, int h) : m_w(w), m_h(h), m_px(std::size_t(w) * h) {}
  int Width() const { return m_w; }
  int Height() const { return m_h; }
  Rgba& At(int x, int y) { return m_px[std::size_t(y) * m_w + x]; }

  // Source-over in straight alpha, with a coverage factor for anti-aliasing.
  void Blend(int x, int y, Rgba c, double coverage = 1.0) {
    if (x < 0 || y < 0 || x >= m_w || y >= m_h || coverage <= 0) return;
    Rgba& d = At(x, y);
    double sa = std::clamp(c.a * coverage, 0.0, 1.0);
    double oa = sa + d.a * (1 - sa);
    if (oa <= 0) {
      d = {};
      return;
    }
    d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
    d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
    d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
    d.a = oa;
  }

  bool Save(const std::filesystem::path& path) const {
    std::vector<std::uint8_t> bytes(std::size_t(m_w) * m_h * 4);
    for (std::size_t i = 0; i < m_px.size(); ++i) {
      const Rgba& p = m_px[i];
      auto q = [](double v) { return std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
      bytes[i * 4 + 0] = q(p.r);
      bytes[i * 4 + 1] = q(p.g);
      bytes[i * 4 + 2] = q(p.b);
      bytes[i * 4 + 3] = q(p.a);
    }
    std::filesystem::create_directories(path.parent_path());
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = std::uint32_t(m_w);
    img.height = std::uint32_t(m_h);
    img.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&img, path.c_str(), 0, bytes.data(), 0, nullptr)) {
      std::fprintf(stderr, "vorlane-skingen: cannot write %s: %s\n", path.c_str(), img.message);
      return false;
    }
    return true;
  }

 private:
  int m_w, m_h;
  std::vector<Rgba> m_px;
};

// Signed distance from (x, y) to a rounded rectangle; negative inside.
double RoundedRectDistance(double x, double y, double l, double t, double r, double b, double radius) {
  double cx = std::clamp(x, l + radius, r - radius);
  double cy = std::clamp(y, t + radius, b - radius);
  double dx = x - cx, dy = y - cy;
  if (x >= l + radius && x <= r - radius) return std::max(t - y, y - b);
  if (y >= t + radius && y <= b - radius) return std::max(l - x, x - r);
  return std::sqrt(dx * dx + dy * dy) - radius;
}

void FillRoundedRect(Image& img, double l, double t, double r, double b, double radius, Rgba c) {
  for (int y = int(t) - 1; y <= int(b) + 1; ++y)
    for (int x = int(l) - 1; x <= int(r) + 1; ++x) {
      double d = RoundedRectDistance(x + 0.5, y + 0.5, l, t, r, b, radius);
      img.Blend(x, y, c, std::clamp(0.5 - d, 0.0, 1.0));
    }
}

// An anti-aliased line of the given width, drawn by distance to the segment.
void Line(Image& img, double x0, double y0, double x1, double y1, double width, Rgba c) {
  int l = int(std::min(x0, x1) - width - 1), r = int(std::max(x0, x1) + width + 1);
  int t = int(std::min(y0, y1) - width - 1), b = int(std::max(y0, y1) + width + 1);
  double vx = x1 - x0, vy = y1 - y0, len2 = vx * vx + vy * vy;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) {
      double px = x + 0.5 - x0, py = y + 0.5 - y0;
      double s = len2 > 0 ? std::clamp((px * vx + py * vy) / len2, 0.0, 1.0) : 0;
      double dx = px - s * vx, dy = py - s * vy;
      img.Blend(x, y, c, std::clamp(width / 2 + 0.5 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0));
    }
}

constexpr int kPanelW = 1019, kPanelH = 559, kCorner = 14, kTitleBand = 36;

// The skin: every pixel outside the rounded outline is exactly magenta, the key
// colour of the window region, so the corners are cut out of the window.
Image Skin() {
  Image img(kPanelW, kPanelH);
  // A light title band carries the dark title and grey status lines; the body
  // below it is dark, behind the application's windows.
  const Rgba top = Hex(0x1E2A3A), bottom = Hex(0x0C121B), bandTop = Hex(0xF2F4F7), bandBottom = Hex(0xD3DAE4);
  const Rgba edge = Hex(0x3E5677);
  for (int y = 0; y < kPanelH; ++y)
    for (int x = 0; x < kPanelW; ++x) {
      double d = RoundedRectDistance(x + 0.5, y + 0.5, 0, 0, kPanelW, kPanelH, kCorner);
      if (d > -0.35) {
        img.At(x, y) = Hex(0xFF00FF);
        continue;
      }
      Rgba c = y < kTitleBand ? Mix(bandTop, bandBottom, y / double(kTitleBand))
                              : Mix(top, bottom, double(y - kTitleBand) / (kPanelH - kTitleBand));
      // A faint light from the upper left keeps the large surface from looking flat.
      double glow = std::exp(-((x - 200.0) * (x - 200.0) + (y - 60.0) * (y - 60.0)) / (2 * 260.0 * 260.0));
      if (y >= kTitleBand) c = Mix(c, Hex(0x2D4563), 0.35 * glow);
      if (d > -1.6) c = Mix(c, edge, 0.8);  // the outline
      img.At(x, y) = c;
    }
  for (int x = 0; x < kPanelW; ++x) {
    if (img.At(x, kTitleBand).r == 1.0 && img.At(x, kTitleBand).b == 1.0) continue;  // magenta stays exact
    img.Blend(x, kTitleBand, Hex(0x4F6E96, 0.9));
  }
  // The frame around the area where the application's windows sit.
  FillRoundedRect(img, 12, kTitleBand + 8, kPanelW - 12, kPanelH - 12, 8, Hex(0x000000, 0.22));
  return img;
}

enum class Look { Normal, Pressed, Hover, Disabled };

Image CaptionButton(bool close, Look look) {
  const int w = close ? 20 : 26, h = close ? 20 : 20;
  Image img(w, h);
  Rgba face = Hex(0x2F4360, 0.85), glyph = Hex(0xC9D6E8);
  if (look == Look::Hover) {
    face = close ? Hex(0xD0413B) : Hex(0x4A6C98);
    glyph = Hex(0xFFFFFF);
  } else if (look == Look::Pressed) {
    face = close ? Hex(0x8E2420) : Hex(0x2A3F5C);
    glyph = Hex(0xE6ECF5);
  } else if (look == Look::Disabled) {
    face = Hex(0x2A3140, 0.5);
    glyph = Hex(0x6B7686, 0.8);
  }
  double off = look == Look::Pressed ? 1 : 0;
  FillRoundedRect(img, 1, 1, w - 1, h - 1, close ? 9 : 5, face);
  if (close) {
    Line(img, 6.5 + off, 6.5 + off, 13.5 + off, 13.5 + off, 1.8, glyph);
    Line(img, 13.5 + off, 6.5 + off, 6.5 + off, 13.5 + off, 1.8, glyph);
  } else {
    Line(img, 8 + off, 13 + off, 18 + off, 13 + off, 2.0, glyph);
  }
  return img;
}

// The maker's mark: a faceted diamond and three bars, in the top-left corner,
// clear of the title line that starts at x = 50.
Image Logo() {
  Image img(48, 26);
  const Rgba a = Hex(0x6FB7FF), b = Hex(0x3B7BD4);
  for (int y = 0; y < 26; ++y)
    for (int x = 0; x < 30; ++x) {
      double d = std::abs(x + 0.5 - 19) + std::abs(y + 0.5 - 13) - 8;
      img.Blend(x, y, Mix(a, b, y / 26.0), std::clamp(0.5 - d, 0.0, 1.0));
    }
  Line(img, 19, 5.5, 19, 20.5, 1.0, Hex(0xFFFFFF, 0.5));
  for (int i = 0; i < 3; ++i)
    FillRoundedRect(img, 30 + i * 6, 9 + i * 2, 34 + i * 6, 17, 1.5, Hex(0x8FB6E6, 0.9 - i * 0.2));
  return img;
}

// A soft highlight behind the status text, fading out to the right.
Image InfoLine() {
  Image img(360, 18);
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 360; ++x) {
      double fade = 1.0 - x / 360.0;
      double v = std::exp(-(y - 8.5) * (y - 8.5) / 18.0);
      img.Blend(x, y, Hex(0x3F8CFF, 0.35 * fade * v));
    }
  for (int x = 0; x < 300; ++x) img.Blend(x, 16, Hex(0x7FB3FF, 0.8 * (1.0 - x / 300.0)));
  return img;
}

// The two strips laid over the top of a narrow application's background.
Image Strip(bool left) {
  Image img(400, 36);
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 400; ++x) {
      double t = left ? x / 400.0 : 1.0 - x / 400.0;
      double edge = 0.6 + 0.4 * t;
      img.Blend(x, y, Hex(0x5A8FD8, 0.22 * edge * (1.0 - y / 36.0)));
    }
  for (int x = 0; x < 400; ++x) img.Blend(x, 0, Hex(0x9CC4FF, 0.6));
  return img;
}

// A push button for the applications' own windows: a rounded pill.
Image PushButton(Look look) {
  Image img(96, 30);
  Rgba top = Hex(0x3C5A82), bottom = Hex(0x263A56), rim = Hex(0x6C93C8, 0.9);
  if (look == Look::Hover) {
    top = Hex(0x4D73A6);
    bottom = Hex(0x31507A);
    rim = Hex(0x9CC4FF);
  } else if (look == Look::Pressed) {
    top = Hex(0x1E2F47);
    bottom = Hex(0x2A4262);
  } else if (look == Look::Disabled) {
    top = Hex(0x2C3440, 0.6);
    bottom = Hex(0x232A33, 0.6);
    rim = Hex(0x49525E, 0.6);
  }
  FillRoundedRect(img, 0.5, 0.5, 95.5, 29.5, 8, rim);
  for (int y = 2; y < 28; ++y)
    for (int x = 2; x < 94; ++x) {
      double d = RoundedRectDistance(x + 0.5, y + 0.5, 1.5, 1.5, 94.5, 28.5, 7);
      img.Blend(x, y, Mix(top, bottom, (y - 2) / 26.0), std::clamp(0.5 - d, 0.0, 1.0));
    }
  return img;
}

// The mask: translucent black, a little darker towards the edges.
Image MaskPicture() {
  Image img(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      double dx = (x - 31.5) / 32, dy = (y - 31.5) / 32;
      img.At(x, y) = Hex(0x000000, 0.55 + 0.15 * std::min(1.0, dx * dx + dy * dy));
    }
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: vorlane-skingen IMAGE_FOLDER [APP_IMAGE_FOLDER]\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  bool ok = Skin().Save(dir / "Monitor/big_bg02_for_tuning.png");
  const char* suffix[] = {"n", "d", "o", "un"};
  const Look looks[] = {Look::Normal, Look::Pressed, Look::Hover, Look::Disabled};
  for (int i = 0; i < 4; ++i) {
    ok &= CaptionButton(true, looks[i]).Save(dir / ("Monitor/x/x_" + std::string(suffix[i]) + ".png"));
    ok &= CaptionButton(false, looks[i]).Save(dir / ("Monitor/x/small_" + std::string(suffix[i]) + ".png"));
  }
  ok &= Logo().Save(dir / "AppFrame/Tarvo_logo01.png");
  ok &= InfoLine().Save(dir / "AppFrame/APInfoLine.png");
  ok &= Strip(true).Save(dir / "left_bg01.png");
  ok &= Strip(false).Save(dir / "right_bg01.png");
  ok &= MaskPicture().Save(dir / "Monitor/popup_black_bg.png");
  if (argc == 3) {
    const std::filesystem::path app = argv[2];
    for (int i = 0; i < 4; ++i) ok &= PushButton(looks[i]).Save(app / ("button_" + std::string(suffix[i]) + ".png"));
  }
  return ok ? 0 : 1;
}
