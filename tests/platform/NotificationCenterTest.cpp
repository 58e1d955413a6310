/*
 * Checks how a notification center calls its subscribers: once per subscription, synchronously on
 * the posting thread, and from a snapshot taken when the post begins. Observers are identified by
 * address alone, and callbacks append to a log whose order the tests compare. The last test posts
 * from several threads while others subscribe and unsubscribe, then counts the calls and what is
 * left subscribed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

namespace kivo {
namespace {

class NotificationCenterTest : public ::testing::Test {
protected:
    // Subscribes observer to name, logging "<tag>:<name>" on every call.
    void subscribe(const void* observer, const std::string& name, const std::string& tag) {
        center.addObserver(observer, name,
                           [this, tag](const Notification& n) { log.push_back(tag + ":" + n.name); });
    }

    NotificationCenter center;
    std::vector<std::string> log;
    // Only their addresses are used; the values are never read.
    int a = 0, b = 0, c = 0, d = 0;  // observer identities
};

TEST_F(NotificationCenterTest, DuplicateSubscriptionIsCalledOncePerSubscription) {
    subscribe(&a, "n", "a");
    subscribe(&a, "n", "a");
    subscribe(&b, "n", "b");
    // Counts subscriptions, not distinct observers: two for a and one for b.
    EXPECT_EQ(center.observerCount("n"), 3u);
    center.post("n");
    EXPECT_EQ(log, (std::vector<std::string>{"a:n", "a:n", "b:n"}));

    center.removeObserver(&a, "n");  // removes both subscriptions
    log.clear();
    center.post("n");
    EXPECT_EQ(log, (std::vector<std::string>{"b:n"}));
}

TEST_F(NotificationCenterTest, RemovalByObserverForAllNamesOrOne) {
    struct Case {
        const char* label;
        std::optional<std::string> name;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {"all names", std::nullopt, {"b:x"}},
        {"one name", "x", {"a:y", "b:x"}},
        {"a name it never observed", "z", {"a:x", "a:y", "b:x"}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.label);
        // A center of its own for each case, so subscriptions left by one case do not answer in
        // the next.
        NotificationCenter fresh;
        std::vector<std::string> got;
        auto add = [&](const void* o, const std::string& name, const std::string& tag) {
            fresh.addObserver(o, name,
                              [&got, tag](const Notification& n) { got.push_back(tag + ":" + n.name); });
        };
        add(&a, "x", "a");
        add(&a, "y", "a");
        add(&b, "x", "b");
        if (tc.name) {
            fresh.removeObserver(&a, *tc.name);
        } else {
            fresh.removeObserver(&a);
        }
        fresh.post("y");
        fresh.post("x");
        // y is posted before x, so with nothing removed the calls arrive as a:y, a:x, b:x. Sorting
        // lets the expected lists ignore that order.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, tc.want);
    }
}

TEST_F(NotificationCenterTest, ChangesDuringAPostFollowTheSnapshot) {
    bool first = true;
    center.addObserver(&a, "n", [&](const Notification&) {
        log.push_back("a");
        // True on the first call only; otherwise the second post would subscribe d once more and
        // the final count would be 3.
        if (std::exchange(first, false)) {
            center.removeObserver(&c);  // later in this post's snapshot: not called
            subscribe(&d, "n", "d");    // not in the snapshot: first called next time
        }
    });
    center.addObserver(&b, "n", [&](const Notification&) {
        log.push_back("b");
        center.removeObserver(&b, "n");
    });
    subscribe(&c, "n", "c");

    center.post("n");
    // c was subscribed when the post began but is removed before its turn, and d came too late for
    // this snapshot.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    log.clear();
    center.post("n");
    // b removed itself during the first post, which leaves a and d.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "d:n"}));
    EXPECT_EQ(center.observerCount("n"), 2u);
}

TEST_F(NotificationCenterTest, DeliversObjectAndUserInfoOnThePostingThread) {
    std::vector<Notification> got;
    std::vector<std::thread::id> threads;
    center.addObserver(&a, "n", [&](const Notification& n) {
        // Kept as a copy, because it is examined after the post has returned. The vectors need no
        // lock, since the poster is joined before this thread posts.
        got.push_back(n);
        threads.push_back(std::this_thread::get_id());
    });

    int sender = 0;
    std::thread poster([&] {
        center.post("n", &sender, UserInfo{{"text", std::string("值")}, {"literal", "lit"}, {"number", 7}});
    });
    // Read before the join, after which the thread object no longer has an id.
    const auto posterId = poster.get_id();
    poster.join();
    center.post("n");
    // Empty user info must stay distinct from none at all, as the checks on got[1] and got[2]
    // show.
    center.post("n", {}, UserInfo{});

    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(threads[0], posterId);
    EXPECT_EQ(threads[1], std::this_thread::get_id());

    const Notification& full = got[0];
    // any_cast needs the exact type, so the sender has to be stored as the int* it was passed as.
    EXPECT_EQ(std::any_cast<int*>(full.object), &sender);
    EXPECT_EQ(full.text("text"), "值");
    EXPECT_EQ(full.text("literal"), "lit");
    EXPECT_EQ(full.text("number"), std::nullopt) << "not a text";
    ASSERT_NE(full.value("number"), nullptr);
    EXPECT_EQ(std::any_cast<int>(*full.value("number")), 7);
    EXPECT_EQ(full.value("missing"), nullptr);

    EXPECT_FALSE(got[1].object.has_value());
    EXPECT_FALSE(got[1].userInfo.has_value()) << "no user info";
    ASSERT_TRUE(got[2].userInfo.has_value()) << "empty user info";
    EXPECT_TRUE(got[2].userInfo->empty());
    EXPECT_EQ(got[2].text("text"), std::nullopt);
}

TEST_F(NotificationCenterTest, ConcurrentPostsWithSubscribersComingAndGoing) {
    constexpr int kPosters = 4, kChurners = 3, kPosts = 2000;
    std::atomic<int> stableCalls{0};
    // Atomic because the posters run this callback at the same time.
    center.addObserver(&a, "s", [&](const Notification&) { ++stableCalls; });

    // Holds every thread until all seven have arrived, so posting and churning overlap. The count
    // must match the threads started, or they wait forever.
    std::latch ready(kPosters + kChurners);
    std::atomic<int> postersLeft{kPosters};
    std::vector<std::thread> threads;
    for (int p = 0; p < kPosters; ++p) {
        threads.emplace_back([&] {
            ready.arrive_and_wait();
            for (int i = 0; i < kPosts; ++i) center.post("s", {}, UserInfo{{"i", i}});
            --postersLeft;
        });
    }
    // Sized once up front, so each churner's element keeps a distinct address to serve as its
    // identity.
    std::vector<int> churnIds(kChurners);
    for (int t = 0; t < kChurners; ++t) {
        threads.emplace_back([&, self = &churnIds[t]] {
            ready.arrive_and_wait();
            // Runs as long as any poster does, so subscriptions keep changing under the posts.
            while (postersLeft > 0) {
                center.addObserver(self, "s", [](const Notification& n) { (void)n.value("i"); });
                center.addObserver(self, "other", [](const Notification&) {});
                center.removeObserver(self, "s");
                center.addObserver(self, "s", [](const Notification&) {});
                // Drops both remaining subscriptions, so each round ends with none and the final
                // counts can be exact.
                center.removeObserver(self);
            }
        });
    }
    for (auto& t : threads) t.join();

    // 4 posters times 2000 posts is 8000: the steady subscriber may neither miss a call nor get
    // one twice, whatever the churners do.
    EXPECT_EQ(stableCalls, kPosters * kPosts);
    EXPECT_EQ(center.observerCount("s"), 1u);
    EXPECT_EQ(center.observerCount("other"), 0u);
}

}  // namespace
}  // namespace kivo
