#pragma once
// Components: objects with an owner, a name and owned components.
//
// Ownership is how a form keeps its controls: destroying a component destroys
// every component it owns, each exactly once; a component destroyed on its own
// first leaves its owner's list, so the owner never destroys it a second time.
// Other components can ask to hear about a component's destruction
// (FreeNotification); they then get Notification(component, opRemove).
//
// Destroy components with Free() (or let their owner do it): Free runs
// BeforeDestruction while the whole object still exists, which is where forms
// fire OnDestroy. A plain delete works too, but then BeforeDestruction of the
// derived classes is skipped.
#include "platform/vcl/EnumSet.h"
#include "platform/vcl/Persistent.h"

#include <string>
#include <vector>

namespace vcl {

enum TComponentStateFlag { csLoading, csReading, csWriting, csDestroying, csDesigning, csUpdating };
using TComponentState = EnumSet<TComponentStateFlag>;

enum TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  std::string ClassName() const override { return "TComponent"; }

  // Runs BeforeDestruction, then deletes the object. Null-safe through the free function.
  void Free();
  // Marks this component and everything it owns as being destroyed.
  virtual void BeforeDestruction();

  TComponent* Owner() const { return m_owner; }
  const std::u16string& Name() const { return m_name; }
  void SetName(std::u16string_view name) { m_name = std::u16string(name); }
  long Tag() const { return m_tag; }
  void SetTag(long tag) { m_tag = tag; }

  int ComponentCount() const { return int(m_components.size()); }
  TComponent* Components(int index) const { return m_components.at(std::size_t(index)); }
  int ComponentIndex() const;
  TComponent* FindComponent(std::u16string_view name) const;
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);
  // Destroys every owned component, last inserted first.
  void DestroyComponents();

  TComponentState ComponentState() const { return m_state; }
  // Reading marks a component whose properties are being set up as a form's
  // stored design would set them; handlers that must not react to those
  // writes check csReading. EndReading calls Loaded.
  void BeginReading();
  void EndReading();
  void SetDesigning(bool designing);

  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

 protected:
  // Another component was inserted into or removed from this one, or a
  // component this one asked to hear about is being destroyed.
  virtual void Notification(TComponent* component, TOperation operation);
  // The component's design has been read (EndReading).
  virtual void Loaded() {}
  void SetState(TComponentStateFlag flag, bool on);

 private:
  void Destroying();
  void DropFreeNotifications();

  TComponent* m_owner = nullptr;
  std::u16string m_name;
  long m_tag = 0;
  std::vector<TComponent*> m_components;
  std::vector<TComponent*> m_freeNotifies;
  TComponentState m_state;
  bool m_beforeDestructionDone = false;
};

// Frees a component that may be null.
inline void FreeAndNil(TComponent*& component) {
  TComponent* c = component;
  component = nullptr;
  if (c) c->Free();
}

}  // namespace vcl
