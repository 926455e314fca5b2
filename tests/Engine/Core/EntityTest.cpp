#include "QNBaseEntity.h"
#include "QNBaseUnit.h"
#include "QNCallback.h"
#include "QNPlanetaryCallback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A satellite that records what it hears and can run an action from inside its callback.
struct Listener : _QNBaseEntity {
    std::vector<int> heard;
    std::vector<void*> arguments;
    std::function<void()> onHeard;
    int* destructions = nullptr;

    ~Listener() override
    {
        if (destructions)
            ++*destructions;
    }
    void Heard(_QNBaseEntity*, _QNBaseEntity*, int eventId, void* argument)
    {
        heard.push_back(eventId);
        arguments.push_back(argument);
        if (onHeard)
            onHeard();
    }
    _QNPlanetaryCallback* Callback() { return new _QNDefaultPlanetaryCallback<Listener>(this, &Listener::Heard); }
};

// Counts its own deletions, to check ownership.
struct CountedCallback : _QNPlanetaryCallback {
    int* deleted;
    int* invoked;
    CountedCallback(int* d, int* i) : deleted(d), invoked(i) {}
    ~CountedCallback() override { ++*deleted; }
    void Invoke(_QNBaseEntity*, _QNBaseEntity*, int, void*) override { ++*invoked; }
    void* GetTarget() const override { return nullptr; }
};

} // namespace

TEST(Entity, SubscribeAttachesAFreeSatelliteAndFireNowCallsOnceWithNull)
{
    _QNBaseEntity planet;
    Listener satellite;
    int argument = 0;
    planet.Subscribe(&satellite, satellite.Callback(), 7, true);
    EXPECT_EQ(satellite.GetPlanet(), &planet);
    EXPECT_EQ(planet.GetSatellites().count(&satellite), 1u);
    ASSERT_EQ(satellite.heard, std::vector<int>({7}));
    EXPECT_EQ(satellite.arguments[0], nullptr);

    planet.Notify(7, &argument);
    planet.Notify(8, &argument);
    EXPECT_EQ(satellite.heard, std::vector<int>({7, 7}));
    EXPECT_EQ(satellite.arguments[1], &argument);
}

TEST(Entity, DestroyedSatelliteIsNoLongerNotified)
{
    _QNBaseEntity planet;
    int destructions = 0;
    {
        Listener satellite;
        satellite.destructions = &destructions;
        planet.Subscribe(&satellite, satellite.Callback(), 1, false);
    }
    EXPECT_EQ(destructions, 1);
    EXPECT_TRUE(planet.GetSatellites().empty());
    planet.Notify(1, nullptr); // would reach freed memory under the sanitizer
}

TEST(Entity, DestroyedPlanetFreesItsSatellitesAndDeletesItsCallbacks)
{
    int deleted = 0, invoked = 0;
    Listener a, b;
    {
        _QNBaseEntity planet;
        planet.Subscribe(&a, new CountedCallback(&deleted, &invoked), 1, false);
        planet.Subscribe(&b, new CountedCallback(&deleted, &invoked), 2, false);
    }
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(a.GetPlanet(), nullptr);
    EXPECT_EQ(b.GetPlanet(), nullptr);
}

TEST(Entity, ReplacingACallbackDeletesTheEarlierOneAndUnsubscribeDeletesIt)
{
    int deleted = 0, invoked = 0;
    _QNBaseEntity planet;
    Listener satellite;
    auto* first = new CountedCallback(&deleted, &invoked);
    planet.Subscribe(&satellite, first, 3, false);
    planet.Subscribe(&satellite, first, 3, false); // the same object again: kept, not deleted
    EXPECT_EQ(deleted, 0);
    planet.Subscribe(&satellite, new CountedCallback(&deleted, &invoked), 3, false);
    EXPECT_EQ(deleted, 1);
    planet.Notify(3, nullptr);
    EXPECT_EQ(invoked, 1);
    planet.Unsubscribe(&satellite, 3);
    EXPECT_EQ(deleted, 2);
    planet.Unsubscribe(&satellite, 3); // nothing left: nothing happens
    planet.Notify(3, nullptr);
    EXPECT_EQ(invoked, 1);
}

