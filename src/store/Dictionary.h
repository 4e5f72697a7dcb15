#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "store/Value.h"
#include "store/ValueArray.h"

// A keyed dictionary of values: the in-memory form of a saved record (and of any JSON object).
// Entries keep their order, and that order is the order of the members in the JSON text. Setting a
// member replaces any entry of that name with a new entry at the end, so a record that writes its
// members in a fixed order always stores them in that order, after any members it does not know.
class Dictionary {
public:
    using Entry = std::pair<std::string, Value>;

    Dictionary();
    // Copies the entries as they are (the values themselves are shared as a copy of a Value
    // shares them); Clone() copies deeply.
    Dictionary(const Dictionary& other);
    Dictionary& operator=(const Dictionary& other);
    Dictionary(Dictionary&& other) noexcept;
    Dictionary& operator=(Dictionary&& other) noexcept;

    // The entry of `key`, or null when there is none.
    const Value* Find(std::string_view key) const;
    Value* Find(std::string_view key);
    bool Has(std::string_view key) const { return Find(key) != nullptr; }

    void Set(std::string_view key, Value value);
    bool Remove(std::string_view key);
    void Clear();

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::list<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::list<Entry>::const_iterator end() const { return entries_.end(); }

    // Deep copy.
    std::shared_ptr<Dictionary> Clone() const;

private:
    using Position = std::list<Entry>::iterator;
    // Up to this many entries a member is found by walking the entries; a larger dictionary
    // (an object from outside can be any size) keeps a hash index.
    static constexpr std::size_t kWalkedSize = 16;

    Position Locate(std::string_view key) const;
    void BuildIndex();
    void Adopt();  // after the entries were copied or moved in: index and hint for them

    // A list, so that moving a member to the end (every save rewrites every member) costs the
    // same whatever the record's size.
    mutable std::list<Entry> entries_;
    std::unordered_map<std::string, Position> index_;
    // The entry after the last one found or set. A record writes and reads its members in the
    // same order every time, so the member asked for next is nearly always this one: found
    // without a hash or a walk.
    mutable Position hint_;
};

// Typed accessors of the records. A null dictionary or a missing member gives the absent value:
// int -1, double 0, bool false, empty text, null list, null dictionary. A number and a bool stand
// in for each other (true is 1, a non-zero number is true), which older saves rely on where a
// member changed from a flag to a counter; a member of any other kind reads as absent.
int GetIntFromDictionary(std::string_view key, const Dictionary* dic);
double GetDoubleFromDictionary(std::string_view key, const Dictionary* dic);
bool GetBoolFromDictionary(std::string_view key, const Dictionary* dic);
std::string GetStringFromDictionary(std::string_view key, const Dictionary* dic);
// Logs "return 0" when the member is absent (or not a list).
std::shared_ptr<ValueArray> GetArrayFromDictionary(std::string_view key, const Dictionary* dic);
std::shared_ptr<Dictionary> GetDicFromDictionary(std::string_view key, const Dictionary* dic);

// Setters: store a new entry of the matching kind, replacing any entry of that name. A null
// dictionary is ignored; a null list or dictionary stores a null entry.
void SetIntForDictionary(std::string_view key, int value, Dictionary* dic);
void SetDoubleForDictionary(std::string_view key, double value, Dictionary* dic);
void SetBoolForDictionary(std::string_view key, bool value, Dictionary* dic);
void SetStringForDictionary(std::string_view key, const std::string& value, Dictionary* dic);
void SetArrayForDictionary(std::string_view key, std::shared_ptr<ValueArray> value,
                           Dictionary* dic);
void SetDicForDictionary(std::string_view key, std::shared_ptr<Dictionary> value, Dictionary* dic);
