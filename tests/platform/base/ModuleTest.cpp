/*
 * Checks the module functions against the running test program, the C math library and made-up
 * path sources. SelfExe reads the program's own path from /proc independently, and the results of
 * GetModuleFileNameW, ProgramFilePath and ProgramFolder are compared with it. FakeModule stands in
 * for the path query, so that the growing of the buffer can be followed with paths of chosen
 * lengths.
 */
#include "platform/base/Module.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/Strings.h"

namespace {

// readlink adds no terminator, so the string is built from the returned length. A failure gives an
// empty string, which the tests rule out before they go on.
std::u16string SelfExe() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  return n > 0 ? win::FromUtf8(std::string(buf, std::size_t(n))) : std::u16string();
}

TEST(Module, ProgramPathFromProc) {
  const std::u16string exe = SelfExe();
  ASSERT_FALSE(exe.empty());
  char16_t buf[4096];
  // The returned length does not count the terminator.
  EXPECT_EQ(win::GetModuleFileNameW(nullptr, buf, 4096), exe.size());
  EXPECT_EQ(std::u16string(buf), exe);
}

TEST(Module, CutPathReportsTheBufferSize) {
  const std::u16string exe = SelfExe();
  ASSERT_GT(exe.size(), 4u);
  // Exactly as long as the buffer: the terminator does not fit.
  std::u16string buf(exe.size() + 1, u'#');
  // With a size equal to the path's length, the last character gives way to the terminator and the
  // size is returned. The '#' behind it must survive.
  EXPECT_EQ(win::GetModuleFileNameW(nullptr, buf.data(), win::DWORD(exe.size())), exe.size());
  EXPECT_EQ(buf.substr(0, exe.size()), exe.substr(0, exe.size() - 1) + u'\0');
  EXPECT_EQ(buf[exe.size()], u'#');
  // One more unit and the path fits, yet the number returned is the same. A caller can tell the
  // two apart only by comparing the result with the size it passed.
  EXPECT_EQ(win::GetModuleFileNameW(nullptr, buf.data(), win::DWORD(exe.size() + 1)), exe.size());
  EXPECT_EQ(win::GetModuleFileNameW(nullptr, buf.data(), 0), 0u);
}

TEST(Module, LoadsSharedObjectsAndResolvesExports) {
  win::HMODULE m = win::LoadLibraryA("libm.so.6");
  ASSERT_NE(m, nullptr);
  // The export comes back as a generic pointer; the cast has to match the C signature of cos,
  // double to double.
  auto cosine = reinterpret_cast<double (*)(double)>(win::GetProcAddress(m, "cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(win::GetProcAddress(m, "NoSuchExport"), nullptr);
  char16_t path[4096];
  EXPECT_GT(win::GetModuleFileNameW(m, path, 4096), 0u);
  EXPECT_NE(std::u16string(path).find(u"libm"), std::u16string::npos);
  // The cosine pointer belongs to the library and must not be called after this.
  EXPECT_EQ(win::FreeLibrary(m), win::TRUE);

  EXPECT_EQ(win::LoadLibraryW(u"/nonexistent/plugin.dll"), nullptr);
  EXPECT_EQ(win::LoadLibraryW(u""), nullptr);
  EXPECT_EQ(win::GetProcAddress(nullptr, "cos"), nullptr);
}

TEST(ProgramFolder, FolderOf) {
  struct Case {
    const char16_t* path;
    const char16_t* folder;
  } cases[] = {
      {u"/opt/Apps/panel", u"/opt/Apps/"},
      {u"/panel", u"/"},
      {u"C:panel.exe", u"C:"},
      {u"panel.exe", u""},
      {u"", u""},
      {u"a:b/c", u"a:b/"},  // the last "/" comes before any ":"
      {u"/x/y/", u"/x/y/"},
  };
  // The folder keeps its final "/" or ":", so a file name can be appended directly; a path with
  // neither gives an empty folder.
  for (const auto& c : cases) EXPECT_EQ(win::FolderOf(c.path), c.folder) << win::ToUtf8(c.path);
}

// A stand-in for the platform's module-path query over a fixed path.
struct FakeModule {
  std::u16string path;
  // Each buffer size asked for, in order, so the test can follow the growth.
  std::vector<win::DWORD> sizes;
  win::DWORD operator()(char16_t* buffer, win::DWORD size) {
    sizes.push_back(size);
    // Needs a size of at least 1, as size - 1 would wrap around at 0.
    const std::size_t n = std::min<std::size_t>(path.size(), size - 1);
    path.copy(buffer, n);
    buffer[n] = 0;
    // A path of 128 in a buffer of 128 counts as cut and returns 128; a path of 127 fits and
    // returns 127.
    return path.size() >= size ? size : win::DWORD(path.size());
  }
};

TEST(ProgramFolder, ModulePathGrowsTheBufferUntilThePathFits) {
  struct Case {
    std::size_t length;
    std::vector<win::DWORD> sizes;
  } cases[] = {
      {127, {128}},
      {128, {128, 256}},  // no room for the terminator: retry
      {300, {128, 256, 512}},
      {1, {128}},
  };
  for (const auto& c : cases) {
    FakeModule fake{u"/" + std::u16string(c.length - 1, u'p'), {}};
    // Passed by reference so that the sizes are recorded in this object and not in a copy.
    EXPECT_EQ(win::ModulePathFrom(std::ref(fake)), fake.path);
    EXPECT_EQ(fake.sizes, c.sizes) << c.length;
  }
  // A source that cannot report a path gives the empty string.
  EXPECT_EQ(win::ModulePathFrom([](char16_t*, win::DWORD) { return 0u; }), u"");
  // A source that always claims to be cut stops growing at a sane bound.
  win::DWORD calls = 0;
  // Doubling from 128, which is 2^7, up to 2^20 takes 14 calls, within the 20 allowed. The result
  // is one short of 2^20 because the last unit is kept for the terminator.
  const auto always = win::ModulePathFrom([&](char16_t* b, win::DWORD size) {
    ++calls;
    std::fill(b, b + size, u'x');
    return size;
  });
  EXPECT_LE(calls, 20u);
  EXPECT_EQ(always.size(), (1u << 20) - 1);
}

TEST(ProgramFolder, IsTheFolderOfTheRunningProgram) {
  const std::u16string exe = SelfExe();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(win::ProgramFilePath(), exe);
  // The + 1 keeps the final "/".
  EXPECT_EQ(win::ProgramFolder(), exe.substr(0, exe.rfind(u'/') + 1));
}

}  // namespace
