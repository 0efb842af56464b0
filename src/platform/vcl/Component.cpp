/*
 * Keeps the ownership tree and the notification links between components consistent while
 * components are added, moved and destroyed. Inserting and removing change the owner's list and
 * the component's owner pointer together, then report through Notification. Destruction marks the
 * tree, tells the linked components, frees the owned ones and leaves the owner last. Lists and
 * links hold plain pointers, so an object must be out of them before it is gone.
 */
#include "platform/vcl/Component.h"

#include <algorithm>

namespace vcl {

namespace {
void EraseOne(std::vector<TComponent*>& list, TComponent* c) {
  auto it = std::find(list.begin(), list.end(), c);
  if (it != list.end()) list.erase(it);
}
}  // namespace

TComponent::TComponent(TComponent* owner) {
  // The owner's Notification runs now, while the new object is only a TComponent; its derived
  // parts are not built yet.
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Those who asked to hear about this component's end are told first, while
  // its owner still lists it.
  Destroying();
  DropFreeNotifications();
  DestroyComponents();
  if (m_owner) m_owner->RemoveComponent(this);
}

void TComponent::Free() {
  if (!m_beforeDestructionDone) {
    m_beforeDestructionDone = true;
    BeforeDestruction();
  }
  // Requires an object made with new; nothing may touch it after this call.
  delete this;
}

void TComponent::BeforeDestruction() { Destroying(); }

void TComponent::Destroying() {
  // Stops a second walk through the tree, as both BeforeDestruction and the destructor come here.
  if (m_state.Contains(csDestroying)) return;
  m_state << csDestroying;
  for (TComponent* c : m_components) c->Destroying();
}

void TComponent::DropFreeNotifications() {
  while (!m_freeNotifies.empty()) {
    TComponent* other = m_freeNotifies.back();
    m_freeNotifies.pop_back();
    // Links run both ways. Dropping the other half before the notification keeps the other
    // component from later calling a destroyed one.
    EraseOne(other->m_freeNotifies, this);
    other->Notification(this, opRemove);
  }
}

int TComponent::ComponentIndex() const {
  if (!m_owner) return -1;
  auto& list = m_owner->m_components;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : int(it - list.begin());
}

TComponent* TComponent::FindComponent(std::u16string_view name) const {
  // Unnamed components have an empty name, so an empty search must not match them.
  if (name.empty()) return nullptr;
  for (TComponent* c : m_components) {
    if (c->m_name == name) return c;
  }
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component || component->m_owner == this) return;
  // The old owner hears opRemove before the new one hears opInsert, and the component is never in
  // two lists.
  if (component->m_owner) component->m_owner->RemoveComponent(component);
  m_components.push_back(component);
  component->m_owner = this;
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (!component || component->m_owner != this) return;
  EraseOne(m_components, component);
  component->m_owner = nullptr;
  Notification(component, opRemove);
}

void TComponent::DestroyComponents() {
  // Taken out of the list before it is destroyed: whatever happens during its
  // destruction, it is never destroyed twice.
  while (!m_components.empty()) {
    TComponent* c = m_components.back();
    m_components.pop_back();
    // With no owner set, the component's destructor skips RemoveComponent.
    c->m_owner = nullptr;
    Notification(c, opRemove);
    c->Free();
  }
}

void TComponent::BeginReading() { m_state << csReading << csLoading; }

void TComponent::EndReading() {
  // The flags go first, so Loaded can do what is held back while loading, such as
  // TControl::AdjustSize.
  m_state >> csReading >> csLoading;
  Loaded();
}

void TComponent::SetDesigning(bool designing) { SetState(csDesigning, designing); }

void TComponent::SetState(TComponentStateFlag flag, bool on) {
  if (on)
    m_state << flag;
  else
    m_state >> flag;
}

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  // Both halves of a link are added and removed together, so checking one list is enough.
  if (std::find(m_freeNotifies.begin(), m_freeNotifies.end(), component) == m_freeNotifies.end()) {
    m_freeNotifies.push_back(component);
    component->m_freeNotifies.push_back(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (!component) return;
  EraseOne(m_freeNotifies, component);
  EraseOne(component->m_freeNotifies, this);
}

void TComponent::Notification(TComponent*, TOperation) {}

}  // namespace vcl
