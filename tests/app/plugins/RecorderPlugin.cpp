// A plug-in for tests: records every command and answers from its script.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "Recorder.h"

namespace {

// The one state behind Command, Idle, Hook and the exported RecorderState. It is built on first
// use, and a script changed through the exported pointer takes effect with the next command.
RecorderStateData& State() {
  static RecorderStateData state;
  return state;
}

// Copies the bytes, so that a log entry keeps its values when the host later changes or frees the
// memory. Null gives an empty vector; otherwise n bytes must be readable.
std::vector<std::uint8_t> Bytes(const void* p, std::size_t n) {
  if (!p) return {};
  const auto* b = static_cast<const std::uint8_t*>(p);
  return std::vector<std::uint8_t>(b, b + n);
}

void Idle(std::uint32_t arg) {
  State().idleCalls++;
  State().lastIdleArg = arg;
  // A panel process of its own (the snapshot's tests) reads the count from a file.
  if (const char* path = std::getenv("VORLANE_RECORDER_IDLE_COUNT")) {
    // Mode "w" replaces the old content, so the file holds just the latest count.
    if (FILE* f = std::fopen(path, "w")) {
      std::fprintf(f, "%d\n", State().idleCalls);
      std::fclose(f);
    }
  }
}

void Hook(void* data, VlMsg* msg, std::uint8_t* handled) {
  // Command hands out this address together with the hook. A call with other data is neither
  // counted nor marked as handled.
  if (data != &State().hookCalls) return;
  State().hookCalls++;
  State().lastHookMessage = msg ? msg->message : 0;
  // Inside a real panel (end-to-end tests) the hook must let messages through,
  // or the panel would never see its input.
  if (handled && !std::getenv("VORLANE_RECORDER_LOG")) *handled = 1;
}

}  // namespace

extern "C" RecorderStateData* RecorderState() { return &State(); }

// Works in three steps: record the input, throw if the script says so, then answer through the
// parameter. The order matters, since answers overwrite the memory being recorded. A code without
// a case is logged with no bytes and gets 0.
extern "C" std::int32_t Command(std::uint32_t code, void* param) {
  RecorderStateData& s = State();
  RecordedCommand entry;
  entry.code = code;
  entry.param = param;
  switch (code) {
    case APCMD_INIT_WORD: entry.bytes = Bytes(param, 4); break;
    case APCMD_GET_LAYOUT:
    case APCMD_GET_IDLE_PROC:
    case APCMD_REGISTER_HOST:
    case APCMD_STOP: {
      const std::size_t size = code == APCMD_GET_LAYOUT      ? sizeof(AppData)
                               : code == APCMD_GET_IDLE_PROC ? sizeof(void*)
                               : code == APCMD_REGISTER_HOST ? sizeof(HostRegistration)
                                                             : sizeof(StopRequest);
      entry.bytes = Bytes(param, size);
      break;
    }
    case APCMD_INIT_BLOCK_A:
    case APCMD_INIT_BLOCK_B:
      entry.bytes = Bytes(param, sizeof(void*));
      // Here the parameter is the address of a pointer field, so the field and the memory behind
      // it are recorded separately. A null field leaves pointee empty.
      entry.pointee = Bytes(param ? *static_cast<void**>(param) : nullptr, 4);
      break;
    case APCMD_INIT_LIST:
      entry.bytes = Bytes(param, sizeof(void*));
      entry.pointee = Bytes(param ? *static_cast<AppItemList**>(param) : nullptr, sizeof(AppItemList));
      break;
    case APCMD_GET_MESSAGE_HOOK:
      entry.bytes = Bytes(param, sizeof(void*));
      entry.pointee = Bytes(param ? *static_cast<MessageHook**>(param) : nullptr, sizeof(MessageHook));
      break;
    default: break;
  }
  // Logged before the scripted exception, so a command that throws still appears in the log and in
  // the file.
  s.log.push_back(entry);
  // End-to-end tests run the plug-in inside a panel process of its own and
  // read the commands from a file.
  if (const char* path = std::getenv("VORLANE_RECORDER_LOG")) {
    if (FILE* f = std::fopen(path, "a")) {
      std::fprintf(f, "0x%X\n", code);
      std::fclose(f);
    }
  }

  if (code == s.script.throwOn) throw std::runtime_error("recorder: scripted failure");

  switch (code) {
    case APCMD_INIT_WORD: *static_cast<std::int32_t*>(param) = s.script.initReply; break;
    case APCMD_GET_LAYOUT:
      // Keeps the host's own record rather than a copy, so a test reading it sees later changes
      // and needs the record to be alive still.
      s.appData = static_cast<AppData*>(param);
      s.appData->LayoutMode = s.script.layoutMode;
      break;
    case APCMD_INIT_BLOCK_A: std::memcpy(*static_cast<void**>(param), "AAAA", 4); break;
    case APCMD_INIT_BLOCK_B: {
      // The whole block is the plug-in's to use.
      auto* block = static_cast<std::uint8_t*>(*static_cast<void**>(param));
      std::memset(block, 0xB5, APP_BLOCK_B_SIZE);
      break;
    }
    case APCMD_INIT_LIST: {
      // The host asks twice: with Items null it gets the count, and with Items set the entries are
      // filled up to the Count it passes. Word 3 of item 2 becomes 2 * 10 + 3 = 23.
      AppItemList* list = *static_cast<AppItemList**>(param);
      if (!list->Items) {
        list->Count = s.script.listCount;
      } else {
        for (std::uint32_t i = 0; i < list->Count; ++i)
          for (std::uint32_t w = 0; w < 5; ++w) list->Items[i].Words[w] = i * 10 + w;
      }
      break;
    }
    case APCMD_GET_IDLE_PROC:
      if (s.script.giveIdleProc) *static_cast<AppIdleProc*>(param) = Idle;
      break;
    case APCMD_GET_MESSAGE_HOOK:
      if (s.script.giveHook) {
        MessageHook* hook = *static_cast<MessageHook**>(param);
        hook->Code = Hook;
        hook->Data = &s.hookCalls;
      }
      break;
    case APCMD_REGISTER_HOST: {
      auto* reg = static_cast<HostRegistration*>(param);
      // The callback runs before the window list is handed over, and its results are kept for the
      // test.
      for (std::uint32_t m : s.script.messagesOnRegister) s.messages.push_back({m, reg->Callback(m, nullptr)});
      if (!s.script.windows.empty()) {
        s.windows = s.script.windows;
        // The list points into s.windows, which lives in the shared state and so stays valid after
        // the return. Take data() only once the vector is complete, as growing it may move the
        // items.
        s.windowList = AppWindowList{std::uint32_t(s.windows.size()), s.windows.data()};
        reg->Windows = &s.windowList;
      } else if (s.script.windowCount > 0) {
        s.windows.clear();
        // With the default count of 2, the items carry 100 and 400, then 101 and 401, which lets a
        // test tell them apart.
        for (std::uint32_t i = 0; i < s.script.windowCount; ++i)
          s.windows.push_back(AppWindowItem{0, 100 + i, 400 + std::int32_t(i), 300, 0});
        s.windowList = AppWindowList{s.script.windowCount, s.windows.data()};
        reg->Windows = &s.windowList;
      }
      break;
    }
    default: break;
  }
  return 0;
}
