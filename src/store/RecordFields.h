#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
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

// A new mark for each table made, whatever its owner type (see FieldTable::Rewrite).
inline std::uint64_t NextFieldTableMark() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

template <class Owner>
class FieldTable {
public:
    // A list member: how to write it from and read it into the owner.
    struct List {
        // Gives the list to store, written over `previous` (the list stored now, null when there
        // is none) where that can be done in place.
        std::function<std::shared_ptr<ValueArray>(Owner&, std::shared_ptr<ValueArray> previous)>
            write;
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
        std::string_view key;
        Member member;
    };

    FieldTable(std::initializer_list<Field> fields) : fields_(fields) {}

    std::size_t size() const { return fields_.size(); }

    // Writes every member into `to` in the table's order, each as Dictionary::Set does: moved to
    // the end with its new value. When `to` already ends with exactly these members in this order
    // (as every Write leaves it), that is where they are: the values are then stored in place,
    // with no entry moved or made.
    void Write(Owner& owner, Dictionary& to) const {
        if (EndsWithMembers(to)) {
            Dictionary::InPlaceWriter writer(to, true, fields_.size());
            WriteInPlace(owner, writer);
            return;
        }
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
                        std::shared_ptr<ValueArray> previous;
                        if (Value* held = to.Find(field.key)) {
                            previous = held->TakeArray();
                        }
                        SetArrayForDictionary(field.key, member.write(owner, std::move(previous)),
                                              &to);
                    } else {
                        SetIntForDictionary(field.key, member.value, &to);
                    }
                },
                field.member);
        }
    }

    // Writes `owner` into `to` in place when `to` holds exactly this table's members in this
    // order, as a Write into an empty dictionary leaves it: the same dictionary as that Write
    // makes, with only the values that changed stored again. False when `to` holds other members;
    // `to` may then be half written and must be made again. A dictionary this table wrote last
    // (MarkWritten) is known to hold its members.
    bool Rewrite(Owner& owner, Dictionary& to) const {
        const bool known = to.MembersMark() == mark_;
        if (!known && to.size() != fields_.size()) {
            return false;
        }
        Dictionary::InPlaceWriter writer(to, known, to.size());
        if (!WriteInPlace(owner, writer) || !writer.AtEnd()) {
            return false;
        }
        to.MarkMembers(mark_);
        return true;
    }

    // Marks `to`, just written by Write into an empty dictionary, as holding this table's
    // members (see Rewrite); a table that names a member twice never marks.
    void MarkWritten(Dictionary& to) const {
        if (to.size() == fields_.size()) {
            to.MarkMembers(mark_);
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
    // True when the last entries of `to` are this table's members, in this order.
    bool EndsWithMembers(const Dictionary& to) const {
        if (to.size() < fields_.size()) {
            return false;
        }
        auto entry = std::prev(to.end(), static_cast<std::ptrdiff_t>(fields_.size()));
        for (const Field& field : fields_) {
            if (entry->first != field.key) {
                return false;
            }
            ++entry;
        }
        return true;
    }

    // Every member through `writer`, in order; false at the first entry of another name.
    bool WriteInPlace(Owner& owner, Dictionary::InPlaceWriter& writer) const {
        for (const Field& field : fields_) {
            const bool written = std::visit(
                [&](const auto& member) {
                    using M = std::decay_t<decltype(member)>;
                    if constexpr (std::is_same_v<M, int Owner::*>) {
                        return writer.NextInt(field.key, owner.*member);
                    } else if constexpr (std::is_same_v<M, double Owner::*>) {
                        return writer.NextDouble(field.key, owner.*member);
                    } else if constexpr (std::is_same_v<M, bool Owner::*>) {
                        return writer.NextBool(field.key, owner.*member);
                    } else if constexpr (std::is_same_v<M, std::string Owner::*>) {
                        return writer.NextText(field.key, owner.*member);
                    } else if constexpr (std::is_same_v<M, List>) {
                        return writer.NextList(field.key,
                                               [&](std::shared_ptr<ValueArray> previous) {
                                                   return member.write(owner, std::move(previous));
                                               });
                    } else {
                        return writer.NextInt(field.key, member.value);
                    }
                },
                field.member);
            if (!written) {
                return false;
            }
        }
        return true;
    }

    std::vector<Field> fields_;
    // This table's own mark on the dictionaries it wrote: unique among all tables ever made,
    // so that a table made later at the same address cannot take another's for its own.
    std::uint64_t mark_ = NextFieldTableMark();
};

// Item objects -> item dictionaries, in list order; null items are left out. Given the list
// stored before (`previous`), the list is written over it in place when nothing else holds it
// (a copy of the record's dictionary would otherwise change with it), and so is each item
// dictionary that holds exactly the table's members: the values that did not change stay, and
// so does the text the JSON printer keeps for each item. The result is the same list as a new
// one, entry for entry.
template <class Item>
std::shared_ptr<ValueArray> ItemsToArray(const ItemList<Item>& items, const FieldTable<Item>& table,
                                         std::shared_ptr<ValueArray> previous = nullptr) {
    auto fresh = [&table](Item& item) {
        auto dic = std::make_shared<Dictionary>();
        table.Write(item, *dic);
        table.MarkWritten(*dic);
        dic->KeepPrintedText();
        return Value::Dic(std::move(dic));
    };
    std::shared_ptr<ValueArray> array = previous && previous.use_count() == 1
                                            ? std::move(previous)
                                            : std::make_shared<ValueArray>();
    std::size_t count = 0;
    for (const auto& item : items) {
        if (!item) {
            continue;
        }
        if (count == array->size()) {
            array->Add(fresh(*item));
        } else {
            Value& slot = array->at(count);
            const std::shared_ptr<Dictionary>& held = slot.DictionaryView();
            if (held && held.use_count() == 1 && table.Rewrite(*item, *held)) {
                held->KeepPrintedText();
            } else {
                slot = fresh(*item);
            }
        }
        ++count;
    }
    array->Truncate(count);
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

// A list member of a record for its FieldTable, with the table of its items.
template <class Owner, class Item>
typename FieldTable<Owner>::List ListOf(ItemList<Item> Owner::*member,
                                        const FieldTable<Item>& (*items)()) {
    return typename FieldTable<Owner>::List{
        [member, items](Owner& owner, std::shared_ptr<ValueArray> previous) {
            return ItemsToArray(owner.*member, items(), std::move(previous));
        },
        [member, items](Owner& owner, const ValueArray* array) {
            owner.*member = ArrayToItems(array, items());
        },
        [member](Owner& owner) { (owner.*member).clear(); }};
}
