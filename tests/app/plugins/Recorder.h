#pragma once
// The recording test plug-in: logs every command it receives with the bytes
// its parameter points to, and answers from a script the test sets. Tests
// reach its state through the export "RecorderState".
#include <cstdint>
#include <string>
#include <vector>

#include "vorlane/plugin.h"

struct RecordedCommand {
  std::uint32_t code = 0;
  void* param = nullptr;
  std::vector<std::uint8_t> bytes;    // the record the parameter addresses
  std::vector<std::uint8_t> pointee;  // for a field address: what the field points to
};

struct RecordedMessage {
  std::uint32_t code = 0;
  std::int32_t result = 0;
};

struct RecorderScript {
  std::int32_t initReply = 0x1234;
  std::int32_t layoutMode = 0;
  std::uint32_t listCount = 0;
  std::uint32_t windowCount = 2;  // 0: leave the window list null
  // When not empty, the window list answered instead (real windows a test made).
  std::vector<AppWindowItem> windows;
  bool giveIdleProc = true;
  bool giveHook = true;
  std::uint32_t throwOn = 0;  // a command code that throws
  // Messages sent to the host callback while handling APCMD_REGISTER_HOST.
  std::vector<std::uint32_t> messagesOnRegister;
};

struct RecorderStateData {
  RecorderScript script;
  std::vector<RecordedCommand> log;
  std::vector<RecordedMessage> messages;
  std::vector<AppWindowItem> windows;
  AppWindowList windowList{};
  AppData* appData = nullptr;  // as received with APCMD_GET_LAYOUT
  int idleCalls = 0;
  std::uint32_t lastIdleArg = 0xFFFFFFFF;
  int hookCalls = 0;
  std::uint32_t lastHookMessage = 0;
  static constexpr int kHookData = 0x5A5A;
};

using RecorderStateProc = RecorderStateData* (*)();
