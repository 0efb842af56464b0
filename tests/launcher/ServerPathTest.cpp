// The server path rule: the launcher's folder plus "/Zivar! Uzedoz.exe", and
// the 259-character limit on both paths, counted in UTF-16 code units.
#include "ServerPath.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using lunvex::ServerPathFor;
using lunvex::Utf16Length;

TEST(Utf16Length, CountsCodeUnitsAndStrayBytes) {
  const struct {
    std::string text;
    std::size_t units;
  } cases[] = {
      {"", 0},
      {"/opt/x", 6},
      {"\xC3\xA9", 1},          // é: two bytes, one unit
      {"\xE2\x82\xAC", 1},      // €: three bytes, one unit
      {"\xF0\x9F\x98\x80", 2},  // an emoji: a surrogate pair
      {"a\xFF"
       "b",
       3},                      // a byte that never starts UTF-8
      {"\xC3", 1},              // a sequence cut off by the end
      {"\xE2\x82/", 3},         // a sequence cut off by a plain byte
      {"\xC0\xAF", 2},          // an overlong '/' is two stray bytes
      {"\xED\xA0\x80", 3},      // an encoded surrogate is three stray bytes
      {"\xF4\x90\x80\x80", 4},  // past U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16Length(c.text), c.units) << c.text;
}

// A folder whose server path is exactly `units` long, built from `fill`
// (which must be one unit long) in components of at most 200 repetitions.
std::string FolderForServerPath(std::size_t units, const std::string& fill) {
  const std::size_t tail = std::string("/Zivar! Uzedoz.exe").size();
  std::string folder;
  std::size_t left = units - tail;
  while (left > 0) {
    folder += '/';
    --left;
    const std::size_t n = std::min<std::size_t>(left, 200);
    for (std::size_t i = 0; i < n; ++i) folder += fill;
    left -= n;
  }
  return folder;
}

TEST(ServerPathFor, IsTheOwnFolderPlusTheServerName) {
  const struct {
    std::string module;
    std::optional<std::string> server;
  } cases[] = {
      {"/opt/vorlane/lunvex", "/opt/vorlane/Zivar! Uzedoz.exe"},
      {"/lunvex", "/Zivar! Uzedoz.exe"},
      {"/opt/renamed launcher", "/opt/Zivar! Uzedoz.exe"},
      // A backslash is an ordinary character of a Linux file name.
      {"/opt/a\\b/lunvex", "/opt/a\\b/Zivar! Uzedoz.exe"},
      {"/opt/$(x) 'q' \"d\"/lunvex", "/opt/$(x) 'q' \"d\"/Zivar! Uzedoz.exe"},
      {"lunvex", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ServerPathFor(c.module), c.server) << c.module;
}

TEST(ServerPathFor, BothPathsMustFit259Characters) {
  const std::string e_acute = "\xC3\xA9";
  const struct {
    std::string what;
    std::string folder;
    std::string launcher_name;
    bool starts;
  } cases[] = {
      {"server path of 259", FolderForServerPath(259, "a"), "lunvex", true},
      {"server path of 260", FolderForServerPath(260, "a"), "lunvex", false},
      {"server path of 300", FolderForServerPath(300, "a"), "lunvex", false},
      // Characters count, not bytes: 259 characters take about 500 bytes here.
      {"259 two-byte characters", FolderForServerPath(259, e_acute), "lunvex", true},
      {"260 two-byte characters", FolderForServerPath(260, e_acute), "lunvex", false},
      // A character outside the BMP takes two of the 259.
      {"emoji over the limit", FolderForServerPath(258, "a") + "\xF0\x9F\x98\x80", "lunvex", false},
      // A long launcher name: its own path breaks the limit while the server's
      // path would fit.
      {"module path of 260", FolderForServerPath(200, "a"), std::string(77, 'l'), false},
      {"module path of 259", FolderForServerPath(200, "a"), std::string(76, 'l'), true},
  };
  for (const auto& c : cases) {
    const std::string module = c.folder + "/" + c.launcher_name;
    const std::optional<std::string> server = ServerPathFor(module);
    if (c.starts) {
      ASSERT_TRUE(server.has_value()) << c.what;
      EXPECT_EQ(*server, c.folder + "/Zivar! Uzedoz.exe") << c.what;
    } else {
      EXPECT_FALSE(server.has_value()) << c.what;
    }
  }
}

}  // namespace
