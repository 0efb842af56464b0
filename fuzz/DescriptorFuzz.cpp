// The application descriptors: an AppSetup.ini and a SubAppSetup.ini made of
// the input (split at the first 0xFF byte) fill the record with terminated
// fields, whatever the files hold.
#include "FuzzInput.h"
#include "app/Apploader.h"
#include "platform/base/Strings.h"

#include <algorithm>

namespace {

template <std::size_t N>
bool Terminated(const VlChar16 (&field)[N]) {
  return std::find(field, field + N, VlChar16(0)) != field + N;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t* split = std::find(data, data + size, std::uint8_t(0xFF));
  const auto folder = fuzz::Scratch() / "app";
  std::filesystem::create_directories(folder);
  fuzz::WriteFile(folder / "AppSetup.ini", data, std::size_t(split - data));
  const std::size_t rest = split == data + size ? 0 : std::size_t(data + size - split - 1);
  fuzz::WriteFile(folder / "SubAppSetup.ini", split == data + size ? split : split + 1, rest);

  AppSetupInfo info;
  ReadAppSetup(win::FromUtf8(folder.string()), info);
  FUZZ_CHECK(Terminated(info.Name) && Terminated(info.BarIcon) && Terminated(info.Folder) && Terminated(info.Version) &&
             Terminated(info.SubTitle) && Terminated(info.FileExt) && Terminated(info.AppIcon) &&
             Terminated(info.DisplayName));
  // The program's own descriptor is read the same way.
  (void)ReadProgramSetup(win::FromUtf8(folder.string() + "/"), u"MainDll");
  (void)ReadProgramAppID(win::FromUtf8(folder.string() + "/"));
  return 0;
}
