/*
 * Keeps named values in a linked list whose order is the member order, and looks them up in three
 * ways: first the remembered position, then a walk of the list, or a hash index instead of the
 * walk above 16 entries. The index and the remembered position hold iterators into the list, so
 * every operation that adds, takes over or erases entries must keep both in step with it. Changes
 * also drop the kept JSON text, and structural ones the writer's mark. The free functions at the
 * end read and write typed members on top of Find and Set.
 */
#include "store/Dictionary.h"

#include "engine/Log.h"

// entries_ is declared before hint_, so its end exists by the time it is taken here.
Dictionary::Dictionary() : hint_(entries_.end()) {}

// Only the entries are copied: the other's iterators point into its own list, and the mark and
// printed text start unset.
Dictionary::Dictionary(const Dictionary& other) : entries_(other.entries_) {
    Adopt();
}

Dictionary& Dictionary::operator=(const Dictionary& other) {
    if (this != &other) {
        Restructured();
        // The copy is complete before the old entries are replaced, so a failed copy leaves them
        // in place.
        Dictionary copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// A moved list keeps its elements (so the index stays good) but not its end, which the hint
// may be: the hint starts again at the first entry.
Dictionary::Dictionary(Dictionary&& other) noexcept
    : entries_(std::move(other.entries_)), index_(std::move(other.index_)) {
    hint_ = entries_.begin();
    // The other's index and hint would otherwise still point at entries that now belong to this
    // object.
    other.Clear();
}

Dictionary& Dictionary::operator=(Dictionary&& other) noexcept {
    if (this != &other) {
        Restructured();
        entries_ = std::move(other.entries_);
        index_ = std::move(other.index_);
        hint_ = entries_.begin();
        other.Clear();
    }
    return *this;
}

void Dictionary::Adopt() {
    index_.clear();
    if (entries_.size() > kWalkedSize) {
        BuildIndex();
    }
    hint_ = entries_.begin();
}

void Dictionary::BuildIndex() {
    // Callers pass an empty index_, because emplace would keep an old position for a name already
    // there.
    index_.reserve(entries_.size());
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        index_.emplace(it->first, it);
    }
}

void Dictionary::Clear() {
    Restructured();
    entries_.clear();
    index_.clear();
    hint_ = entries_.end();
}

Dictionary::Position Dictionary::Locate(std::string_view key) const {
    if (hint_ != entries_.end() && hint_->first == key) {
        return hint_;
    }
    if (entries_.size() > kWalkedSize) {
        // The index is keyed by std::string, so this path builds a temporary string.
        auto found = index_.find(std::string(key));
        return found == index_.end() ? entries_.end() : found->second;
    }
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == key) {
            return it;
        }
    }
    return entries_.end();
}

const Value* Dictionary::Find(std::string_view key) const {
    Position found = Locate(key);
    if (found == entries_.end()) {
        return nullptr;
    }
    // A hit moves the hint even in a const lookup, so threads sharing a dictionary need a lock for
    // reading too. A miss leaves it alone.
    hint_ = std::next(found);
    return &found->second;
}

Value* Dictionary::Find(std::string_view key) {
    // The caller may change the value through the pointer.
    Changed();
    // The cast to const selects the other overload; without it this would call itself. Write
    // through the pointer before the next print, since a later write does not drop the text kept
    // by then.
    return const_cast<Value*>(static_cast<const Dictionary*>(this)->Find(key));
}

void Dictionary::Set(std::string_view key, Value value) {
    Restructured();
    Position found = Locate(key);
    if (found != entries_.end()) {
        // The entry of that name becomes the last one, with the new value.
        hint_ = std::next(found);
        // Splicing moves the node without invalidating iterators, so the index stays right. The
        // hint was taken before the move: with A, B, C, setting A leaves B, C, A and the hint on
        // B, so setting B and then C hits it each time and restores the order.
        entries_.splice(entries_.end(), entries_, found);
        found->second = std::move(value);
        return;
    }
    entries_.emplace_back(std::string(key), std::move(value));
    if (entries_.size() > kWalkedSize) {
        // The 17th entry builds the index for the whole list; later ones are added singly.
        if (index_.empty()) {
            BuildIndex();
        } else {
            index_.emplace(entries_.back().first, std::prev(entries_.end()));
        }
    }
}

