/*
 * Turns a node tree into text and searches it, both by the same recursive walk: a node first, then
 * its children in the order Children() gives. DumpTree() gets each line from DescribeNode(), while
 * FindText() is FindInTree() with a test on labels and edit boxes. Results are plain pointers into
 * the tree, good only while those nodes live.
 */
#include "engine/TreeDump.h"

#include <cstdio>

#include "engine/EditBox.h"
#include "engine/Label.h"
#include "engine/Node.h"

namespace engine {
namespace {

void DumpInto(const Node& node, int depth, std::string& out) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += DescribeNode(node);
    out += '\n';
    for (const auto& child : node.Children()) {
        DumpInto(*child, depth + 1, out);
    }
}

void Collect(Node& node, const std::function<bool(Node&)>& match, std::vector<Node*>& out) {
    if (match(node)) {
        out.push_back(&node);
    }
    for (const auto& child : node.Children()) {
        Collect(*child, match, out);
    }
}

}  // namespace

std::string DescribeNode(const Node& node) {
    // snprintf cuts what does not fit, so an overlong kind is shortened. Each piece is copied into
    // `line` before the buffer is reused.
    char buffer[160];
    Vec2 p = node.Position();
    std::snprintf(buffer, sizeof buffer, "%s tag=%d pos=(%g,%g)", node.Kind(), node.Tag(), p.x,
                  p.y);
    std::string line = buffer;
    // A zero z-order is left out, so no z field means 0.
    if (node.LocalZOrder() != 0) {
        std::snprintf(buffer, sizeof buffer, " z=%d", node.LocalZOrder());
        line += buffer;
    }
    std::snprintf(buffer, sizeof buffer, " visible=%d opacity=%d", node.IsVisible() ? 1 : 0,
                  node.Opacity());
    line += buffer;
    node.DescribeInto(line);
    return line;
}

std::string DumpTree(const Node& root) {
    std::string out;
    DumpInto(root, 0, out);
    return out;
}

std::vector<Node*> FindInTree(Node& root, const std::function<bool(Node&)>& match) {
    std::vector<Node*> found;
    Collect(root, match, found);
    return found;
}

Node* FindText(Node& root, const std::string& text) {
    auto found = FindInTree(root, [&](Node& n) {
        if (auto* label = dynamic_cast<Label*>(&n)) {
            return label->String() == text;
        }
        if (auto* box = dynamic_cast<EditBox*>(&n)) {
            return box->Text() == text;
        }
        return false;
    });
    // The walk gathers every match before this takes the first; a parent comes before its
    // children.
    return found.empty() ? nullptr : found.front();
}

}  // namespace engine
