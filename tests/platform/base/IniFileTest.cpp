/*
 * Writes small INI files into a temporary folder and reads them back through the profile
 * functions, checking lookup, defaults, cutting, encodings, damaged input, integers and lists. A
 * test hands its bytes to Write, which returns the path in UTF-16, and passes that path to Get, or
 * calls the functions directly where the buffer itself is under test. Get also checks that each
 * result leaves room for its terminator and has one. The folder lives only as long as the test, so
 * no file carries over to the next.
 */
#include "platform/base/IniFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/Strings.h"

namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test programs that run at the same time out of each
    // other's folders.
    dir_ = fs::temp_directory_path() / ("vl_ini_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writing twice under the same name replaces the first file, so a test that needs two files at
  // once has to name them.
  std::u16string Write(const std::string& bytes, const std::string& name = "test.ini") {
    const fs::path p = dir_ / name;
    // Binary mode keeps line ends, byte order marks and zeros as given. The temporary stream is
    // closed at the end of the statement, so the file is complete before its path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return win::FromUtf8(p.string());
  }

  // Reads with a 260-unit buffer, as the descriptor readers do.
  static std::u16string Get(const std::u16string& path, const char16_t* section, const char16_t* key,
                            const char16_t* def = u"<def>", win::DWORD size = 260) {
    // Filled with '#' so that a missing terminator shows in the check of buf[n].
    std::u16string buf(size, u'#');
    const win::DWORD n = win::GetPrivateProfileStringW(section, key, def, buf.data(), size, path.c_str());
    // The returned length leaves out the terminator, so it must stay below the size; a size of 0
    // could not pass.
    EXPECT_LT(n, size);
    EXPECT_EQ(buf[n], u'\0');
    // Taken by length and not up to the first zero, so zeros inside a value are kept.
    return buf.substr(0, n);
  }

  fs::path dir_;
};

