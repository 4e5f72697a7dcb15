#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/Log.h"
#include "store/Dictionary.h"
#include "store/ItemList.h"

// The members of a record or of a list item as one table: member name and typed field, in the
// order they are written and read. A record's field conversions, its defaults and its item lists
// all walk the same table, so the saved order and the member names cannot drift apart.
// Stores a text field's value. Out of line on purpose: inlined into the readers of items that have
// no text field, GCC 12 followed the text branch no such item takes into the small item and
// warned (-Warray-bounds).
void AssignText(std::string& field, std::string value);

template <class Owner>
class FieldTable {
public:
    // A list member: how to write it from and read it into the owner.
    struct List {
        std::function<std::shared_ptr<ValueArray>(Owner&)> write;
        std::function<void(Owner&, const ValueArray*)> read;
        std::function<void(Owner&)> clear;
    };
    // A member that is written with a fixed value and never read back.
    struct WriteOnlyInt {
        int value;
    };
    using Member = std::variant<int Owner::*, double Owner::*, bool Owner::*, std::string Owner::*,
                                List, WriteOnlyInt>;
    struct Field {
        const char* key;
        Member member;
    };

    FieldTable(std::initializer_list<Field> fields) : fields_(fields) {}

    std::size_t size() const { return fields_.size(); }

    void Write(Owner& owner, Dictionary& to) const {
        for (const Field& field : fields_) {
            std::visit(
                [&](const auto& member) {
                    using M = std::decay_t<decltype(member)>;
                    if constexpr (std::is_same_v<M, int Owner::*>) {
                        SetIntForDictionary(field.key, owner.*member, &to);
                    } else if constexpr (std::is_same_v<M, double Owner::*>) {
                        SetDoubleForDictionary(field.key, owner.*member, &to);
                    } else if constexpr (std::is_same_v<M, bool Owner::*>) {
                        SetBoolForDictionary(field.key, owner.*member, &to);
                    } else if constexpr (std::is_same_v<M, std::string Owner::*>) {
                        SetStringForDictionary(field.key, owner.*member, &to);
                    } else if constexpr (std::is_same_v<M, List>) {
                        SetArrayForDictionary(field.key, member.write(owner), &to);
                    } else {
                        SetIntForDictionary(field.key, member.value, &to);
                    }
                },
                field.member);
        }
    }

    void Read(Owner& owner, const Dictionary& from) const {
        for (const Field& field : fields_) {
            std::visit(
                [&](const auto& member) {
                    using M = std::decay_t<decltype(member)>;
                    if constexpr (std::is_same_v<M, int Owner::*>) {
                        owner.*member = GetIntFromDictionary(field.key, &from);
                    } else if constexpr (std::is_same_v<M, double Owner::*>) {
                        owner.*member = GetDoubleFromDictionary(field.key, &from);
                    } else if constexpr (std::is_same_v<M, bool Owner::*>) {
                        owner.*member = GetBoolFromDictionary(field.key, &from);
                    } else if constexpr (std::is_same_v<M, std::string Owner::*>) {
                        AssignText(owner.*member, GetStringFromDictionary(field.key, &from));
                    } else if constexpr (std::is_same_v<M, List>) {
                        member.read(owner, GetArrayFromDictionary(field.key, &from).get());
                    }
                },
                field.member);
        }
    }

    // Every field back to its value in `fresh` (a newly constructed owner); lists emptied.
    void Reset(Owner& owner, const Owner& fresh) const {
        for (const Field& field : fields_) {
            std::visit(
                [&](const auto& member) {
                    using M = std::decay_t<decltype(member)>;
                    if constexpr (std::is_same_v<M, List>) {
                        member.clear(owner);
                    } else if constexpr (!std::is_same_v<M, WriteOnlyInt>) {
                        owner.*member = fresh.*member;
                    }
                },
                field.member);
        }
    }

private:
    std::vector<Field> fields_;
};

// Item objects -> item dictionaries, in list order.
template <class Item>
std::shared_ptr<ValueArray> ItemsToArray(const ItemList<Item>& items,
                                         const FieldTable<Item>& table) {
    auto array = std::make_shared<ValueArray>();
    for (const auto& item : items) {
        if (!item) {
            continue;
        }
        auto dic = std::make_shared<Dictionary>();
        table.Write(const_cast<Item&>(*item), *dic);
        array->Add(Value::Dic(std::move(dic)));
    }
    return array;
}

// Item dictionaries -> new item objects, in list order. A null list gives an empty one; an entry
// that is not a dictionary cannot be an item and is skipped (and logged).
template <class Item>
ItemList<Item> ArrayToItems(const ValueArray* array, const FieldTable<Item>& table) {
    ItemList<Item> items;
    if (!array) {
        return items;
    }
    items.reserve(array->size());
    for (const Value& element : *array) {
        if (!element.IsDictionary()) {
            engine::Log("record list entry is not a dictionary; skipped");
            continue;
        }
        auto item = std::make_shared<Item>();
        table.Read(*item, *element.DictionaryView());
        items.push_back(std::move(item));
    }
    return items;
}

// A list member of a record for its FieldTable.
template <class Owner, class Item>
typename FieldTable<Owner>::List ListOf(ItemList<Item> Owner::*member,
                                        std::shared_ptr<ValueArray> (*write)(const ItemList<Item>&),
                                        ItemList<Item> (*read)(const ValueArray*)) {
    return typename FieldTable<Owner>::List{
        [member, write](Owner& owner) { return write(owner.*member); },
        [member, read](Owner& owner, const ValueArray* array) { owner.*member = read(array); },
        [member](Owner& owner) { (owner.*member).clear(); }};
}
