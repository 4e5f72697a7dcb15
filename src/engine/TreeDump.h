#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

class Node;

// A text picture of a subtree, one node per line, children indented by two spaces in drawing
// order:
//     Sprite tag=6 pos=(197,350) z=9000 visible=1 opacity=255 image="popup.png"
// Kind-specific fields (text, image, percentage ...) come from Node::DescribeInto.
std::string DumpTree(const Node& root);
// The line of one node, without indentation or children.
std::string DescribeNode(const Node& node);

// Every node of the subtree (root included, drawing order) for which `match` is true.
std::vector<Node*> FindInTree(Node& root, const std::function<bool(Node&)>& match);
// The first label (or edit box text) of the subtree showing exactly `text`, or nullptr.
Node* FindText(Node& root, const std::string& text);

}  // namespace engine
