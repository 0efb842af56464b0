#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gui/widgets/Common.h"
#include "platform/base/Strings.h"

namespace {

TEST(Folders, FolderOf) {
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
  for (const auto& c : cases) EXPECT_EQ(gs::FolderOf(c.path), c.folder) << win::ToUtf8(c.path);
}

TEST(Folders, ProgramAndImageFolders) {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  ASSERT_GT(n, 0);
  const std::u16string exe = win::FromUtf8(std::string(buf, std::size_t(n)));
  EXPECT_EQ(gs::ModulePath(), exe);
  const std::u16string folder = exe.substr(0, exe.rfind(u'/') + 1);
  EXPECT_EQ(gs::ProgramFolder(), folder);
  EXPECT_EQ(gs::ImageFolder(), folder + u"image/");
}

// A stand-in for the platform's module-path query over a fixed path.
struct FakeModule {
  std::u16string path;
  std::vector<std::uint32_t> sizes;
  std::uint32_t operator()(char16_t* buffer, std::uint32_t size) {
    sizes.push_back(size);
    const std::size_t n = std::min<std::size_t>(path.size(), size - 1);
    path.copy(buffer, n);
    buffer[n] = 0;
    return path.size() >= size ? size : std::uint32_t(path.size());
  }
};

TEST(Folders, ModulePathGrowsTheBufferUntilThePathFits) {
  struct Case {
    std::size_t length;
    std::vector<std::uint32_t> sizes;
  } cases[] = {
      {127, {128}},
      {128, {128, 256}},  // no room for the terminator: retry
      {300, {128, 256, 512}},
      {1, {128}},
  };
  for (const auto& c : cases) {
    FakeModule fake{u"/" + std::u16string(c.length - 1, u'p'), {}};
    EXPECT_EQ(gs::ModulePathFrom(std::ref(fake)), fake.path);
    EXPECT_EQ(fake.sizes, c.sizes) << c.length;
  }
  // A source that cannot report a path gives the empty string.
  EXPECT_EQ(gs::ModulePathFrom([](char16_t*, std::uint32_t) { return 0u; }), u"");
  // A source that always claims to be cut stops growing at a sane bound.
  std::uint32_t calls = 0;
  const auto always = gs::ModulePathFrom([&](char16_t* b, std::uint32_t size) {
    ++calls;
    std::fill(b, b + size, u'x');
    return size;
  });
  EXPECT_LE(calls, 20u);
  EXPECT_EQ(always.size(), (1u << 20) - 1);
}

}  // namespace
