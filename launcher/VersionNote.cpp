// The launcher's version facts, kept in an ELF note of the program file where
// `readelf -n lunvex` shows them (owner "Lunvex", type NT_VERSION).
#include <cstdint>

namespace {

constexpr char kVersionText[] = "Lunvex 1.0.1.0 - SetConsentMode - file version 1.0.0.1, product version 1.0.0.1";

constexpr std::uint32_t Align4(std::uint32_t n) { return (n + 3) & ~3u; }

struct VersionNote {
  std::uint32_t name_size;
  std::uint32_t text_size;
  std::uint32_t type;
  char name[8];
  char text[Align4(sizeof kVersionText)];
};

constexpr VersionNote MakeNote() {
  VersionNote note{sizeof "Lunvex", sizeof kVersionText, 1, "Lunvex", {}};
  for (std::uint32_t i = 0; i < sizeof kVersionText; ++i) note.text[i] = kVersionText[i];
  return note;
}

[[gnu::used, gnu::section(".note.lunvex.version")]] alignas(4) constexpr VersionNote kVersionNote = MakeNote();

}  // namespace
