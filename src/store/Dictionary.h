#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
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

    Dictionary() = default;
    // Copies the entries as they are (the values themselves are shared as a copy of a Value
    // shares them); Clone() copies deeply.
    Dictionary(const Dictionary& other);
    Dictionary& operator=(const Dictionary& other);
    Dictionary(Dictionary&&) noexcept = default;
    Dictionary& operator=(Dictionary&&) noexcept = default;

    // The entry of `key`, or null when there is none.
    const Value* Find(const std::string& key) const;
    Value* Find(const std::string& key);
    bool Has(const std::string& key) const { return Find(key) != nullptr; }

    void Set(const std::string& key, Value value);
    bool Remove(const std::string& key);
    void Clear() {
        entries_.clear();
        index_.clear();
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::list<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::list<Entry>::const_iterator end() const { return entries_.end(); }

    // Deep copy.
    std::shared_ptr<Dictionary> Clone() const;

private:
    // A list, so that moving a member to the end (every save rewrites every member) costs the
    // same whatever the record's size.
    std::list<Entry> entries_;
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

// Typed accessors of the records. A null dictionary or a missing member gives the absent value:
// int -1, double 0, bool false, empty text, null list, null dictionary. A number and a bool stand
// in for each other (true is 1, a non-zero number is true), which older saves rely on where a
// member changed from a flag to a counter; a member of any other kind reads as absent.
int GetIntFromDictionary(const std::string& key, const Dictionary* dic);
double GetDoubleFromDictionary(const std::string& key, const Dictionary* dic);
bool GetBoolFromDictionary(const std::string& key, const Dictionary* dic);
std::string GetStringFromDictionary(const std::string& key, const Dictionary* dic);
// Logs "return 0" when the member is absent (or not a list).
std::shared_ptr<ValueArray> GetArrayFromDictionary(const std::string& key, const Dictionary* dic);
std::shared_ptr<Dictionary> GetDicFromDictionary(const std::string& key, const Dictionary* dic);

// Setters: store a new entry of the matching kind, replacing any entry of that name. A null
// dictionary is ignored; a null list or dictionary stores a null entry.
void SetIntForDictionary(const std::string& key, int value, Dictionary* dic);
void SetDoubleForDictionary(const std::string& key, double value, Dictionary* dic);
void SetBoolForDictionary(const std::string& key, bool value, Dictionary* dic);
void SetStringForDictionary(const std::string& key, const std::string& value, Dictionary* dic);
void SetArrayForDictionary(const std::string& key, std::shared_ptr<ValueArray> value,
                           Dictionary* dic);
void SetDicForDictionary(const std::string& key, std::shared_ptr<Dictionary> value,
                         Dictionary* dic);
