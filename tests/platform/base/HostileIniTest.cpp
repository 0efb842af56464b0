// Descriptor files that are not what they claim: FIFOs, devices, huge files,
// and files with very many sections.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../../support/Hostile.h"
#include "platform/base/IniFile.h"
#include "platform/base/Strings.h"

namespace {

namespace fs = std::filesystem;

class HostileIniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vl_hini_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::u16string Get(const std::string& path, const char16_t* section, const char16_t* key) {
    char16_t buf[64] = {};
    const auto u = win::FromUtf8(path);
    const win::DWORD n = win::GetPrivateProfileStringW(section, key, u"<def>", buf, 64, u.c_str());
    return std::u16string(buf, n);
  }

  fs::path dir_;
};

TEST_F(HostileIniTest, AFifoOrADeviceReadsAsAMissingFileWithoutWaiting) {
  const std::string fifo = (dir_ / "AppSetup.ini").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::u16string value, text;
  win::UINT number = 0;
  EXPECT_TRUE(hostile::ReturnsWithoutAWriter(
      [&] {
        value = Get(fifo, u"Setup", u"Name");
        number = win::GetPrivateProfileIntW(u"Setup", u"AppID", 7, win::FromUtf8(fifo).c_str());
        text = win::ReadProfileText(win::FromUtf8(fifo).c_str());
      },
      fifo));
  EXPECT_EQ(value, u"<def>");
  EXPECT_EQ(number, 7u);
  EXPECT_EQ(text, u"");
  // A device never ends; it is not read either.
  for (const char* device : {"/dev/zero", "/dev/null"}) EXPECT_EQ(Get(device, u"Setup", u"Name"), u"<def>") << device;
}

TEST_F(HostileIniTest, AHugeFileIsReadUpToTheCapOnly) {
  // A real descriptor key first, then 3 MB of padding lines, then a key
  // beyond anything a descriptor needs.
  const fs::path p = dir_ / "big.ini";
  {
    std::ofstream out(p, std::ios::binary);
    out << "[Setup]\nName=Monitor\n";
    const std::string pad = ";" + std::string(1022, 'x') + "\n";
    for (int i = 0; i < 3 * 1024; ++i) out << pad;
    out << "Late=found\n";
  }
  EXPECT_EQ(Get(p.string(), u"Setup", u"Name"), u"Monitor");
  EXPECT_EQ(Get(p.string(), u"Setup", u"Late"), u"<def>");
  EXPECT_LE(win::ReadProfileText(win::FromUtf8(p.string()).c_str()).size(), std::size_t(1) << 20);
}

TEST_F(HostileIniTest, ManySectionsAreListedOnceEachInFileOrder) {
  // 40 000 sections (as many as fit the size cap), each repeated later in
  // another case: the list holds every name once, as first written.
  const int n = 40000;
  const fs::path p = dir_ / "many.ini";
  {
    std::ofstream out(p, std::ios::binary);
    for (int i = 0; i < n; ++i) out << "[Sec" << i << "]\n";
    for (int i = 0; i < n; ++i) out << "[SEC" << i << "]\n";
  }
  std::u16string buf(std::size_t(n) * 12, u'#');
  const auto u = win::FromUtf8(p.string());
  const win::DWORD len =
      win::GetPrivateProfileStringW(nullptr, nullptr, u"", buf.data(), win::DWORD(buf.size()), u.c_str());
  ASSERT_LT(len, buf.size());
  int count = 0;
  for (std::size_t at = 0; at < len;) {
    const std::size_t end = buf.find(u'\0', at);
    ASSERT_EQ(buf.substr(at, end - at), win::FromUtf8("Sec" + std::to_string(count))) << count;
    ++count;
    at = end + 1;
  }
  EXPECT_EQ(count, n);
  EXPECT_EQ(buf[len], u'\0') << "the list ends in a second zero";
}

}  // namespace
