#pragma once
// Modal message boxes: a text, a caption and an OK button. A backend with a
// screen shows a box of its own; without one the text goes to standard error
// and the answer is OK. A hook replaces either (tests record boxes with it).
#include "platform/base/Types.h"

#include <functional>
#include <string_view>

namespace win {

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows the box and returns the answer once the user gave it.
  virtual int Show(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type) = 0;
};

// Writes the box to standard error and answers OK at once.
class StandardErrorBoxes final : public MessageBoxes {
 public:
  int Show(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type) override;
};

// Those of the platform in use.
MessageBoxes& CurrentMessageBoxes();

// The hook's result is the answer. Returns the hook installed before.
using MessageBoxHook = std::function<int(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type)>;
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

}  // namespace win
