#include "scene/EffectPool.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/Actions.h"
#include "engine/EngineTestSupport.h"

namespace {

using engine::Ref;
using engine::Sprite;

class EffectPoolTest : public enginetest::EngineTest {
protected:
    void Ticks(int count) { Run(count / 60.0); }

    // A fading effect of 0.1 s on the scene, at `x`, as a strike shows one.
    Sprite* Show(EffectPool<Sprite>& pool, const char* kind, float x) {
        const auto effect = pool.Take(
            kind, [] { return Sprite::Create("blank.png"); },
            [](engine::Node*) -> Ref<engine::Action> {
                return engine::Sequence::Create(
                    {engine::FadeOut::Create(0.1), engine::RemoveSelf::Create()});
            });
        effect.node->SetPosition(x, 0);
        effect.Run();
        scene->AddChild(effect.node, 3);
        return effect.node.get();
    }
};

TEST_F(EffectPoolTest, AnEndedEffectRunsAgainAsANewOneWouldAndARunningOneIsNeverTaken) {
    EffectPool<Sprite> pool;
    Sprite* first = Show(pool, "fade", 10);
    Sprite* second = Show(pool, "fade", 20);
    EXPECT_NE(first, second);
    Ticks(2);
    EXPECT_LT(first->Opacity(), 255);
    // Another kind has effects of its own.
    Sprite* other = Show(pool, "other", 30);
    EXPECT_NE(other, first);
    EXPECT_NE(other, second);

    Ticks(10);
    ASSERT_EQ(scene->ChildCount(), 0u);
    Sprite* again = Show(pool, "fade", 40);
    EXPECT_EQ(again, first);
    // The look of a fresh effect (opacity back to full), and the caller's position.
    EXPECT_EQ(again->Opacity(), 255);
    EXPECT_EQ(again->Position(), (engine::Vec2{40, 0}));
    EXPECT_EQ(Show(pool, "fade", 50), second);
    EXPECT_NE(Show(pool, "fade", 60), first);

    // It fades and leaves on the same ticks as the first time.
    Ticks(2);
    const auto fading = again->Opacity();
    Ticks(5);
    EXPECT_LT(again->Opacity(), fading);
    Ticks(5);
    EXPECT_EQ(again->Parent(), nullptr);
    EXPECT_EQ(scene->ChildCount(), 0u);
}

TEST_F(EffectPoolTest, EachKindKeepsItsOwnEffectsAmongMoreKindsThanItLooksAtFirst) {
    // More kinds than the pool keeps at hand, in turns and out of turn, names of one length
    // that differ in their last letter: an ended effect is only ever taken again by its kind.
    EffectPool<Sprite> pool;
    const std::string names[] = {"kind 0", "kind 1", "kind 2", "kind 3", "kind 4", "kind 5",
                                 "kind 6", "kind 7", "kind 8", "kind 9", "kind a", "kind b"};
    std::map<Sprite*, std::string> kindOf;
    const int steps[] = {1, 5, 7, 11};  // each round takes every kind once, in its own order
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 12; ++i) {
            const std::string& name = names[(i * steps[round] + round) % 12];
            Sprite* shown = Show(pool, name.c_str(), static_cast<float>(i));
            const auto [at, made] = kindOf.emplace(shown, name);
            EXPECT_EQ(at->second, name) << "round " << round;
            EXPECT_EQ(made, round == 0) << "round " << round;
        }
        Ticks(12);
        ASSERT_EQ(scene->ChildCount(), 0u);
    }
    EXPECT_EQ(kindOf.size(), 12u);
}

TEST_F(EffectPoolTest, AnEffectSomethingElseStillHoldsIsNotTaken) {
    EffectPool<Sprite> pool;
    Ref<Sprite> held = Show(pool, "fade", 10);
    Ticks(12);
    ASSERT_EQ(held->Parent(), nullptr);
    EXPECT_NE(Show(pool, "fade", 20), held.get());
}

