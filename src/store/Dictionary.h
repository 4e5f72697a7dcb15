#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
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

    // Deep copy (without any printed text kept by the original).
    std::shared_ptr<Dictionary> Clone() const;

    // Rewrites the last `members` entries of a dictionary (at most its size) one by one in their
    // order, leaving every entry where it is: for a writer that stores the same members in the
    // same order every time (a record, an item of a record list), so that a save changes only
    // the values that changed instead of moving or making entries. Each Next...() stores the
    // value of the next entry when that entry has the name given, and is false (storing nothing)
    // when it has another name or there is none left. A writer that checked the names before, or
    // marked the dictionary (MarkMembers) and finds its mark still there, knows them:
    // `namesKnown` skips comparing them.
    class InPlaceWriter {
    public:
        InPlaceWriter(Dictionary& dic, bool namesKnown, std::size_t members)
            : dic_(dic),
              next_(std::prev(dic.entries_.end(), static_cast<std::ptrdiff_t>(members))),
              namesKnown_(namesKnown) {}
        bool NextInt(std::string_view key, int value) {
            return Store(key, [value](Value& held) { return held.ReplaceInt(value); });
        }
        bool NextDouble(std::string_view key, double value) {
            return Store(key, [value](Value& held) { return held.ReplaceDouble(value); });
        }
        bool NextBool(std::string_view key, bool value) {
            return Store(key, [value](Value& held) { return held.ReplaceBool(value); });
        }
        bool NextText(std::string_view key, const std::string& text) {
            return Store(key, [&text](Value& held) { return held.ReplaceText(text); });
        }
        // A list: `write(previous)` gives the list to store, written over the one stored now
        // (taken out of the entry, null when the entry holds none) where it can.
        template <class Write>
        bool NextList(std::string_view key, Write write) {
            return Store(key, [&write](Value& held) {
                held = Value::Array(write(held.TakeArray()));
                return true;
            });
        }
        // True when every entry was written.
        bool AtEnd() const { return next_ == dic_.entries_.end(); }

    private:
        template <class Replace>
        bool Store(std::string_view key, Replace replace) {
            if (next_ == dic_.entries_.end() || (!namesKnown_ && next_->first != key)) {
                return false;
            }
            if (replace(next_->second)) {
                dic_.Changed();
            }
            ++next_;
            return true;
        }

        Dictionary& dic_;
        std::list<Entry>::iterator next_;
        bool namesKnown_;
    };

    // A writer's mark (non-zero) on a dictionary whose members it wrote: it stays until a member
    // is added, removed or moved (any Set, Remove, Clear or assignment), so a writer that finds
    // its own mark knows the names and order of the members without comparing them. Values may
    // change under the mark.
    void MarkMembers(std::uint64_t mark) { membersMark_ = mark; }
    std::uint64_t MembersMark() const { return membersMark_; }

    // The JSON printer may keep the text it printed for this dictionary and give it again, as
    // long as nothing changed (every change drops it): asked for by the record lists, whose
    // items mostly stay the same from one save to the next. Only the text of a dictionary of
    // plain members is kept; one holding a list or a dictionary can change through them.
    void KeepPrintedText() { keepPrinted_ = true; }
    bool KeepsPrintedText() const { return keepPrinted_; }
    // The kept text, or null when there is none (not asked for, not printed yet, or changed).
    const std::string* PrintedText() const { return printedValid_ ? &printed_ : nullptr; }
    void SetPrintedText(std::string_view text) const;

private:
    using Position = std::list<Entry>::iterator;
    // Up to this many entries a member is found by walking the entries; a larger dictionary
    // (an object from outside can be any size) keeps a hash index.
    static constexpr std::size_t kWalkedSize = 16;

    Position Locate(std::string_view key) const;
    void BuildIndex();
    void Adopt();  // after the entries were copied or moved in: index and hint for them
    void Changed() { printedValid_ = false; }
    // The members themselves changed: a new value, and no writer knows them any more.
    void Restructured() {
        Changed();
        membersMark_ = 0;
    }

    // A list, so that moving a member to the end (every save rewrites every member) costs the
    // same whatever the record's size.
    mutable std::list<Entry> entries_;
    std::unordered_map<std::string, Position> index_;
    // The entry after the last one found or set. A record writes and reads its members in the
    // same order every time, so the member asked for next is nearly always this one: found
    // without a hash or a walk.
    mutable Position hint_;
    std::uint64_t membersMark_ = 0;
    bool keepPrinted_ = false;
    mutable bool printedValid_ = false;
    mutable std::string printed_;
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
