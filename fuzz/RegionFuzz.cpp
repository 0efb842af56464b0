// The region of a small picture outside a key colour range: every pixel is
// in the region exactly when it is not a key pixel, and each row scan the
// build has gives the runs of the literal scan.
#include "FuzzInput.h"
#include "gui/util/RegionFromBitmap.h"
#include "platform/gdi/Gdi.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const int width = in.Take<std::uint8_t>() % 97;  // past a few vector widths
  const int height = in.Take<std::uint8_t>() % 17;
  const win::COLORREF key = in.Take<std::uint32_t>() & 0xFFFFFF;
  const win::COLORREF tolerance = in.Take<std::uint32_t>() & 0xFFFFFF;
  const win::HBITMAP bitmap = win::CreateDIBitmap32(width, height, 32);
  if (!bitmap && width > 0 && height > 0) return 0;
  // The pixels repeat the rest of the input; few distinct words make key runs likely.
  std::vector<std::uint32_t> words;
  while (in.size() >= 4) words.push_back(in.Take<std::uint32_t>());
  if (words.empty()) words.push_back(0);
  std::size_t next = 0;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(win::BitmapRow(bitmap, y));
    for (int x = 0; x < width; ++x) row[x] = words[next++ % words.size()];
  }

  const gs::KeyColorRange range(key, tolerance);
  for (const auto& kernel : gs::pixel::KeyMaskKernels().Available()) {
    win::detail::SetIsaCeiling(kernel.isa);
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(win::BitmapRow(bitmap, y));
      std::vector<win::RECT> fast, literal;
      gs::AppendRowRuns(row, width, y, range, fast);
      gs::AppendRowRunsLiteral(row, width, y, range, literal);
      FUZZ_CHECK(fast.size() == literal.size());
      for (std::size_t i = 0; i < fast.size(); ++i) FUZZ_CHECK(fast[i] == literal[i]);
    }
  }
  win::detail::SetIsaCeiling(std::nullopt);

  const win::HRGN region = gs::CreateRegionFromBitmap(bitmap, key, tolerance);
  FUZZ_CHECK((region != 0) == (width > 0 && height > 0));
  for (int y = 0; region && y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(win::BitmapRow(bitmap, y));
    for (int x = 0; x < width; ++x) FUZZ_CHECK(bool(win::PtInRegion(region, x, y)) == !range.IsKey(row[x]));
  }
  if (region) win::DeleteObject(region);
  if (bitmap) win::DeleteObject(bitmap);
  return 0;
}
