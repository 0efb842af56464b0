/*
 * Compares the module path with the executable that /proc/self/exe names, and the program and
 * image folders with paths cut from it, both ending in a slash.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "gui/widgets/Common.h"
#include "platform/base/Strings.h"

namespace {

TEST(Folders, ProgramAndImageFolders) {
  char buf[4096];
  // readlink adds no terminating null, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  ASSERT_GT(n, 0);
  const std::u16string exe = win::FromUtf8(std::string(buf, std::size_t(n)));
  EXPECT_EQ(gs::ModulePath(), exe);
  const std::u16string folder = exe.substr(0, exe.rfind(u'/') + 1);
  EXPECT_EQ(gs::ProgramFolder(), folder);
  EXPECT_EQ(gs::ImageFolder(), folder + u"image/");
}

}  // namespace
