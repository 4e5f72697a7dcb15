#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/Actions.h"
#include "engine/ProgressTimer.h"

namespace {

using namespace engine;
using enginetest::EngineTest;

class ActionTest : public EngineTest {};

TEST_F(ActionTest, DelayThenMoveIsWhereItMustBeWhateverTheTickLength) {
    for (double step : {1.0 / 60.0, 0.05, 0.25}) {
        auto node = AddNode();
        node->RunAction(Sequence::Create({DelayTime::Create(0.5), MoveBy::Create(1.0, {100, 0})}));
        Run(0.25, step);
        EXPECT_NEAR(node->PositionX(), 0, 1e-3) << step;
        Run(0.75, step);
        EXPECT_NEAR(node->PositionX(), 50, 1e-3) << step;
        Run(0.5, step);
        EXPECT_NEAR(node->PositionX(), 100, 1e-3) << step;
        EXPECT_EQ(node->NumberOfRunningActions(), 0u) << step;
        node->RemoveFromParent();
    }
    // One long tick carries the leftover of the delay into the move.
    auto node = AddNode();
    node->RunAction(Sequence::Create({DelayTime::Create(0.5), MoveBy::Create(1.0, {100, 0})}));
    director->Tick(1.0);
    EXPECT_NEAR(node->PositionX(), 50, 1e-3);
}

TEST_F(ActionTest, EasedMovesPassTheMidpointAtTheEasedTime) {
    struct Case {
        const char* name;
        Ref<Action> (*make)();
        double timeOfMidpoint;
    };
    const Case cases[] = {
        {"in",
         [] {
             return Ref<Action>(EaseIn::Create(MoveTo::Create(1.0, {100, 0}), 2));
         },
         std::sqrt(0.5)},
        {"out",
         [] {
             return Ref<Action>(EaseOut::Create(MoveTo::Create(1.0, {100, 0}), 2));
         },
         0.25},
        {"in-out",
         [] {
             return Ref<Action>(EaseInOut::Create(MoveTo::Create(1.0, {100, 0}), 3));
         },
         0.5},
    };
    for (const Case& c : cases) {
        auto node = AddNode();
        node->RunAction(c.make());
        director->Tick(c.timeOfMidpoint);
        EXPECT_NEAR(node->PositionX(), 50, 1e-3) << c.name;
        director->Tick(1.0);
        EXPECT_NEAR(node->PositionX(), 100, 1e-3) << c.name;
        node->RemoveFromParent();
    }
    // Back-out passes the end and settles on it.
    auto node = AddNode();
    node->RunAction(EaseBackOut::Create(MoveTo::Create(1.0, {100, 0})));
    float highest = 0;
    for (int i = 0; i < 60; ++i) {
        director->Tick(1.0 / 60.0);
        highest = std::max(highest, node->PositionX());
    }
    EXPECT_GT(highest, 105);
    EXPECT_NEAR(node->PositionX(), 100, 1e-3);
}

TEST_F(ActionTest, PropertyActionsReachTheirTargets) {
    auto sprite = Sprite::Create("x.png");
    scene->AddChild(sprite);
    sprite->SetOpacity(0);
    sprite->RunAction(Spawn::Create(
        {FadeIn::Create(1.0), ScaleTo::Create(0.5, 2.0f, 3.0f), TintTo::Create(1.0, 230, 0, 0)}));
    director->Tick(0.5);
    EXPECT_EQ(sprite->Opacity(), 128);
    EXPECT_FLOAT_EQ(sprite->ScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(sprite->ScaleY(), 3.0f);
    EXPECT_EQ(sprite->Color(), (Color3{243, 128, 128}));
    director->Tick(0.5);
    EXPECT_EQ(sprite->Opacity(), 255);
    EXPECT_EQ(sprite->Color(), (Color3{230, 0, 0}));
    EXPECT_EQ(sprite->NumberOfRunningActions(), 0u);

    sprite->RunAction(Sequence::Create({ScaleBy::Create(1.0, 0.5f), FadeTo::Create(0, 127),
                                        FadeOut::Create(1.0), Hide::Create()}));
    director->Tick(1.0);
    EXPECT_FLOAT_EQ(sprite->ScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(sprite->ScaleY(), 1.5f);
    EXPECT_EQ(sprite->Opacity(), 127);
    director->Tick(1.0);
    EXPECT_EQ(sprite->Opacity(), 0);
    EXPECT_FALSE(sprite->IsVisible());
    sprite->RunAction(Show::Create());
    director->Tick(0);
    EXPECT_TRUE(sprite->IsVisible());
}

TEST_F(ActionTest, MovesOnOneNodeStack) {
    auto node = AddNode();
    node->RunAction(MoveBy::Create(1.0, {100, 0}));
    node->RunAction(MoveBy::Create(1.0, {0, 40}));
    director->Tick(0.5);
    EXPECT_NEAR(node->PositionX(), 50, 1e-3);
    EXPECT_NEAR(node->PositionY(), 20, 1e-3);
    director->Tick(0.5);
    EXPECT_EQ(node->Position(), (Vec2{100, 40}));
}

TEST_F(ActionTest, ProgressActionsDriveTheTimer) {
    auto timer = ProgressTimer::Create(Sprite::Create("ring.png"));
    scene->AddChild(timer);
    timer->SetPercentage(20);
    timer->RunAction(
        Sequence::Create({ProgressTo::Create(1.0, 100), ProgressFromTo::Create(2.0, 100, 0)}));
    director->Tick(0.5);
    EXPECT_FLOAT_EQ(timer->Percentage(), 60);
    director->Tick(1.0);
    EXPECT_FLOAT_EQ(timer->Percentage(), 75);
    director->Tick(5.0);
    EXPECT_FLOAT_EQ(timer->Percentage(), 0);
}

TEST_F(ActionTest, RepeatsRunOncePerRoundEvenInOneLongTick) {
    auto node = AddNode();
    int fives = 0, forever = 0;
    node->RunAction(Repeat::Create(
        Sequence::Create({DelayTime::Create(0.1), CallFunc::Create([&] { ++fives; })}), 5));
    node->RunAction(RepeatForever::Create(
        Sequence::Create({DelayTime::Create(0.25), CallFunc::Create([&] { ++forever; })})));
    director->Tick(1.0);
    EXPECT_EQ(fives, 5);
    EXPECT_EQ(forever, 4);
    director->Tick(1.0);
    EXPECT_EQ(fives, 5);
    EXPECT_EQ(forever, 8);
    EXPECT_EQ(node->NumberOfRunningActions(), 1u);
}

TEST_F(ActionTest, ZeroDurationsCompleteInTheTickTheyStart) {
    auto node = AddNode();
    std::vector<std::string> order;
    // Between ticks: completes in the next tick.
    node->RunAction(Sequence::Create({CallFunc::Create([&] { order.push_back("a"); }),
                                      MoveBy::Create(0, {5, 0}),
                                      CallFunc::Create([&] { order.push_back("b"); })}));
    EXPECT_TRUE(order.empty());
    director->Tick(1.0 / 60.0);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(node->PositionX(), 5);

    // From a timer or another call back: completes before the tick ends.
    order.clear();
    node->ScheduleOnce("later", 0.1f, [&](float) {
        node->RunAction(CallFunc::Create([&] {
            order.push_back("from timer");
            node->RunAction(CallFunc::Create([&] { order.push_back("nested"); }));
        }));
    });
    director->Tick(0.1);
    EXPECT_EQ(order, (std::vector<std::string>{"from timer", "nested"}));
}

TEST_F(ActionTest, StoppingByTagAndReRunningAFinishedAction) {
    auto node = AddNode();
    auto move = MoveBy::Create(1.0, {10, 0});
    move->SetTag(7);
    node->RunAction(move);
    EXPECT_EQ(node->GetActionByTag(7), move.get());
    director->Tick(0.5);
    node->StopActionByTag(7);
    EXPECT_EQ(node->GetActionByTag(7), nullptr);
    director->Tick(1.0);
    EXPECT_NEAR(node->PositionX(), 5, 1e-3);
    node->RunAction(move);  // a stopped action may run again from its start
    director->Tick(1.0);
    EXPECT_NEAR(node->PositionX(), 15, 1e-3);
}

// Someone may keep a part of a composite (an ease's move, a sequence's step) and run it again
// after the composite has been stopped and released.
TEST_F(ActionTest, APartOfAReleasedCompositeMayRunAgain) {
    struct Case {
        const char* name;
        Ref<Action> (*wrap)(Ref<Action> part);
    };
    const Case cases[] = {
        {"sequence",
         [](Ref<Action> p) {
             return Ref<Action>(Sequence::Create({p, DelayTime::Create(1.0)}));
         }},
        {"spawn",
         [](Ref<Action> p) {
             return Ref<Action>(Spawn::Create({p, DelayTime::Create(2.0)}));
         }},
        {"repeat", [](Ref<Action> p) { return Ref<Action>(Repeat::Create(p, 3)); }},
        {"forever", [](Ref<Action> p) { return Ref<Action>(RepeatForever::Create(p)); }},
        {"ease", [](Ref<Action> p) { return Ref<Action>(EaseIn::Create(p, 2)); }},
        {"nested",
         [](Ref<Action> p) {
             return Ref<Action>(Repeat::Create(Sequence::Create({p, DelayTime::Create(1.0)}), 2));
         }},
    };
    for (const Case& c : cases) {
        auto node = AddNode();
        Ref<Action> move = MoveBy::Create(1.0, {10, 0});
        node->RunAction(c.wrap(move));
        director->Tick(0.5);
        node->StopAllActions();
        director->Tick(0.1);  // the stopped composite is released
        float before = node->PositionX();
        EXPECT_EQ(node->RunAction(move), move.get()) << c.name;
        director->Tick(1.0);
        EXPECT_NEAR(node->PositionX(), before + 10, 1e-3) << c.name;
        node->RemoveFromParent();
    }
}

// The callbacks of a removed node never run, however the removal happens; ASan checks that
// nothing touches freed nodes or actions on the way.
TEST_F(ActionTest, NoCallbackOfARemovedNodeEverRuns) {
    int ran = 0;
    {
        auto node = AddNode();
        node->RunAction(
            Sequence::Create({DelayTime::Create(1.0), CallFunc::Create([&] { ++ran; })}));
        node->Schedule("t", 0.5f, [&](float) { ++ran; });
        director->Tick(0.25);
        node->RemoveFromParent();
    }  // destroyed here
    {
        // Kept alive by someone, but removed: still silent.
        auto kept = AddNode();
        kept->RunAction(
            Sequence::Create({DelayTime::Create(1.0), CallFunc::Create([&] { ++ran; })}));
        kept->RemoveFromParent();
        director->Tick(2.0);
    }
    // A child of a removed subtree.
    auto parent = AddNode();
    auto child = AddNode(parent.get());
    child->RunAction(Sequence::Create({DelayTime::Create(0.5), CallFunc::Create([&] { ++ran; })}));
    parent->RemoveFromParent();
    child.reset();
    parent.reset();
    director->Tick(1.0);

    // Removed by its own sequence, or by a sibling's call back in the same tick.
    auto self = AddNode();
    self->RunAction(Sequence::Create({RemoveSelf::Create(), CallFunc::Create([&] { ++ran; })}));
    auto victim = AddNode();
    auto killer = AddNode();
    Node* victimRaw = victim.get();
    killer->RunAction(Sequence::Create({DelayTime::Create(0.5), CallFunc::Create([victimRaw] {
                                            victimRaw->RemoveFromParent();
                                        })}));
    victim->RunAction(Sequence::Create({DelayTime::Create(0.5), CallFunc::Create([&] { ++ran; })}));
    victim->Schedule("t", 0.5f, [&](float) { ++ran; });
    self.reset();
    victim.reset();
    director->Tick(1.0);
    EXPECT_EQ(self.get(), nullptr);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(scene->ChildCount(), 1u);  // only the killer is left
}

TEST_F(ActionTest, ANodeReleasedWithoutRemovalTakesItsActionsWithIt) {
    int ran = 0;
    {
        auto orphan = Node::Create();  // never added anywhere
        orphan->RunAction(
            Sequence::Create({DelayTime::Create(0.1), CallFunc::Create([&] { ++ran; })}));
        orphan->Schedule("t", 0.1f, [&](float) { ++ran; });
    }
    director->Tick(1.0);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(director->GetActionManager().NodeCount(), 0u);
    EXPECT_EQ(director->GetScheduler().Count(), 0u);
}

}  // namespace

namespace {

// The state an action can change on a node, compared bit for bit.
struct Look {
    Vec2 position;
    float scaleX, scaleY, percent;
    std::uint8_t opacity;
    Color3 color;
    bool operator==(const Look&) const = default;
};

Look LookOf(const ProgressTimer& node) {
    return {node.Position(),   node.ScaleX(),  node.ScaleY(),
            node.Percentage(), node.Opacity(), node.Color()};
}

}  // namespace

// A tick of a running action first tries the steady step (no part ends, nothing calls out) and
// takes the full step when that declines. Both ways must leave every node and every call back
// exactly where full steps alone leave them, tick for tick, through restarts and outside updates.
TEST_F(ActionTest, SteadyStepsLeaveEverythingWhereFullStepsDo) {
    using Make = std::function<Ref<Action>(std::vector<int> & calls, const int& tick)>;
    const std::vector<std::pair<const char*, Make>> trees = {
        {"floating number",
         [](std::vector<int>& calls, const int& tick) -> Ref<Action> {
             return Sequence::Create({
                 Spawn::Create(
                     {MoveBy::Create(1.4, {0, 170}),
                      Sequence::Create({FadeIn::Create(0.2), ScaleTo::Create(0.15, 1.5f, 0.7f),
                                        DelayTime::Create(0.05), ScaleTo::Create(0.1, 1.0f, 1.0f),
                                        DelayTime::Create(0.2),
                                        EaseOut::Create(FadeOut::Create(0.3), 1.5)})}),
                 CallFunc::Create([&calls, &tick] { calls.push_back(tick); }),
             });
         }},
        {"repeated",
         [](std::vector<int>& calls, const int& tick) -> Ref<Action> {
             return Repeat::Create(
                 Sequence::Create({MoveBy::Create(0.3, {7, -3}),
                                   EaseInOut::Create(ScaleBy::Create(0.25, 1.1f), 2.0),
                                   CallFunc::Create([&calls, &tick] { calls.push_back(tick); }),
                                   DelayTime::Create(0.1)}),
                 3);
         }},
        {"forever",
         [](std::vector<int>&, const int&) -> Ref<Action> {
             return RepeatForever::Create(Sequence::Create(
                 {FadeOut::Create(0.5), FadeIn::Create(0.5), DelayTime::Create(1.0),
                  TintTo::Create(0.2, 10, 200, 30), ProgressFromTo::Create(0.4, 0, 80)}));
         }},
        {"spawned",
         [](std::vector<int>&, const int&) -> Ref<Action> {
             return Spawn::Create(
                 {MoveTo::Create(0.9, {40, 50}),
                  Sequence::Create({DelayTime::Create(0), MoveBy::Create(0.5, {-3, 9})}),
                  EaseBackOut::Create(MoveBy::Create(1.2, {11, 0})), ProgressTo::Create(2.0, 90)});
         }},
        {"eased sequence",
         [](std::vector<int>& calls, const int& tick) -> Ref<Action> {
             return Sequence::Create(
                 {DelayTime::Create(0.2),
                  EaseIn::Create(Sequence::Create(
                                     {MoveBy::Create(0.5, {30, 0}),
                                      CallFunc::Create([&calls, &tick] { calls.push_back(tick); }),
                                      ScaleTo::Create(0.5, 2.0f)}),
                                 2.0),
                  ProgressTo::Create(0.5, 50)});
         }},
    };
    // Steady ticks, ticks that end parts, a long tick ending several, an empty one.
    std::vector<double> ticks(150, 1.0 / 60.0);
    ticks[20] = 0.05;
    ticks[40] = 0;
    ticks[70] = 0.7;
    ticks[100] = 0.25;

    for (const auto& [name, make] : trees) {
        int tick = 0;
        std::vector<int> steadyCalls, fullCalls;
        auto steadyNode = ProgressTimer::Create(Sprite::Create("ring.png"));
        auto fullNode = ProgressTimer::Create(Sprite::Create("ring.png"));
        scene->AddChild(steadyNode);
        scene->AddChild(fullNode);
        Ref<Action> steady = make(steadyCalls, tick);
        Ref<Action> full = make(fullCalls, tick);
        int steadySteps = 0;
        for (int round = 0; round < 2; ++round) {
            // The second round restarts both, as a pooled effect does, from where they stopped.
            steady->Start(steadyNode.get(), steady.get());
            full->Start(fullNode.get(), full.get());
            for (tick = 0; tick < static_cast<int>(ticks.size()); ++tick) {
                if (tick == 30) {
                    // Moved on from outside, between ticks.
                    steady->Update(0.6);
                    full->Update(0.6);
                }
                if (steady->IsDone() != full->IsDone()) {
                    break;
                }
                if (steady->IsDone()) {
                    continue;
                }
                double left = -1;
                if (steady->StepSteadily(ticks[tick])) {
                    ++steadySteps;
                } else {
                    left = steady->Step(ticks[tick]);
                }
                double fullLeft = full->Step(ticks[tick]);
                ASSERT_EQ(left < 0, fullLeft < 0) << name << " tick " << tick;
                if (left >= 0) {
                    EXPECT_EQ(left, fullLeft) << name << " tick " << tick;
                }
                ASSERT_EQ(LookOf(*steadyNode), LookOf(*fullNode)) << name << " tick " << tick;
            }
            EXPECT_EQ(steady->IsDone(), full->IsDone()) << name;
        }
        EXPECT_EQ(steadyCalls, fullCalls) << name;
        // The ticks without an end in them go the steady way.
        EXPECT_GT(steadySteps, 15) << name;
    }
}

TEST_F(ActionTest, EasesGivePowsResultsToTheBitWhateverTheyRemember) {
    // The eases remember pow's results: the same arguments come back tick after tick, others
    // push them out, and each answer must still be pow's own, bit for bit.
    std::vector<double> progress;
    for (int tick = 0; tick <= 40; ++tick) {
        progress.push_back(tick / 40.0);
    }
    for (int i = 0; i < 3000; ++i) {
        progress.push_back(std::fmod(i * 0.6180339887498949, 1.0));  // many, to push out
        progress.push_back(progress[static_cast<size_t>(i % 41)]);   // and the first ones again
    }
    for (double odd : {-0.0, -0.25, 1.5, 2.0, 1e-300, std::nan(""), HUGE_VAL}) {
        progress.push_back(odd);
    }
    const auto same = [](double a, double b) {
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
    };
    for (double rate : {1.5, 2.0, 2.5, 3.0}) {
        auto in = EaseIn::Create(DelayTime::Create(1), rate);
        auto out = EaseOut::Create(DelayTime::Create(1), rate);
        auto inOut = EaseInOut::Create(DelayTime::Create(1), rate);
        for (int pass = 0; pass < 2; ++pass) {
            for (double t : progress) {
                ASSERT_TRUE(same(in->Curve(t), std::pow(t, rate))) << rate << " " << t;
                ASSERT_TRUE(same(out->Curve(t), std::pow(t, 1.0 / rate))) << rate << " " << t;
                const double u = t * 2;
                const double inOutPow =
                    u < 1 ? 0.5 * std::pow(u, rate) : 1.0 - 0.5 * std::pow(2.0 - u, rate);
                ASSERT_TRUE(same(inOut->Curve(t), inOutPow)) << rate << " " << t;
            }
        }
    }
}

TEST_F(ActionTest, ACallBackThatGrowsItsNodesActionsLeavesTheRestOfTheTickInPlace) {
    // The manager reads a node's list of actions again only after a full step: a call back that
    // runs many more actions on its own node moves the list while the loop is in it.
    auto node = AddNode();
    int started = 0;
    node->RunAction(Sequence::Create({DelayTime::Create(0.1), CallFunc::Create([&] {
                                          for (int i = 0; i < 40; ++i) {
                                              node->RunAction(MoveBy::Create(1.0, {0, 1}));
                                          }
                                          ++started;
                                      })}));
    node->RunAction(MoveBy::Create(1.0, {60, 0}));
    Run(0.5, 0.05);
    EXPECT_EQ(started, 1);
    // The move after the call back stepped in every tick, the one of the call back too; the new
    // moves from the tick after it.
    EXPECT_NEAR(node->PositionX(), 30, 1e-3);
    EXPECT_NEAR(node->PositionY(), 40 * 0.4, 1e-3);
}
