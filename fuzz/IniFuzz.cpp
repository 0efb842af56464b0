// The INI reader on any bytes: every section and key the file lists can be
// looked up, lists end in two zeros, values are cut to the buffer.
#include "FuzzInput.h"
#include "platform/base/IniFile.h"
#include "platform/base/Strings.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const win::DWORD small = in.Take<std::uint8_t>() % 16;  // a tight buffer for the cut rules
  const std::string path = (fuzz::Scratch() / "fuzz.ini").string();
  fuzz::WriteFile(path, in.data(), in.size());
  const std::u16string file = win::FromUtf8(path);

  std::u16string sections(4096, u'#');
  const win::DWORD n = win::GetPrivateProfileStringW(nullptr, nullptr, u"", sections.data(), 4096, file.c_str());
  // Names end in a zero and the list in a second one; a list cut to the
  // buffer ends in two zeros after its cut name.
  FUZZ_CHECK(n < 4095 && sections[n] == 0);
  FUZZ_CHECK(n == 0 || sections[n - 1] == 0 || (n == 4094 && sections[4095] == 0));
  int seen = 0;
  for (std::size_t at = 0; at < n && seen < 8; ++seen) {
    const std::u16string section(sections.c_str() + at);
    at += section.size() + 1;
    std::u16string keys(2048, u'#');
    const win::DWORD k = win::GetPrivateProfileStringW(section.c_str(), nullptr, u"", keys.data(), 2048, file.c_str());
    FUZZ_CHECK(k < 2047 && keys[k] == 0);
    FUZZ_CHECK(k == 0 || keys[k - 1] == 0 || (k == 2046 && keys[2047] == 0));
    int keyCount = 0;
    for (std::size_t kat = 0; kat < k && keyCount < 8; ++keyCount) {
      const std::u16string key(keys.c_str() + kat);
      kat += key.size() + 1;
      char16_t value[64];
      const win::DWORD v =
          win::GetPrivateProfileStringW(section.c_str(), key.c_str(), u"<none>", value, 64, file.c_str());
      FUZZ_CHECK(v < 64 && value[v] == 0);
      if (small > 0) {
        char16_t tight[16];
        const win::DWORD t =
            win::GetPrivateProfileStringW(section.c_str(), key.c_str(), u"", tight, small, file.c_str());
        FUZZ_CHECK(t < small && tight[t] == 0);
        FUZZ_CHECK(std::u16string_view(tight, t) == std::u16string_view(value, v).substr(0, t));
      }
      (void)win::GetPrivateProfileIntW(section.c_str(), key.c_str(), -1, file.c_str());
    }
  }
  char16_t missing[8];
  const win::DWORD m = win::GetPrivateProfileStringW(u"\u0001none", u"none", u"dflt  ", missing, 8, file.c_str());
  FUZZ_CHECK(m < 8 && missing[m] == 0);
  return 0;
}
