#include "scene/ActionPool.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/Actions.h"
#include "engine/EngineTestSupport.h"

namespace {

using engine::Ref;
using engine::Sprite;

struct State {
    float x, y, scaleX, scaleY;
    bool operator==(const State&) const = default;
};

class ActionPoolTest : public enginetest::EngineTest {
protected:
    Ref<Sprite> Place() {
        Ref<Sprite> node = Sprite::Create("blank.png");
        node->SetPosition(40.5f, 12.25f);
        scene->AddChild(node);
        return node;
    }
    static State Of(const Sprite& node) {
        return {node.Position().x, node.Position().y, node.ScaleX(), node.ScaleY()};
    }
    // The node's states over `ticks` ticks of 1/60 s, now and then a longer one.
    std::vector<State> Trace(const Sprite& node, int ticks) {
        std::vector<State> states;
        for (int tick = 0; tick < ticks; ++tick) {
            director->Tick(tick % 7 == 6 ? 0.04 : 1.0 / 60);
            states.push_back(Of(node));
        }
        return states;
    }
};

ActionPool::Actions Bump() {
    return {engine::Sequence::Create(
        {engine::MoveBy::Create(0.1, {20, 0}), engine::MoveBy::Create(0.1, {-20, 0})})};
}

TEST_F(ActionPoolTest, AnEndedSetRunsAgainAsANewOneWouldAndARunningOneIsNeverTaken) {
    ActionPool pool;
    Ref<Sprite> node = Place();
    const ActionPool::Actions& first = pool.Take(1, Bump);
    node->RunAction(first[0]);
    Trace(*node, 3);
    const ActionPool::Actions& second = pool.Take(1, Bump);  // the first still runs
    EXPECT_NE(second[0].get(), first[0].get());
    EXPECT_NE(pool.Take(2, Bump)[0].get(), first[0].get());  // another key, sets of its own
    Trace(*node, 20);

    // Ended: taken again, and it moves a node as a new set moves another.
    const ActionPool::Actions& again = pool.Take(1, Bump);
    ASSERT_EQ(again[0].get(), first[0].get());
    Ref<Sprite> fresh = Place();
    node->SetPosition(40.5f, 12.25f);
    node->RunAction(again[0]);
    fresh->RunAction(Bump()[0]);
    std::vector<State> reused, made;
    for (int tick = 0; tick < 20; ++tick) {
        director->Tick(1.0 / 60);
        reused.push_back(Of(*node));
        made.push_back(Of(*fresh));
    }
    EXPECT_TRUE(reused == made);

    // A set whose node left before it ended can be taken again too.
    node->RunAction(pool.Take(1, Bump)[0]);
    Trace(*node, 2);
    node->RemoveFromParent();
    EXPECT_EQ(pool.Take(1, Bump)[0].get(), first[0].get());
}

// A squash starts late by a delay in front of its two steps: the steps in the delay's sequence
// run as the same steps in a sequence of their own behind the delay did.
TEST_F(ActionPoolTest, StepsBehindADelayInOneSequenceRunAsTheirOwnSequenceBehindIt) {
    const auto steps = [] {
        return std::vector<Ref<engine::Action>>{engine::ScaleTo::Create(0.1, 0.987f, 1.0f),
                                                engine::ScaleTo::Create(0.1, 1.0f, 1.0f)};
    };
    std::vector<State> traces[2];
    for (int flat = 0; flat < 2; ++flat) {
        Ref<Sprite> node = Place();
        std::vector<Ref<engine::Action>> parts{engine::DelayTime::Create(0.1)};
        if (flat == 1) {
            for (auto& step : steps()) {
                parts.push_back(step);
            }
        } else {
            parts.push_back(engine::Sequence::Create(steps()));
        }
        node->RunAction(engine::Sequence::Create(parts));
        traces[flat] = Trace(*node, 30);
        EXPECT_EQ(node->NumberOfRunningActions(), 0u);
    }
    EXPECT_TRUE(traces[0] == traces[1]);
}

}  // namespace