TEST_F(IniFileTest, LookupRules) {
  // Section and key names match without regard to case or surrounding blanks, and the first of two
  // equal keys wins. The later [setup] continues the earlier [ SeTuP ], which is why Late is found
  // under the same section name.
  const auto path = Write(
      "; leading comment\n"
      "orphan=before any section\n"
      "[Other]\n"
      "Name=wrong section\n"
      "  [ SeTuP ]  \n"
      "\tName\t =  Monitor App  \r\n"
      "name=second wins never\n"
      "Quoted=\"  padded  \"\n"
      "Single='x'\n"
      "Mismatched=\"x'\n"
      "Inner=a \"b\" c\n"
      "Semi=a ; not a comment\n"
      "  ; Comment=commented out\n"
      "NoEquals\n"
      "Empty=\n"
      "Eq=a=b\n"
      "[setup]\n"
      "Late=from a repeated section\n");
  // One matching pair of quotes around a value is removed and the blanks inside it stay;
  // mismatched or inner quotes are kept. A key without "=" counts as missing and gives the
  // default, while "Empty=" gives an empty value.
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* want;
  } cases[] = {
      {u"Setup", u"Name", u"Monitor App"},
      {u"SETUP", u"NAME", u"Monitor App"},
      {u"Other", u"name", u"wrong section"},
      {u"Setup", u"Quoted", u"  padded  "},
      {u"Setup", u"Single", u"x"},
      {u"Setup", u"Mismatched", u"\"x'"},
      {u"Setup", u"Inner", u"a \"b\" c"},
      {u"Setup", u"Semi", u"a ; not a comment"},
      {u"Setup", u"Comment", u"<def>"},
      {u"Setup", u"NoEquals", u"<def>"},
      {u"Setup", u"Empty", u""},
      {u"Setup", u"Eq", u"a=b"},
      {u"Setup", u"Late", u"from a repeated section"},
      {u"Setup", u"orphan", u"<def>"},
      {u"Missing", u"Name", u"<def>"},
      {u"Setup", u"Missing", u"<def>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Get(path, c.section, c.key), c.want) << win::ToUtf8(c.key);
}

TEST_F(IniFileTest, DefaultsForMissingFilesAndTrimmedDefaults) {
  const std::u16string missing = win::FromUtf8((dir_ / "absent.ini").string());
  EXPECT_EQ(Get(missing, u"Setup", u"Name"), u"<def>");
  // A null default behaves like an empty one.
  EXPECT_EQ(Get(missing, u"Setup", u"Name", nullptr), u"");
  // Trailing blanks are cut from the default too.
  EXPECT_EQ(Get(missing, u"Setup", u"Name", u"0  \t"), u"0");
  // A directory is not a file.
  EXPECT_EQ(Get(win::FromUtf8(dir_.string()), u"Setup", u"Name"), u"<def>");
  // A negative default comes back as its unsigned 32-bit pattern, here 4294967291.
  EXPECT_EQ(win::GetPrivateProfileIntW(u"Setup", u"X", -5, missing.c_str()), win::UINT(-5));
}

TEST_F(IniFileTest, ResultIsCutToBufferSizeMinusOne) {
  const auto path = Write("[S]\nK=abcdef\n");
  // One unit more than the size passed below, to catch a write past the end.
  char16_t buf[5] = {u'#', u'#', u'#', u'#', u'#'};
  // A size of 4 holds three characters and the terminator, so "abcdef" becomes "abc".
  EXPECT_EQ(win::GetPrivateProfileStringW(u"S", u"K", u"", buf, 4, path.c_str()), 3u);
  EXPECT_EQ(std::u16string(buf, 4), std::u16string(u"abc\0", 4));
  EXPECT_EQ(buf[4], u'#');  // nothing beyond the given size
  // A size of 1 has room for the terminator alone; buf[1] still holds the 'b' of the call before.
  EXPECT_EQ(win::GetPrivateProfileStringW(u"S", u"K", u"", buf, 1, path.c_str()), 0u);
  EXPECT_EQ(buf[0], u'\0');
  EXPECT_EQ(buf[1], u'b');
  EXPECT_EQ(win::GetPrivateProfileStringW(u"S", u"K", u"", buf, 0, path.c_str()), 0u);
  EXPECT_EQ(buf[0], u'\0');
}

TEST_F(IniFileTest, ReadsEveryEncoding) {
  const std::u16string body = u"[Setup]\r\nName=Caf\u00e9 \U0001F600\r\nVersion=1.2\r\n";
  // Each string starts with its byte order mark, which tells the reader how to pair the bytes that
  // follow.
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  // U+00E9 becomes E9 00 in the little-endian text and 00 E9 in the big-endian one. The emoji is
  // two units, a surrogate pair, and each is split the same way.
  for (char16_t c : body) {
    le += char(c & 0xFF), le += char(c >> 8);
    be += char(c >> 8), be += char(c & 0xFF);
  }
  const std::string utf8 = win::ToUtf8(body);
  const std::pair<const char*, std::string> files[] = {
      {"utf8", utf8}, {"utf8bom", "\xEF\xBB\xBF" + utf8}, {"utf16le", le}, {"utf16be", be}};
  // The same two lookups must give the same text whichever way the file is encoded.
  for (const auto& [name, bytes] : files) {
    const auto path = Write(bytes, name);
    EXPECT_EQ(Get(path, u"Setup", u"Name"), u"Caf\u00e9 \U0001F600") << name;
    EXPECT_EQ(Get(path, u"setup", u"version"), u"1.2") << name;
  }
  // A UTF-16 file with an odd trailing byte loses only that byte.
  EXPECT_EQ(Get(Write(le + "Z", "odd"), u"Setup", u"Version"), u"1.2");
}

TEST_F(IniFileTest, HostileFiles) {
  // Garbage bytes around a valid key, invalid UTF-8 inside a value, and NULs.
  std::string garbage;
  // As 131 is odd, each run of 256 steps yields every byte value once, line ends, brackets and
  // zeros included, and the same on every run. The first bytes are 07 8A, which form no byte order
  // mark.
  for (int i = 0; i < 4096; ++i) garbage += char((i * 131 + 7) & 0xFF);
  // The literal is split after \xFF because the b that follows would be taken as another
  // hexadecimal digit.
  const auto path = Write(garbage +
                          "\n[Setup]\nName=a\xFF"
                          "b\nZero=x" +
                          std::string(1, '\0') + "y\n" + garbage);
  // FF cannot occur in UTF-8, so that one byte turns into U+FFFD and its neighbours stay.
  EXPECT_EQ(Get(path, u"Setup", u"Name"), u"a\uFFFDb");
  // A NUL inside a value ends it for every reader of the zero-terminated result.
  EXPECT_EQ(std::u16string(Get(path, u"Setup", u"Zero").c_str()), u"x");

  // A line of 100 000 characters, no final newline: the value is cut.
  const std::string longValue(100000, 'v');
  const auto longPath = Write("[Setup]\nLong=" + longValue);
  // The default buffer of 260 units holds 259 characters and the terminator.
  EXPECT_EQ(Get(longPath, u"Setup", u"Long"), std::u16string(259, u'v'));
  // One unit more than the value is just enough to return it whole.
  EXPECT_EQ(Get(longPath, u"Setup", u"Long", u"", 100001), std::u16string(100000, u'v'));

  // A 100 000-character key name and a section header without ']'.
  const auto oddPath = Write("[Setup\n" + std::string(100000, 'k') + "=1\nName = ok");
  // A header without "]" still opens its section, and the huge key before Name does not hide it.
  EXPECT_EQ(Get(oddPath, u"Setup", u"Name"), u"ok");

  // An empty file.
  EXPECT_EQ(Get(Write("", "empty"), u"Setup", u"Name"), u"<def>");
}

TEST_F(IniFileTest, IntegerValues) {
  const auto path = Write("[S]\nA= 42 \nB=-3\nC=12abc\nD=abc\nE=0x1F\n");
  struct Case {
    const char16_t* key;
    win::UINT want;
  } cases[] = {{u"A", 42}, {u"B", win::UINT(-3)}, {u"C", 12}, {u"D", 0}, {u"E", 0}, {u"Missing", 99}};
  // Digits are read up to the first other character, so "12abc" gives 12 and "0x1F" gives 0. A key
  // that is present without a number gives 0; the default 99 is for a missing key. B gives
  // 4294967293, the unsigned form of -3.
  for (const auto& c : cases) EXPECT_EQ(win::GetPrivateProfileIntW(u"S", c.key, 99, path.c_str()), c.want);
}

TEST_F(IniFileTest, ListsSectionsAndKeys) {
  // [one] repeats [One] and a repeats A in another case, so neither may be listed twice.
  const auto path = Write("[One]\nA=1\nb=2\na=3\n[Two]\n[one]\nC=4\n");
  char16_t buf[64];
  // A null section asks for the section names. The length counts the zero after each name but not
  // the closing one: "One" and "Two" give 8, so n + 1 takes in both final zeros.
  win::DWORD n = win::GetPrivateProfileStringW(nullptr, nullptr, u"x", buf, 64, path.c_str());
  EXPECT_EQ(std::u16string(buf, n + 1), std::u16string(u"One\0Two\0\0", 9));
  // A null key asks for the keys of a section, gathered from both of its parts: A and b from the
  // first, C from the second.
  n = win::GetPrivateProfileStringW(u"ONE", nullptr, u"x", buf, 64, path.c_str());
  EXPECT_EQ(std::u16string(buf, n + 1), std::u16string(u"A\0b\0C\0\0", 7));
  // Cut lists still end in two zeros.
  n = win::GetPrivateProfileStringW(nullptr, nullptr, u"x", buf, 6, path.c_str());
  // Two of the 6 units are kept for the closing zeros, which leaves 4: "One" and its zero.
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(std::u16string(buf, 6), std::u16string(u"One\0T\0", 6).substr(0, 4) + std::u16string(2, u'\0'));
}

}  // namespace