TEST(Entity, NotifyRunsInAscendingSatelliteAddressOrder)
{
    _QNBaseEntity planet;
    std::vector<std::unique_ptr<Listener>> satellites;
    std::vector<_QNBaseEntity*> order;
    for (int i = 0; i < 8; ++i)
        satellites.push_back(std::make_unique<Listener>());
    for (auto& s : satellites) {
        Listener* self = s.get();
        s->onHeard = [&order, self] { order.push_back(self); };
        planet.Subscribe(self, self->Callback(), 5, false);
    }
    planet.Notify(5, nullptr);
    ASSERT_EQ(order.size(), satellites.size());
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), std::less<_QNBaseEntity*>()));
}

TEST(Entity, RemoveSatelliteDropsItsCallbacksUnderEveryEvent)
{
    _QNBaseEntity planet;
    Listener satellite;
    planet.Subscribe(&satellite, satellite.Callback(), 1, false);
    planet.Subscribe(&satellite, satellite.Callback(), 2, false);
    planet.RemoveSatellite(&satellite);
    EXPECT_EQ(satellite.GetPlanet(), nullptr);
    planet.Notify(1, nullptr);
    planet.Notify(2, nullptr);
    EXPECT_TRUE(satellite.heard.empty());
}

TEST(EntityDeathTest, RemovingAnotherPlanetsSatelliteStopsTheProgram)
{
    _QNBaseEntity planet, other;
    _QNBaseEntity satellite;
    other.AddSatellite(&satellite);
    EXPECT_DEATH(planet.RemoveSatellite(&satellite), "satellite->GetPlanet\\(\\) == this.*RemoveSatellite.*QNBaseEntity");
}

// A satellite of one planet that listens to a second planet: its death must clean the second
// planet's tables as well, or the second planet calls into freed memory.
TEST(Entity, SatelliteOfAnotherPlanetIsUnsubscribedWhenDestroyed)
{
    _QNBaseEntity home, second;
    int deleted = 0, invoked = 0;
    {
        Listener satellite;
        home.AddSatellite(&satellite);
        second.Subscribe(&satellite, new CountedCallback(&deleted, &invoked), 4, false);
        EXPECT_EQ(satellite.GetPlanet(), &home); // stays with its own planet
        second.Notify(4, nullptr);
        EXPECT_EQ(invoked, 1);
    }
    EXPECT_EQ(deleted, 1);
    second.Notify(4, nullptr);
    EXPECT_EQ(invoked, 1);
}

// The reverse order: the second planet dies first; the satellite must not reach back into it.
TEST(Entity, ForeignPlanetDyingFirstIsForgottenBySatellite)
{
    _QNBaseEntity home;
    auto satellite = std::make_unique<Listener>();
    home.AddSatellite(satellite.get());
    {
        _QNBaseEntity second;
        second.Subscribe(satellite.get(), satellite->Callback(), 1, false);
    }
    satellite.reset(); // would touch the dead planet under the sanitizer
    SUCCEED();
}

TEST(Entity, NotifySkipsCallbacksRemovedDuringTheWalk)
{
    // Whatever address order the three get, the first one called removes the other two, in all
    // the ways a callback can: unsubscribing, removing the satellite, destroying it (way 3 also
    // destroys itself).
    for (int way = 0; way < 4; ++way) {
        _QNBaseEntity planet;
        std::vector<std::unique_ptr<Listener>> satellites;
        for (int i = 0; i < 3; ++i)
            satellites.push_back(std::make_unique<Listener>());
        int calls = 0;
        for (auto& s : satellites) {
            Listener* self = s.get();
            s->onHeard = [&, self] {
                if (++calls > 1)
                    return;
                for (auto& other : satellites) {
                    if (other.get() == self)
                        continue;
                    if (way == 0)
                        planet.Unsubscribe(other.get(), 9);
                    else if (way == 1)
                        planet.RemoveSatellite(other.get());
                }
                if (way >= 2) {
                    for (auto& other : satellites)
                        if (other.get() != self)
                            other.reset();
                }
                if (way == 3) {
                    std::unique_ptr<Listener>* mine = nullptr;
                    for (auto& other : satellites)
                        if (other.get() == self)
                            mine = &other;
                    mine->reset(); // deletes this lambda too: nothing of it may be touched after
                    return;
                }
            };
            planet.Subscribe(self, self->Callback(), 9, false);
        }
        planet.Notify(9, nullptr);
        EXPECT_EQ(calls, 1) << "way " << way;
    }
}

