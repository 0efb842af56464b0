// A plug-in whose author forgot extern "C": Command has its C++ name.
#include <cstdint>

std::int32_t Command(std::uint32_t, void*) { return 0; }
