// The launcher's version facts travel in an ELF note of the program file.
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The descriptions of every note of `owner` and `type` in the ELF file's note
// sections.
std::vector<std::string> NotesOf(const std::string& file, const std::string& owner, std::uint32_t type) {
  std::ifstream in(file, std::ios::binary);
  const std::string image{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::string> found;
  ElfW(Ehdr) header;
  // A file shorter than the ELF header, including one that could not be opened, gives an empty
  // list.
  if (image.size() < sizeof header) return found;
  std::memcpy(&header, image.data(), sizeof header);
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    ElfW(Shdr) section;
    const std::size_t at = header.e_shoff + i * sizeof section;
    // A section table that runs past the end of the file stops the scan; notes found so far are
    // kept.
    if (at + sizeof section > image.size()) return found;
    std::memcpy(&section, image.data() + at, sizeof section);
    if (section.sh_type != SHT_NOTE || section.sh_offset + section.sh_size > image.size()) continue;
    const std::string notes = image.substr(section.sh_offset, section.sh_size);
    for (std::size_t p = 0; p + sizeof(ElfW(Nhdr)) <= notes.size();) {
      ElfW(Nhdr) note;
      std::memcpy(&note, notes.data() + p, sizeof note);
      const std::size_t name_at = p + sizeof note;
      // Name and description are each padded to four bytes, but the stored sizes leave the padding
      // out. "Lunvex" with its NUL has 7 bytes and takes 8, so after the 12-byte note header its
      // description starts at p + 20.
      const std::size_t desc_at = name_at + ((note.n_namesz + 3) & ~3u);
      if (desc_at + note.n_descsz > notes.size()) break;
      const std::string name = notes.substr(name_at, note.n_namesz);
      // The stored name size counts the terminating NUL, so the owner is compared with one
      // appended.
      if (note.n_type == type && name == owner + '\0') found.push_back(notes.substr(desc_at, note.n_descsz));
      p = desc_at + ((note.n_descsz + 3) & ~3u);
    }
  }
  return found;
}

TEST(VersionNote, CarriesTheLaunchersVersionFacts) {
  const std::vector<std::string> notes = NotesOf(LUNVEX_PROGRAM, "Lunvex", NT_VERSION);
  // Exactly one match is required, so a missing or duplicated note fails before notes[0] is read.
  ASSERT_EQ(notes.size(), 1u);
  const std::string& text = notes[0];
  EXPECT_EQ(text.back(), '\0');
  for (const char* fact : {"Lunvex 1.0.1.0", "SetConsentMode", "file version 1.0.0.1", "product version 1.0.0.1"})
    EXPECT_NE(text.find(fact), std::string::npos) << fact << " in " << text;
}

}  // namespace
