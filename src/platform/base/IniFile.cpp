#include "platform/base/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/base/IntParse.h"
#include "platform/base/Strings.h"

namespace win {

namespace {

// Descriptor files are a few hundred bytes; every call reads the file anew,
// so this keeps a hostile file from costing much memory or time. What lies
// beyond it is not read.
constexpr std::size_t kMaxFileBytes = std::size_t(1) << 20;

constexpr bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::u16string_view Unquote(std::u16string_view s) {
  if (s.size() >= 2 && s.front() == s.back() && (s.front() == u'"' || s.front() == u'\'')) {
    s.remove_prefix(1);
    s.remove_suffix(1);
  }
  return s;
}

// Only regular files are read: a FIFO or a device would block or never end.
// The file is opened without waiting for a writer and checked before reading.
std::optional<std::string> ReadBytes(const char16_t* path) {
  if (!path || !*path) return std::nullopt;
  const std::string narrow = ToUtf8(path);
  const int fd = ::open(narrow.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string bytes(std::min<std::size_t>(std::size_t(std::max<off_t>(st.st_size, 0)), kMaxFileBytes), '\0');
  std::size_t have = 0;
  bool failed = false;
  // The file may grow or shrink while it is read: read until its end or the cap.
  for (;;) {
    if (have == bytes.size()) {
      if (bytes.size() >= kMaxFileBytes) break;
      bytes.resize(std::min(kMaxFileBytes, bytes.size() + 16384));
    }
    const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    have += std::size_t(n);
  }
  ::close(fd);
  if (failed) return std::nullopt;
  bytes.resize(have);
  return bytes;
}

std::u16string Decode(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
    const bool little = byte(0) == 0xFF;
    std::u16string out;
    out.reserve(bytes.size() / 2);
    // An odd last byte cannot form a unit and is dropped.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      out += little ? char16_t(byte(i) | byte(i + 1) << 8) : char16_t(byte(i) << 8 | byte(i + 1));
    return out;
  }
  if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) bytes.remove_prefix(3);
  return FromUtf8(bytes);
}

// Walks the lines of a decoded file, calling `section(name)` for each section
// header and `entry(key, value)` for each key line; either returns true to
// stop the walk.
template <typename OnSection, typename OnEntry>
void WalkLines(std::u16string_view text, OnSection section, OnEntry entry) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of(u"\r\n", pos);
    if (end == std::u16string_view::npos) end = text.size();
    const std::u16string_view line = Trim(text.substr(pos, end - pos));
    pos = end;
    if (pos < text.size() && text[pos] == u'\r') ++pos;
    if (pos < text.size() && text[pos] == u'\n') ++pos;

    if (line.empty() || line.front() == u';') continue;
    if (line.front() == u'[') {
      std::u16string_view name = line.substr(1);
      if (const auto close = name.find(u']'); close != std::u16string_view::npos) name = name.substr(0, close);
      if (section(Trim(name))) return;
      continue;
    }
    const auto eq = line.find(u'=');
    if (eq == std::u16string_view::npos) continue;
    if (entry(Trim(line.substr(0, eq)), Unquote(Trim(line.substr(eq + 1))))) return;
  }
}

std::optional<std::u16string> Lookup(std::u16string_view text, std::u16string_view section, std::u16string_view key) {
  bool inSection = false;
  std::optional<std::u16string> found;
  WalkLines(
      text,
      [&](std::u16string_view name) {
        inSection = EqualsIgnoreAsciiCase(name, section);
        return false;
      },
      [&](std::u16string_view k, std::u16string_view v) {
        if (!inSection || !EqualsIgnoreAsciiCase(k, key)) return false;
        found.emplace(v);
        return true;
      });
  return found;
}

// Names of the sections (sectionFilter null) or of the keys of one section,
// each listed once, in file order.
std::vector<std::u16string> ListNames(std::u16string_view text, const char16_t* sectionFilter) {
  std::vector<std::u16string> names;
  // Names already listed, ASCII letters folded to lower case.
  std::unordered_set<std::u16string> seen;
  const auto addOnce = [&](std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& c : folded)
      if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (seen.insert(std::move(folded)).second) names.emplace_back(name);
  };
  bool inSection = false;
  WalkLines(
      text,
      [&](std::u16string_view name) {
        if (!sectionFilter)
          addOnce(name);
        else
          inSection = EqualsIgnoreAsciiCase(name, sectionFilter);
        return false;
      },
      [&](std::u16string_view k, std::u16string_view) {
        if (sectionFilter && inSection) addOnce(k);
        return false;
      });
  return names;
}

DWORD CopyList(const std::vector<std::u16string>& names, char16_t* buffer, DWORD size) {
  if (size < 2) {
    if (size == 1) buffer[0] = 0;
    return 0;
  }
  DWORD at = 0;
  for (const auto& name : names) {
    for (char16_t c : name) {
      if (at >= size - 2) {
        buffer[size - 2] = 0;
        buffer[size - 1] = 0;
        return size - 2;
      }
      buffer[at++] = c;
    }
    if (at >= size - 1) {
      buffer[size - 2] = 0;
      buffer[size - 1] = 0;
      return size - 2;
    }
    buffer[at++] = 0;
  }
  buffer[at] = 0;
  return at;
}

DWORD CopyValue(std::u16string_view value, char16_t* buffer, DWORD size) {
  const DWORD n = DWORD(std::min<std::size_t>(value.size(), size - 1));
  value.copy(buffer, n);
  buffer[n] = 0;
  return n;
}

}  // namespace

std::u16string ReadProfileText(const char16_t* path) {
  const auto bytes = ReadBytes(path);
  return bytes ? Decode(*bytes) : std::u16string();
}

DWORD GetPrivateProfileStringW(const char16_t* section, const char16_t* key, const char16_t* defaultValue,
                               char16_t* buffer, DWORD size, const char16_t* path) {
  if (!buffer || size == 0) return 0;
  const std::u16string text = ReadProfileText(path);
  if (!section || !key) return CopyList(ListNames(text, section), buffer, size);
  if (auto value = Lookup(text, section, key)) return CopyValue(*value, buffer, size);
  std::u16string_view def = defaultValue ? std::u16string_view(defaultValue) : std::u16string_view();
  while (!def.empty() && IsBlank(def.back())) def.remove_suffix(1);
  return CopyValue(def, buffer, size);
}

UINT GetPrivateProfileIntW(const char16_t* section, const char16_t* key, int defaultValue, const char16_t* path) {
  if (!section || !key) return UINT(defaultValue);
  const auto value = Lookup(ReadProfileText(path), section, key);
  if (!value) return UINT(defaultValue);
  return UINT(ParseInt(std::u16string_view(*value), false).value_or(0));
}

}  // namespace win