TEST_F(EffectPoolTest, AnEffectOfSeveralActionsIsTakenOnlyOnceNothingElseHoldsAnyOfThem) {
    EffectPool<Sprite> pool;
    Ref<engine::Action> kept;
    const auto show = [&] {
        const auto effect = pool.Take(
            "two", [] { return Sprite::Create("blank.png"); },
            [&kept](engine::Node*) -> std::vector<Ref<engine::Action>> {
                kept = Ref<engine::Action>(engine::FadeOut::Create(0.05));
                return {engine::Sequence::Create(
                            {engine::DelayTime::Create(0.1), engine::RemoveSelf::Create()}),
                        kept};
            });
        effect.Run();
        scene->AddChild(effect.node);
        return effect.node.get();
    };
    Sprite* first = show();
    Ticks(12);
    ASSERT_EQ(first->Parent(), nullptr);
    EXPECT_EQ(first->Opacity(), 0);  // both actions ran
    Sprite* second = show();         // the first's second action is still held here
    EXPECT_NE(second, first);
    Ticks(12);
    kept = nullptr;  // now nothing holds the second's; the first's is held no more either
    EXPECT_EQ(show(), first);
}

// Parts of a spawn that ends with its longest part can run side by side instead, the longest one
// followed by what came after the spawn: the node goes through the same states on the same
// ticks, to the last bit (the strikes' damage numbers float this way).
TEST_F(EffectPoolTest, ASpawnsPartsSideBySideRunAsTheSpawnDid) {
    struct State {
        float x, y, scaleX, scaleY;
        int opacity;
        bool shown;
        bool operator==(const State&) const = default;
    };
    const auto parts = [] {
        return std::vector<Ref<engine::Action>>{
            engine::MoveBy::Create(1.4, {0, 170}),
            engine::Sequence::Create({
                engine::FadeIn::Create(0.2),
                engine::ScaleTo::Create(0.15, 1.5f, 0.7f),
                engine::DelayTime::Create(0.05),
                engine::ScaleTo::Create(0.1, 1.0f, 1.0f),
                engine::DelayTime::Create(0.2),
                engine::EaseOut::Create(engine::FadeOut::Create(0.3), 1.5),
            }),
        };
    };
    // Started between ticks (a tap's strike) and during one (a timer's strike).
    for (const bool duringATick : {false, true}) {
        SCOPED_TRACE(duringATick ? "started during a tick" : "started between ticks");
        std::vector<State> trace[2];
        for (int sideBySide = 0; sideBySide < 2; ++sideBySide) {
            Ref<Sprite> node = Sprite::Create("blank.png");
            node->SetPosition(101.3f, 57.9f);
            node->SetOpacity(0);
            scene->AddChild(node);
            const auto start = [node, sideBySide, &parts] {
                auto both = parts();
                if (sideBySide == 1) {
                    node->RunAction(
                        engine::Sequence::Create({both[0], engine::RemoveSelf::Create()}));
                    node->RunAction(both[1]);
                } else {
                    node->RunAction(engine::Sequence::Create(
                        {engine::Spawn::Create(both), engine::RemoveSelf::Create()}));
                }
            };
            if (duringATick) {
                AddNode()->RunAction(engine::CallFunc::Create(start));
            } else {
                start();
            }
            for (int tick = 0; tick < 100; ++tick) {
                // The ticks of a run: 1/60 s, and now and then a longer one.
                director->Tick(tick % 17 == 16 ? 0.05 : 1.0 / 60);
                trace[sideBySide].push_back({node->Position().x, node->Position().y, node->ScaleX(),
                                             node->ScaleY(), node->Opacity(),
                                             node->Parent() != nullptr});
            }
            EXPECT_FALSE(trace[sideBySide].back().shown);
        }
        ASSERT_EQ(trace[0].size(), trace[1].size());
        for (size_t i = 0; i < trace[0].size(); ++i) {
            EXPECT_TRUE(trace[0][i] == trace[1][i]) << "tick " << i;
        }
    }
}

}  // namespace
