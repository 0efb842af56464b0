// A plug-in that needs a function nobody defines: the loader refuses it.
#include <cstdint>

extern "C" void vl_function_nobody_defines();

extern "C" std::int32_t Command(std::uint32_t, void*) {
  vl_function_nobody_defines();
  return 0;
}