bool Dictionary::Remove(std::string_view key) {
    Position found = Locate(key);
    if (found == entries_.end()) {
        return false;
    }
    Restructured();
    // The hint must step off the entry before it is erased, or it would dangle.
    if (hint_ == found) {
        ++hint_;
    }
    if (!index_.empty()) {
        // Erased from the index first, because the name is read from the list entry.
        index_.erase(found->first);
    }
    entries_.erase(found);
    if (entries_.size() <= kWalkedSize) {
        // Entries added at 16 or fewer are not indexed, so an index kept from before would lack
        // them after regrowth.
        index_.clear();
    }
    return true;
}

std::shared_ptr<Dictionary> Dictionary::Clone() const {
    auto copy = std::make_shared<Dictionary>();
    for (const Entry& entry : entries_) {
        copy->entries_.emplace_back(entry.first, entry.second.Clone());
    }
    // The entries were appended directly, without Set's search for duplicates, so the index and
    // hint are made here.
    copy->Adopt();
    return copy;
}

void Dictionary::SetPrintedText(std::string_view text) const {
    if (keepPrinted_) {
        printed_.assign(text);
        printedValid_ = true;
    }
}

namespace {

// Takes a const dictionary, so the typed getters keep its printed text.
const Value* Member(std::string_view key, const Dictionary* dic) {
    return dic ? dic->Find(key) : nullptr;
}

}  // namespace

int GetIntFromDictionary(std::string_view key, const Dictionary* dic) {
    const Value* value = Member(key, dic);
    if (value && value->IsNumber()) {
        return value->IntView();
    }
    if (value && value->IsBool()) {
        return value->BoolView() ? 1 : 0;
    }
    return -1;
}

double GetDoubleFromDictionary(std::string_view key, const Dictionary* dic) {
    const Value* value = Member(key, dic);
    if (value && value->IsNumber()) {
        return value->DoubleView();
    }
    if (value && value->IsBool()) {
        return value->BoolView() ? 1 : 0;
    }
    return 0;
}

bool GetBoolFromDictionary(std::string_view key, const Dictionary* dic) {
    const Value* value = Member(key, dic);
    if (value && value->IsBool()) {
        return value->BoolView();
    }
    if (value && value->IsNumber()) {
        // Compared as a double, so 0.5 is true.
        return value->DoubleView() != 0;
    }
    return false;
}

std::string GetStringFromDictionary(std::string_view key, const Dictionary* dic) {
    const Value* value = Member(key, dic);
    return value ? value->TextView() : std::string();
}

std::shared_ptr<ValueArray> GetArrayFromDictionary(std::string_view key, const Dictionary* dic) {
    const Value* value = Member(key, dic);
    if (value && value->IsArray()) {
        return value->ArrayView();
    }
    engine::Log("return 0");
    return nullptr;
}

std::shared_ptr<Dictionary> GetDicFromDictionary(std::string_view key, const Dictionary* dic) {
    const Value* value = Member(key, dic);
    return value ? value->DictionaryView() : nullptr;
}

// Like the other setters it goes through Set, which moves the member to the end and clears the
// writer's mark; InPlaceWriter does neither.
void SetIntForDictionary(std::string_view key, int value, Dictionary* dic) {
    if (dic) {
        dic->Set(key, Value::Int(value));
    }
}

void SetDoubleForDictionary(std::string_view key, double value, Dictionary* dic) {
    if (dic) {
        dic->Set(key, Value::Double(value));
    }
}

void SetBoolForDictionary(std::string_view key, bool value, Dictionary* dic) {
    if (dic) {
        dic->Set(key, Value::Bool(value));
    }
}

void SetStringForDictionary(std::string_view key, const std::string& value, Dictionary* dic) {
    if (dic) {
        dic->Set(key, Value::Text(value));
    }
}

void SetArrayForDictionary(std::string_view key, std::shared_ptr<ValueArray> value,
                           Dictionary* dic) {
    if (dic) {
        dic->Set(key, Value::Array(std::move(value)));
    }
}

void SetDicForDictionary(std::string_view key, std::shared_ptr<Dictionary> value, Dictionary* dic) {
    if (dic) {
        dic->Set(key, Value::Dic(std::move(value)));
    }
}
