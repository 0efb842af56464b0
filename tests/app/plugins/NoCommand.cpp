// A shared object that is not a plug-in: it exports no "Command".
#include <cstdint>

extern "C" std::int32_t Commando(std::uint32_t, void*) { return 0; }
