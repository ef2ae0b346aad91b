/*
 * Checks that a post reaches the observers of its name within the same call, or through an
 * executor when one was given at registration. Each test has a center of its own, and handlers
 * from record() log into heard_, which shows who ran and in what order. Observers can be removed
 * by token, by owner, or by owner and name, also during a post or while a delivery waits in a
 * queue.
 */
#include "base/NotificationCenter.h"

#include <gtest/gtest.h>

#include <any>
#include <deque>
#include <memory>
#include <nlohmann/json.hpp>

namespace {

using base::Notification;
using base::NotificationCenter;

class NotificationCenterTest : public ::testing::Test {
 protected:
  NotificationCenter center_;
  std::vector<std::string> heard_;

  // Logs who and the name, so record("login") adds "login:X" for a post of X. The handler keeps a
  // pointer to the fixture and must not run after it is gone.
  NotificationCenter::Handler record(const std::string& who) {
    return [this, who](const Notification& n) { heard_.push_back(who + ":" + n.name()); };
  }
};

TEST_F(NotificationCenterTest, PostReachesObserversOfThatNameWithTheUserInfo) {
  nlohmann::json got;
  center_.addObserver(this, "network_invalidate_auth_notification", [&](const Notification& n) { got = n.userInfo(); });
  center_.addObserver(this, "KVDidLoginNotification", record("login"));
  center_.postNotificationName("network_invalidate_auth_notification", {{"KVIDError", {{"code", 2001}}}});
  EXPECT_EQ(got["KVIDError"]["code"], 2001);
  // The login observer has the same owner but another name, so the first post must pass it by.
  EXPECT_TRUE(heard_.empty());
  center_.postNotificationName("KVDidLoginNotification");
  EXPECT_EQ(heard_, (std::vector<std::string>{"login:KVDidLoginNotification"}));
}

TEST_F(NotificationCenterTest, AnObjectTravelsWithTheNotificationAsPosted) {
  auto posted = std::make_shared<const std::string>("a picture");
  std::shared_ptr<const std::string> got;
  bool empty = false;
  center_.addObserver(this, "picked", [&](const Notification& n) {
    // The pointer form of any_cast gives null for another type instead of throwing. The type has
    // to match exactly, const included, or got stays null and the check below fails.
    if (auto* object = std::any_cast<std::shared_ptr<const std::string>>(&n.object())) got = *object;
  });
  // The flag starts as false, so the test also fails if this handler is not called.
  center_.addObserver(this, "plain", [&](const Notification& n) { empty = !n.object().has_value(); });
  center_.postNotificationNameObject("picked", posted);
  center_.postNotificationName("plain", {{"k", 1}});
  // Comparing shared pointers compares addresses, so an equal string at another address would not
  // pass.
  EXPECT_EQ(got, posted) << "the same object, not a copy";
  EXPECT_TRUE(empty);
}

TEST_F(NotificationCenterTest, EmptyNameHearsEverything) {
  center_.addObserver(nullptr, "", record("all"));
  center_.postNotificationName("A");
  center_.postNotificationName("B");
  EXPECT_EQ(heard_, (std::vector<std::string>{"all:A", "all:B"}));
}

TEST_F(NotificationCenterTest, ObserversAreRemovableByTokenOwnerAndName) {
  // Only the addresses matter, as the identity of the owners; the values are not used.
  int ownerA = 0, ownerB = 0;
  auto token = center_.addObserver(&ownerA, "X", record("a-token"));
  center_.addObserver(&ownerA, "Y", record("a-y"));
  center_.addObserver(&ownerB, "X", record("b-x"));
  center_.addObserver(&ownerB, "Y", record("b-y"));

  center_.removeObserver(token);
  center_.removeObserver(&ownerB, "X");
  // With the token gone and ownerB's X removed, nobody is left for X, while both Y observers
  // remain and run in the order they were added.
  center_.postNotificationName("X");
  center_.postNotificationName("Y");
  EXPECT_EQ(heard_, (std::vector<std::string>{"a-y:Y", "b-y:Y"}));

  heard_.clear();
  // Without a name, everything this owner still has goes, here "a-y", and one observer remains.
  center_.removeObserver(&ownerA);
  center_.postNotificationName("Y");
  EXPECT_EQ(heard_, (std::vector<std::string>{"b-y:Y"}));
  EXPECT_EQ(center_.observerCount(), 1u);
  center_.removeAllObservers();
  EXPECT_EQ(center_.observerCount(), 0u);
}

TEST_F(NotificationCenterTest, HandlerMayRemoveItselfAndAnotherDuringAPost) {
  // Declared ahead of the handler, which captures them by reference: both tokens are filled in
  // only after addObserver returns, in time for the first post.
  base::ObserverToken self, other;
  int selfRuns = 0;
  self = center_.addObserver(nullptr, "N", [&](const Notification&) {
    ++selfRuns;
    center_.removeObserver(self);
    center_.removeObserver(other);
  });
  other = center_.addObserver(nullptr, "N", record("other"));
  center_.postNotificationName("N");
  // The second post finds neither observer, so selfRuns stays at 1.
  center_.postNotificationName("N");
  EXPECT_EQ(selfRuns, 1);
  EXPECT_TRUE(heard_.empty());  // removed before its turn came
}

TEST_F(NotificationCenterTest, ExecutorDeliveryIsDroppedWhenRemovedBeforeItRuns) {
  std::deque<std::function<void()>> queue;
  // Stands in for an event loop: jobs wait in the queue until the test runs them.
  base::Executor executor = [&](std::function<void()> job) { queue.push_back(std::move(job)); };
  center_.addObserver(nullptr, "Q", record("kept"), executor);
  auto dropped = center_.addObserver(nullptr, "Q", record("dropped"), executor);
  center_.postNotificationName("Q", {{"n", 1}});
  EXPECT_TRUE(heard_.empty());
  // Removal does not take a job out of the test's queue, so a delivery already waiting has to
  // notice for itself that its observer is gone.
  center_.removeObserver(dropped);
  while (!queue.empty()) {
    queue.front()();
    queue.pop_front();
  }
  EXPECT_EQ(heard_, (std::vector<std::string>{"kept:Q"}));
}

}  // namespace
