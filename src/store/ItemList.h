#pragma once

#include <memory>
#include <vector>

// A list-valued record field in memory: shared item objects (screens and battle teams keep items
// alive while the record list changes), in list order.
template <class Item>
using ItemList = std::vector<std::shared_ptr<Item>>;
