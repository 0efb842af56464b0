#include "platform/vcl/Component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vcl;

namespace {

// A component that writes its name to a log when it is destroyed, and what
// it saw of its own state and of notifications.
class Probe : public TComponent {
 public:
  Probe(TComponent* owner, std::string name, std::vector<std::string>* log)
      : TComponent(owner), m_label(std::move(name)), m_log(log) {}
  ~Probe() override {
    m_log->push_back("~" + m_label + (ComponentState().Contains(csDestroying) ? "" : "(not marked)"));
    if (m_alsoFree) m_alsoFree->Free();
  }
  // Frees another component from inside this one's destructor.
  TComponent* m_alsoFree = nullptr;
  std::vector<std::pair<TComponent*, TOperation>> notes;
  int loaded = 0;

 protected:
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    notes.push_back({c, op});
  }
  void Loaded() override { ++loaded; }

 private:
  std::string m_label;
  std::vector<std::string>* m_log;
};

TEST(ControlsComponent, OwnerDestroysOwnedComponentsOnceLastFirst) {
  std::vector<std::string> log;
  auto* owner = new Probe(nullptr, "owner", &log);
  auto* a = new Probe(owner, "a", &log);
  new Probe(owner, "b", &log);
  new Probe(a, "a1", &log);  // owned by an owned component
  ASSERT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(a->Owner(), owner);
  EXPECT_EQ(a->ComponentIndex(), 0);
  owner->Free();
  EXPECT_EQ(log, (std::vector<std::string>{"~owner", "~b", "~a", "~a1"}));
}

TEST(ControlsComponent, ComponentDestroyedFirstLeavesItsOwner) {
  std::vector<std::string> log;
  auto* owner = new Probe(nullptr, "owner", &log);
  auto* a = new Probe(owner, "a", &log);
  auto* b = new Probe(owner, "b", &log);
  a->Free();
  ASSERT_EQ(owner->ComponentCount(), 1);
  EXPECT_EQ(owner->Components(0), b);
  // The owner heard of the insertions and of the removal.
  ASSERT_EQ(owner->notes.size(), 3u);
  EXPECT_EQ(owner->notes[2].first, a);
  EXPECT_EQ(owner->notes[2].second, opRemove);
  delete owner;  // a plain delete destroys owned components too
  EXPECT_EQ(log, (std::vector<std::string>{"~a", "~owner(not marked)", "~b"}));
}

TEST(ControlsComponent, SiblingFreedDuringDestructionIsDestroyedOnce) {
  // The owner destroys b first (last inserted); b frees a on its way out; the
  // owner must not destroy a again (AddressSanitizer would report it).
  std::vector<std::string> log;
  auto* owner = new Probe(nullptr, "owner", &log);
  auto* a = new Probe(owner, "a", &log);
  auto* b = new Probe(owner, "b", &log);
  b->m_alsoFree = a;
  owner->Free();
  EXPECT_EQ(log, (std::vector<std::string>{"~owner", "~b", "~a"}));
}

TEST(ControlsComponent, InsertingIntoAnotherOwnerMovesTheComponent) {
  std::vector<std::string> log;
  Probe first(nullptr, "first", &log);
  Probe second(nullptr, "second", &log);
  auto* c = new Probe(&first, "c", &log);
  second.InsertComponent(c);
  EXPECT_EQ(first.ComponentCount(), 0);
  EXPECT_EQ(second.ComponentCount(), 1);
  EXPECT_EQ(c->Owner(), &second);
  c->SetName(u"Child");
  EXPECT_EQ(second.FindComponent(u"Child"), c);
  EXPECT_EQ(second.FindComponent(u"child"), nullptr);
}

TEST(ControlsComponent, FreeNotificationTellsTheWatcherAndIsMutual) {
  std::vector<std::string> log;
  Probe watcher(nullptr, "watcher", &log);
  auto* watched = new Probe(nullptr, "watched", &log);
  auto* other = new Probe(nullptr, "other", &log);
  watched->FreeNotification(&watcher);
  other->FreeNotification(&watcher);
  other->RemoveFreeNotification(&watcher);
  other->Free();
  EXPECT_TRUE(watcher.notes.empty());
  watched->Free();
  ASSERT_EQ(watcher.notes.size(), 1u);
  EXPECT_EQ(watcher.notes[0].first, watched);
  EXPECT_EQ(watcher.notes[0].second, opRemove);

  // The watched side hears when the watcher goes first, so neither keeps a dangling link.
  auto* w2 = new Probe(nullptr, "w2", &log);
  auto* target = new Probe(nullptr, "target", &log);
  target->FreeNotification(w2);
  w2->Free();
  ASSERT_EQ(target->notes.size(), 1u);
  EXPECT_EQ(target->notes[0].first, w2);
  target->Free();
}

TEST(ControlsComponent, ReadingStateAndLoaded) {
  std::vector<std::string> log;
  Probe c(nullptr, "c", &log);
  EXPECT_FALSE(c.ComponentState().Contains(csReading));
  c.BeginReading();
  EXPECT_TRUE(c.ComponentState().Contains(csReading));
  EXPECT_TRUE(c.ComponentState().Contains(csLoading));
  EXPECT_EQ(c.loaded, 0);
  c.EndReading();
  EXPECT_FALSE(c.ComponentState().Contains(csReading));
  EXPECT_EQ(c.loaded, 1);
  c.SetDesigning(true);
  EXPECT_TRUE(c.ComponentState().Contains(csDesigning));
}

TEST(ControlsComponent, FreeAndNilClearsTheReference) {
  std::vector<std::string> log;
  TComponent* c = new Probe(nullptr, "c", &log);
  FreeAndNil(c);
  EXPECT_EQ(c, nullptr);
  FreeAndNil(c);  // null is fine
  EXPECT_EQ(log, (std::vector<std::string>{"~c"}));
}

}  // namespace
