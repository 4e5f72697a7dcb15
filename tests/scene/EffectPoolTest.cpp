#include "scene/EffectPool.h"

#include <gtest/gtest.h>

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
        effect.node->RunAction(effect.action);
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

TEST_F(EffectPoolTest, AnEffectSomethingElseStillHoldsIsNotTaken) {
    EffectPool<Sprite> pool;
    Ref<Sprite> held = Show(pool, "fade", 10);
    Ticks(12);
    ASSERT_EQ(held->Parent(), nullptr);
    EXPECT_NE(Show(pool, "fade", 20), held.get());
}

}  // namespace
