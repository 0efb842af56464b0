#include "platform/base/Module.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/base/Strings.h"

namespace {

std::u16string SelfExe() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  return n > 0 ? win::FromUtf8(std::string(buf, std::size_t(n))) : std::u16string();
}

TEST(Module, ProgramPathFromProc) {
  const std::u16string exe = SelfExe();
  ASSERT_FALSE(exe.empty());
  char16_t buf[4096];
  EXPECT_EQ(win::GetModuleFileNameW(nullptr, buf, 4096), exe.size());
  EXPECT_EQ(std::u16string(buf), exe);
}

TEST(Module, CutPathReportsTheBufferSize) {
  const std::u16string exe = SelfExe();
  ASSERT_GT(exe.size(), 4u);
  // Exactly as long as the buffer: the terminator does not fit.
  std::u16string buf(exe.size() + 1, u'#');
  EXPECT_EQ(win::GetModuleFileNameW(nullptr, buf.data(), win::DWORD(exe.size())), exe.size());
  EXPECT_EQ(buf.substr(0, exe.size()), exe.substr(0, exe.size() - 1) + u'\0');
  EXPECT_EQ(buf[exe.size()], u'#');
  EXPECT_EQ(win::GetModuleFileNameW(nullptr, buf.data(), win::DWORD(exe.size() + 1)), exe.size());
  EXPECT_EQ(win::GetModuleFileNameW(nullptr, buf.data(), 0), 0u);
}

TEST(Module, LoadsSharedObjectsAndResolvesExports) {
  win::HMODULE m = win::LoadLibraryA("libm.so.6");
  ASSERT_NE(m, nullptr);
  auto cosine = reinterpret_cast<double (*)(double)>(win::GetProcAddress(m, "cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(win::GetProcAddress(m, "NoSuchExport"), nullptr);
  char16_t path[4096];
  EXPECT_GT(win::GetModuleFileNameW(m, path, 4096), 0u);
  EXPECT_NE(std::u16string(path).find(u"libm"), std::u16string::npos);
  EXPECT_EQ(win::FreeLibrary(m), win::TRUE);

  EXPECT_EQ(win::LoadLibraryW(u"/nonexistent/plugin.dll"), nullptr);
  EXPECT_EQ(win::LoadLibraryW(u""), nullptr);
  EXPECT_EQ(win::GetProcAddress(nullptr, "cos"), nullptr);
}

}  // namespace
