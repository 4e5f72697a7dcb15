#include "store/Dictionary.h"

#include <algorithm>

#include "engine/Log.h"

const Value* Dictionary::Find(const std::string& key) const {
    for (const Entry& entry : entries_) {
        if (entry.first == key) {
            return &entry.second;
        }
    }
    return nullptr;
}

Value* Dictionary::Find(const std::string& key) {
    for (Entry& entry : entries_) {
        if (entry.first == key) {
            return &entry.second;
        }
    }
    return nullptr;
}

void Dictionary::Set(const std::string& key, Value value) {
    Remove(key);
    entries_.emplace_back(key, std::move(value));
}

bool Dictionary::Remove(const std::string& key) {
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [&](const Entry& entry) { return entry.first == key; });
    if (found == entries_.end()) {
        return false;
    }
    entries_.erase(found);
    return true;
}

std::shared_ptr<Dictionary> Dictionary::Clone() const {
    auto copy = std::make_shared<Dictionary>();
    copy->entries_.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        copy->entries_.emplace_back(entry.first, entry.second.Clone());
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