TEST(Entity, CallbackMayUnsubscribeItselfAndSubscribeOthersDuringNotify)
{
    _QNBaseEntity planet;
    Listener self, late;
    self.onHeard = [&] {
        planet.Unsubscribe(&self, 2);
        planet.Subscribe(&late, late.Callback(), 2, false);
    };
    planet.Subscribe(&self, self.Callback(), 2, false);
    planet.Notify(2, nullptr);
    EXPECT_EQ(self.heard.size(), 1u);
    EXPECT_TRUE(late.heard.empty()); // added during the walk: from the next notify on
    planet.Notify(2, nullptr);
    EXPECT_EQ(self.heard.size(), 1u);
    EXPECT_EQ(late.heard.size(), 1u);
}

TEST(Entity, PlanetDestroyedInsideItsOwnNotifyStopsTheWalk)
{
    auto planet = std::make_unique<_QNBaseEntity>();
    Listener a, b;
    int calls = 0;
    a.onHeard = b.onHeard = [&] {
        ++calls;
        planet.reset();
    };
    planet->Subscribe(&a, a.Callback(), 1, false);
    planet->Subscribe(&b, b.Callback(), 1, false);
    planet->Notify(1, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(a.GetPlanet(), nullptr);
    EXPECT_EQ(b.GetPlanet(), nullptr);
}

// Attaching to a second planet without detaching first must not leave the first planet holding
// the satellite (it would write into it after the satellite died).
TEST(Entity, AddingASatelliteOfAnotherPlanetMovesIt)
{
    _QNBaseEntity first, second;
    int deleted = 0, invoked = 0;
    {
        auto moving = std::make_unique<Listener>();
        first.Subscribe(moving.get(), new CountedCallback(&deleted, &invoked), 1, false);
        second.AddSatellite(moving.get());
        EXPECT_EQ(moving->GetPlanet(), &second);
        EXPECT_EQ(first.GetSatellites().count(moving.get()), 0u);
        EXPECT_EQ(deleted, 1); // its callbacks on the first planet went with it
    }
    EXPECT_TRUE(second.GetSatellites().empty());
    first.AddSatellite(&first); // an entity is never its own satellite
    EXPECT_EQ(first.GetPlanet(), nullptr);
}

TEST(Entity, EntityMayListenToItself)
{
    auto entity = std::make_unique<Listener>();
    entity->Subscribe(entity.get(), entity->Callback(), 6, false);
    EXPECT_EQ(entity->GetPlanet(), nullptr);
    entity->Notify(6, nullptr);
    EXPECT_EQ(entity->heard, std::vector<int>({6}));
    entity.reset(); // cleans its own tables once
}

TEST(Entity, FlagsAndUnitFields)
{
    _QNBaseUnit unit;
    EXPECT_EQ(unit.GetFlags(), 0u);
    EXPECT_EQ(unit.SetFlag(0x14, true), &unit);
    unit.SetFlag(0x4, false);
    EXPECT_EQ(unit.GetFlags(), 0x10u);
    EXPECT_EQ(unit.SetId(-5)->SetKind(1ll << 40), &unit);
    EXPECT_EQ(unit.GetId(), -5);
    EXPECT_EQ(unit.GetKind(), 1ll << 40);
}

TEST(Callback, NullTargetOrMethodDoesNothing)
{
    struct Target {
        int calls = 0;
        void Hit(void*) { ++calls; }
    } target;
    _QNDefaultCallback<Target> nullTarget(nullptr, &Target::Hit);
    nullTarget.Invoke(nullptr);
    EXPECT_EQ(nullTarget.GetTarget(), nullptr);
    _QNDefaultCallback<Target> nullMethod(&target, nullptr);
    nullMethod.Invoke(nullptr);
    _QNDefaultCallback<Target> bound(&target, &Target::Hit);
    bound.Invoke(nullptr);
    EXPECT_EQ(target.calls, 1);
    EXPECT_EQ(bound.GetTarget(), &target);

    _QNDefaultPlanetaryCallback<Listener> nullPlanetary(nullptr, &Listener::Heard);
    nullPlanetary.Invoke(nullptr, nullptr, 0, nullptr);
}
