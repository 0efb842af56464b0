#pragma once
// Events are method pointers: an object and one of its member functions, taking
// the sender first. Two events are equal when they name the same object and the
// same member function, so a handler can be chained, compared and put back
// exactly as it was.
//
//   form->OnMouseDown = vcl::Bind<&TMainForm::BackgroundMouseDown>(this);
//   if (form->OnMouseDown) form->OnMouseDown(sender, button, shift, x, y);
#include <cstddef>
#include <type_traits>

namespace vcl {

template <class... Args>
class TEvent {
 public:
  using Thunk = void (*)(void* object, Args...);

  TEvent() = default;
  TEvent(std::nullptr_t) {}
  TEvent(void* object, Thunk thunk) : m_object(object), m_thunk(thunk) {}

  explicit operator bool() const { return m_thunk != nullptr; }
  void operator()(Args... args) const {
    if (m_thunk) m_thunk(m_object, args...);
  }
  void* Object() const { return m_object; }

  friend bool operator==(const TEvent& a, const TEvent& b) {
    return a.m_object == b.m_object && a.m_thunk == b.m_thunk;
  }

 private:
  void* m_object = nullptr;
  Thunk m_thunk = nullptr;
};

namespace detail {
template <auto Method>
struct MethodTraits;
template <class C, class... Args, void (C::*Method)(Args...)>
struct MethodTraits<Method> {
  using Class = C;
  using Event = TEvent<Args...>;
  static void Call(void* object, Args... args) { (static_cast<C*>(object)->*Method)(args...); }
};
}  // namespace detail

// Binds a member function to an object as an event.
template <auto Method>
auto Bind(typename detail::MethodTraits<Method>::Class* object) {
  using Traits = detail::MethodTraits<Method>;
  return typename Traits::Event(object, &Traits::Call);
}

class TObject;
using TNotifyEvent = TEvent<TObject*>;

}  // namespace vcl
