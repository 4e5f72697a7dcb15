#include "store/Dictionary.h"

#include "engine/Log.h"

Dictionary::Dictionary(const Dictionary& other) : entries_(other.entries_) {
    index_.reserve(entries_.size());
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        index_.emplace(it->first, it);
    }
}

Dictionary& Dictionary::operator=(const Dictionary& other) {
    if (this != &other) {
        Dictionary copy(other);
        *this = std::move(copy);
    }
    return *this;
}

const Value* Dictionary::Find(const std::string& key) const {
    auto found = index_.find(key);
    return found == index_.end() ? nullptr : &found->second->second;
}

Value* Dictionary::Find(const std::string& key) {
    auto found = index_.find(key);
    return found == index_.end() ? nullptr : &found->second->second;
}

void Dictionary::Set(const std::string& key, Value value) {
    auto found = index_.find(key);
    if (found != index_.end()) {
        // The entry of that name becomes the last one, with the new value.
        entries_.splice(entries_.end(), entries_, found->second);
        found->second->second = std::move(value);
        return;
    }
    entries_.emplace_back(key, std::move(value));
    index_.emplace(key, std::prev(entries_.end()));
}

bool Dictionary::Remove(const std::string& key) {
    auto found = index_.find(key);
    if (found == index_.end()) {
        return false;
    }
    entries_.erase(found->second);
    index_.erase(found);
    return true;
}

std::shared_ptr<Dictionary> Dictionary::Clone() const {
    auto copy = std::make_shared<Dictionary>();
    copy->index_.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        copy->entries_.emplace_back(entry.first, entry.second.Clone());
        copy->index_.emplace(entry.first, std::prev(copy->entries_.end()));
    }
    return copy;
}

namespace {

const Value* Member(const std::string& key, const Dictionary* dic) {
    return dic ? dic->Find(key) : nullptr;
}

}  // namespace

int GetIntFromDictionary(const std::string& key, const Dictionary* dic) {
    const Value* value = Member(key, dic);
    if (value && value->IsNumber()) {
        return value->IntView();
    }
    if (value && value->IsBool()) {
        return value->BoolView() ? 1 : 0;
    }
    return -1;
}

double GetDoubleFromDictionary(const std::string& key, const Dictionary* dic) {
    const Value* value = Member(key, dic);
    if (value && value->IsNumber()) {
        return value->DoubleView();
    }
    if (value && value->IsBool()) {
        return value->BoolView() ? 1 : 0;
    }
    return 0;
}

bool GetBoolFromDictionary(const std::string& key, const Dictionary* dic) {
    const Value* value = Member(key, dic);
    if (value && value->IsBool()) {
        return value->BoolView();
    }
    if (value && value->IsNumber()) {
        return value->DoubleView() != 0;
    }
    return false;
}

std::string GetStringFromDictionary(const std::string& key, const Dictionary* dic) {
    const Value* value = Member(key, dic);
    return value ? value->TextView() : std::string();
}

std::shared_ptr<ValueArray> GetArrayFromDictionary(const std::string& key, const Dictionary* dic) {
    const Value* value = Member(key, dic);
    if (value && value->IsArray()) {
        return value->ArrayView();
    }
    engine::Log("return 0");
    return nullptr;
}

std::shared_ptr<Dictionary> GetDicFromDictionary(const std::string& key, const Dictionary* dic) {
    const Value* value = Member(key, dic);
    return value ? value->DictionaryView() : nullptr;
}

void SetIntForDictionary(const std::string& key, int value, Dictionary* dic) {
    if (dic) {
        dic->Set(key, Value::Int(value));
    }
}

void SetDoubleForDictionary(const std::string& key, double value, Dictionary* dic) {
    if (dic) {
        dic->Set(key, Value::Double(value));
    }
}

void SetBoolForDictionary(const std::string& key, bool value, Dictionary* dic) {
    if (dic) {
        dic->Set(key, Value::Bool(value));
    }
}

void SetStringForDictionary(const std::string& key, const std::string& value, Dictionary* dic) {
    if (dic) {
        dic->Set(key, Value::Text(value));
    }
}

void SetArrayForDictionary(const std::string& key, std::shared_ptr<ValueArray> value,
                           Dictionary* dic) {
    if (dic) {
        dic->Set(key, Value::Array(std::move(value)));
    }
}

void SetDicForDictionary(const std::string& key, std::shared_ptr<Dictionary> value,
                         Dictionary* dic) {
    if (dic) {
        dic->Set(key, Value::Dic(std::move(value)));
    }
}
