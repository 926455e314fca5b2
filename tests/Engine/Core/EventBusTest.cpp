/*
 * Runs the bus through subscribing, unsubscribing and posting, and compares the order of calls
 * with an expected list of names. Subscribers push their name into one shared trace before their
 * reaction runs, so nested posts show up in the order they happen. The bus owns the callbacks it
 * is given, which is checked with a callback whose destructor raises a counter in the test.
 * Fixture tests get a fresh bus each, and the re-entrancy table builds one per row.
 */
#include "QNCallback.h"
#include "QNEventBus.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A subscriber whose reaction each test chooses; it writes its name into a shared trace.
struct Subscriber {
    std::string name;
    std::vector<std::string>* trace;
    std::function<void(void*)> reaction;

    void OnEvent(void* argument)
    {
        trace->push_back(name);
        if (reaction)
            reaction(argument);
    }
    // Makes a new callback per call and passes its ownership to the taker, here the bus. This
    // object is the target, so Unsubscribe is given the subscriber's address.
    _QNCallback* Callback() { return new _QNDefaultCallback<Subscriber>(this, &Subscriber::OnEvent); }
};

struct CountedCallback : _QNCallback {
    void* target;
    int* deleted;
    CountedCallback(void* t, int* d) : target(t), deleted(d) {}
    ~CountedCallback() override { ++*deleted; }
    void Invoke(void*) override {}
    void* GetTarget() const override { return target; }
};

// A bus with four subscribers writing into one trace; d starts unsubscribed.
struct World {
    _QNEventBus bus;
    std::vector<std::string> trace;
    // The subscribers keep the address of this World's trace, so a copied World would still write
    // into the original.
    Subscriber a {"a", &trace, {}}, b {"b", &trace, {}}, c {"c", &trace, {}}, d {"d", &trace, {}};
};

struct Bus : ::testing::Test, World {};

} // namespace

TEST_F(Bus, PostsInSubscriptionOrderWithTheArgument)
{
    int value = 3;
    void* seen = nullptr;
    b.reaction = [&](void* argument) { seen = argument; };
    bus.Subscribe(4, c.Callback());
    bus.Subscribe(4, b.Callback());
    bus.Subscribe(5, a.Callback());
    EXPECT_TRUE(bus.Post(4, &value));
    EXPECT_EQ(trace, std::vector<std::string>({"c", "b"}));
    EXPECT_EQ(seen, &value);
}

TEST_F(Bus, SecondCallbackOfOneTargetIsRefusedAndDeleted)
{
    int deleted = 0;
    int target = 0;
    bus.Subscribe(1, new CountedCallback(&target, &deleted));
    bus.Subscribe(1, new CountedCallback(&target, &deleted));
    EXPECT_EQ(deleted, 1);
    bus.Subscribe(2, new CountedCallback(&target, &deleted)); // another id is fine
    EXPECT_EQ(deleted, 1);
    // Deletes the first callback, which brings the count from 1 to 2; the one under id 2 has the
    // same target but stays.
    bus.Unsubscribe(1, &target);
    EXPECT_EQ(deleted, 2);
    EXPECT_FALSE(bus.IsSubscribed(1, &target));
    EXPECT_TRUE(bus.IsSubscribed(2, &target));
}

TEST_F(Bus, PostWithoutSubscribersReturnsFalse)
{
    EXPECT_FALSE(bus.Post(12, nullptr));
    bus.Subscribe(12, a.Callback());
    bus.Unsubscribe(12, &a);
    bus.Unsubscribe(12, &a); // not subscribed: nothing happens
    bus.Unsubscribe(77, &a);
    EXPECT_FALSE(bus.Post(12, nullptr));
    EXPECT_TRUE(trace.empty());
}

// Re-entrancy: what the first callback does during a post, and what that post and the next one call.
TEST(EventBus, ChangesDuringAPost)
{
    struct Case {
        const char* what;
        std::function<void(World&)> duringFirstPost;
        std::vector<std::string> firstPost;
        std::vector<std::string> secondPost;
    };
    // The rule behind the rows: a removal takes effect at once for subscribers not yet called,
    // while an addition waits for the next post. So removing c from within b gives a, b, and
    // adding d gives a, b, c first and d from the second post on.
    const Case cases[] = {
        {"unsubscribes a later one", [](World& w) { w.bus.Unsubscribe(1, &w.c); }, {"a", "b"}, {"a", "b"}},
        {"unsubscribes an earlier one", [](World& w) { w.bus.Unsubscribe(1, &w.a); }, {"a", "b", "c"}, {"b", "c"}},
        {"unsubscribes itself", [](World& w) { w.bus.Unsubscribe(1, &w.b); }, {"a", "b", "c"}, {"a", "c"}},
        {"unsubscribes all", [](World& w) { for (Subscriber* s : {&w.a, &w.b, &w.c}) w.bus.Unsubscribe(1, s); },
         {"a", "b"}, {}},
        {"subscribes a new one", [](World& w) { w.bus.Subscribe(1, w.d.Callback()); },
         {"a", "b", "c"}, {"a", "b", "c", "d"}},
        {"re-subscribes a later one", [](World& w) {
             // The returning c counts as a new subscription, so the running post skips it and the
             // next one calls it last.
             w.bus.Unsubscribe(1, &w.c);
             w.bus.Subscribe(1, w.c.Callback());
         }, {"a", "b"}, {"a", "b", "c"}},
        {"posts another id", [](World& w) { w.bus.Post(2, nullptr); }, {"a", "b", "d", "c"}, {"a", "b", "c"}},
    };
    for (const Case& test : cases) {
        World w;
        int posts = 0;
        // b acts: it sits between an earlier (a) and a later (c) subscriber.
        w.b.reaction = [&](void*) {
            if (posts == 1)
                test.duringFirstPost(w);
        };
        w.bus.Subscribe(1, w.a.Callback());
        w.bus.Subscribe(1, w.b.Callback());
        w.bus.Subscribe(1, w.c.Callback());
        w.bus.Subscribe(2, w.d.Callback());
        ++posts;
        w.bus.Post(1, nullptr);
        EXPECT_EQ(w.trace, test.firstPost) << test.what;
        w.trace.clear();
        ++posts;
        w.bus.Post(1, nullptr);
        EXPECT_EQ(w.trace, test.secondPost) << test.what;
    }
}

TEST_F(Bus, NestedPostOfTheSameIdRunsInsideTheOuterOne)
{
    int depth = 0;
    a.reaction = [&](void*) {
        // Stops the recursion: a posts again in its outer call, not in the nested one.
        if (depth++ == 0)
            bus.Post(3, nullptr);
    };
    b.reaction = [&](void*) { bus.Unsubscribe(3, &c); }; // seen by both posts
    bus.Subscribe(3, a.Callback());
    bus.Subscribe(3, b.Callback());
    bus.Subscribe(3, c.Callback());
    bus.Post(3, nullptr);
    // The outer a posts; the nested post runs a, then b, which removes c. Back in the outer post b
    // runs, and c is gone for it too.
    EXPECT_EQ(trace, std::vector<std::string>({"a", "a", "b", "b"}));
}

TEST_F(Bus, DestroyingTheBusDeletesEveryCallback)
{
    int deleted = 0;
    int t1 = 0, t2 = 0;
    {
        _QNEventBus local;
        local.Subscribe(1, new CountedCallback(&t1, &deleted));
        local.Subscribe(9, new CountedCallback(&t2, &deleted));
    }
    EXPECT_EQ(deleted, 2);
}
