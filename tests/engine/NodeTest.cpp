/*
 * Checks the scene tree's nodes through their public calls: how children are ordered, found and
 * removed, and how position, opacity, colour and visibility combine from parent to child. Most
 * tests hang nodes under the fixture's scene, change them, and compare child tags or computed
 * values with fixed results. Two small node subclasses act from their enter and exit hooks, one to
 * remove a sibling during a removal, the other to record the order of the calls.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "EngineTestSupport.h"

namespace {

using namespace engine;
using enginetest::EngineTest;

class NodeTest : public EngineTest {};

std::vector<int> Tags(const Node& parent) {
    std::vector<int> tags;
    for (const auto& child : parent.Children()) {
        tags.push_back(child->Tag());
    }
    return tags;
}

TEST_F(NodeTest, ChildrenKeepZOrderAndArrivalForEqualZ) {
    auto parent = AddNode();
    parent->AddChild(Node::Create(), 5, 1);
    parent->AddChild(Node::Create(), 0, 2);
    parent->AddChild(Node::Create(), 5, 3);
    parent->AddChild(Node::Create(), -1, 4);
    parent->AddChild(Node::Create(), 0, 5);
    // Lowest z first, then arrival: tag 4 at -1, tags 2 and 5 at 0, tags 1 and 3 at 5.
    EXPECT_EQ(Tags(*parent), (std::vector<int>{4, 2, 5, 1, 3}));
    // A new z puts the node last among its new equals.
    parent->GetChildByTag(2)->SetLocalZOrder(5);
    EXPECT_EQ(Tags(*parent), (std::vector<int>{4, 5, 1, 3, 2}));
    // The z it already has: it keeps its place among its equals.
    parent->GetChildByTag(1)->SetLocalZOrder(5);
    EXPECT_EQ(Tags(*parent), (std::vector<int>{4, 5, 1, 3, 2}));
}

// What is read from a node's children holds while its stamp stays: every change of them (or
// of a child's tag) gives a stamp no node's children had before.
TEST_F(NodeTest, TheChildrenStampChangesWithEveryChangeOfTheChildrenAndTheirTags) {
    auto parent = AddNode();
    auto other = AddNode();
    EXPECT_EQ(parent->ChildrenStamp(), 0u);
    std::vector<std::uint64_t> seen;
    // True only if the parent's stamp was not recorded by an earlier call and differs from the
    // other node's current one. Each call records the stamp, so a second call with no change in
    // between gives false.
    const auto changed = [&] {
        const std::uint64_t stamp = parent->ChildrenStamp();
        const bool fresh = std::find(seen.begin(), seen.end(), stamp) == seen.end() &&
                           stamp != other->ChildrenStamp();
        seen.push_back(stamp);
        return fresh;
    };
    auto child = Node::Create();
    parent->AddChild(child, 0, 1);
    EXPECT_TRUE(changed());
    other->AddChild(Node::Create());
    EXPECT_FALSE(changed()) << "another node's children";
    child->SetTag(2);
    EXPECT_TRUE(changed());
    child->SetPosition(4, 5);
    child->AddChild(Node::Create());
    EXPECT_FALSE(changed()) << "neither a child nor a tag of one";
    parent->AddChild(Node::Create(), 3);
    EXPECT_TRUE(changed());
    child->SetLocalZOrder(7);
    EXPECT_TRUE(changed());
    child->RemoveFromParent();
    EXPECT_TRUE(changed());
    // The test's own pointer keeps the child alive after its removal, so its tag can still be
    // changed without a parent to notify.
    child->SetTag(3);
    EXPECT_FALSE(changed()) << "no longer its child";
    parent->AddChild(child, 0, 4);
    EXPECT_TRUE(changed());
    parent->RemoveAllChildren();
    EXPECT_TRUE(changed());
}

TEST_F(NodeTest, TagsFindAndRemoveChildren) {
    auto parent = AddNode();
    parent->AddChild(Node::Create(), 0, 6);
    parent->AddChild(Sprite::Create("a.png"), 1, 6);
    parent->AddChild(Node::Create(), 2, 7);
    EXPECT_EQ(parent->GetChildrenByTag(6).size(), 2u);
    EXPECT_EQ(parent->GetChildByTag<Sprite>(6), nullptr);  // the first tagged child is no sprite
    EXPECT_NE(dynamic_cast<Sprite*>(parent->GetChildrenByTag(6)[1]), nullptr);
    EXPECT_EQ(parent->GetChildByTag(99), nullptr);
    // Removes just the first match, the plain node at z 0; the sprite with the same tag stays,
    // hence 6 and 7 below.
    parent->RemoveChildByTag(6);
    EXPECT_EQ(Tags(*parent), (std::vector<int>{6, 7}));
    parent->AddChild(Node::Create(), 0, 6);
    parent->RemoveChildrenByTag(6);
    EXPECT_EQ(Tags(*parent), (std::vector<int>{7}));
    parent->RemoveAllChildren();
    EXPECT_EQ(parent->ChildCount(), 0u);
}

// A popup part that takes its companion (same tag) with it when it leaves.
class TakesSiblingAlong : public Node {
public:
    Node* sibling = nullptr;
    // The sibling goes while this node is still leaving, so the parent's list shrinks in the
    // middle of its own removal. The parent check skips a sibling that is already detached.
    void OnExit() override {
        if (sibling != nullptr && sibling->Parent() != nullptr) {
            sibling->RemoveFromParent();
        }
        Node::OnExit();
    }
};

TEST_F(NodeTest, RemovingByTagSurvivesAnExitThatRemovesAnotherTaggedChild) {
    auto parent = AddNode();
    auto first = Make<TakesSiblingAlong>();
    parent->AddChild(first, 0, 6);
    parent->AddChild(Node::Create(), 0, 6);
    // Taken before the tag 7 node is added, while the last child is still the second node with tag
    // 6.
    first->sibling = parent->Children().back().get();
    parent->AddChild(Node::Create(), 0, 7);
    // Drops the test's reference, so it cannot be what keeps the node alive during the removal.
    first.reset();
    parent->RemoveChildrenByTag(6);
    EXPECT_EQ(Tags(*parent), (std::vector<int>{7}));
}

TEST_F(NodeTest, AddingRefusesASecondParentOrACycle) {
    auto a = AddNode();
    auto b = AddNode(a.get());
    scene->AddChild(b);  // already has a parent
    EXPECT_EQ(b->Parent(), a.get());
    auto root = Node::Create();
    auto leaf = Node::Create();
    root->AddChild(leaf);
    leaf->AddChild(root);  // would be a cycle
    EXPECT_EQ(root->Parent(), nullptr);
    EXPECT_EQ(leaf->ChildCount(), 0u);
}

TEST_F(NodeTest, BoundingBoxesInParentAndWorldSpace) {
    auto panel = AddNode();
    panel->SetPosition(100, 200);
    panel->SetScale(2);
    auto box = AddNode(panel.get());
    box->SetContentSize({40, 20});
    box->SetAnchorPoint({0.5f, 0.5f});
    box->SetPosition(10, 10);
    box->SetScaleX(0.5f);
    // Scaled to 20 by 20 and centred on (10, 10), the box starts at (0, 0). The panel then doubles
    // it and shifts it by (100, 200) for the world box.
    EXPECT_EQ(box->BoundingBox(), Rect(0, 0, 20, 20));
    EXPECT_EQ(box->WorldBoundingBox(), Rect(100, 200, 40, 40));
    // World (120, 220) is (10, 10) in the panel, the box's anchor, which is its content centre
    // (20, 10).
    EXPECT_EQ(box->ConvertToNodeSpace({120, 220}), (Vec2{20, 10}));
    EXPECT_EQ(box->ConvertToWorldSpace({40, 20}), (Vec2{140, 240}));

    box->SetScaleX(1);
    box->SetRotation(90);  // clockwise: the 40-wide box stands up
    Rect turned = box->BoundingBox();
    EXPECT_NEAR(turned.size.width, 20, 1e-4);
    EXPECT_NEAR(turned.size.height, 40, 1e-4);
    EXPECT_NEAR(turned.MidX(), 10, 1e-4);
    // The point lies 20 right of the anchor; the clockwise turn makes that 20 down, so (10, -10)
    // in the panel and (120, 180) in the world.
    Vec2 right = box->ConvertToWorldSpace({40, 10});  // the right middle goes to the bottom
    EXPECT_NEAR(right.x, 120, 1e-3);
    EXPECT_NEAR(right.y, 180, 1e-3);
}

TEST_F(NodeTest, OpacityCascadesAndColourOnlyWhenAsked) {
    auto parent = AddNode();
    auto child = AddNode(parent.get());
    parent->SetOpacity(127);
    child->SetOpacity(127);
    // 127 * 127 / 255 is 63.25, cut to 63.
    EXPECT_EQ(child->DisplayedOpacity(), 63);
    parent->SetColor({230, 0, 0});
    EXPECT_EQ(child->DisplayedColor(), kWhite);
    parent->SetCascadeColor(true);
    EXPECT_EQ(child->DisplayedColor(), (Color3{230, 0, 0}));
    parent->SetVisible(false);
    EXPECT_TRUE(child->IsVisible());
    EXPECT_FALSE(child->IsVisibleInTree());
}

// Logs after the base call on entering but before it on leaving, so a parent's line follows its
// children's on the way in and precedes theirs on the way out. The log pointer must be set before
// the node enters a running scene, as the hooks use it unchecked.
class Tracker : public Node {
public:
    std::vector<std::string>* log = nullptr;
    void OnEnter() override {
        Node::OnEnter();
        log->push_back("enter " + std::to_string(Tag()));
    }
    void OnExit() override {
        log->push_back("exit " + std::to_string(Tag()));
        Node::OnExit();
    }
};

TEST_F(NodeTest, EnterAndExitFollowTheRunningScene) {
    std::vector<std::string> log;
    auto outer = Make<Tracker>();
    outer->log = &log;
    outer->SetTag(1);
    auto inner = Make<Tracker>();
    inner->log = &log;
    inner->SetTag(2);
    outer->AddChild(inner);
    EXPECT_TRUE(log.empty());
    scene->AddChild(outer);
    EXPECT_TRUE(inner->IsRunning());
    outer->RemoveFromParent();
    EXPECT_FALSE(inner->IsRunning());
    EXPECT_EQ(log, (std::vector<std::string>{"enter 2", "enter 1", "exit 1", "exit 2"}));
}

}  // namespace
