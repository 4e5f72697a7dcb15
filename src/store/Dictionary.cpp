#include "store/Dictionary.h"

#include "engine/Log.h"

const Value* Dictionary::Find(const std::string& key) const {
    auto found = index_.find(key);
    return found == index_.end() ? nullptr : &entries_[found->second].second;
}

Value* Dictionary::Find(const std::string& key) {
    auto found = index_.find(key);
    return found == index_.end() ? nullptr : &entries_[found->second].second;
}

void Dictionary::Set(const std::string& key, Value value) {
    Remove(key);
    index_.emplace(key, entries_.size());
    entries_.emplace_back(key, std::move(value));
}

bool Dictionary::Remove(const std::string& key) {
    auto found = index_.find(key);
    if (found == index_.end()) {
        return false;
    }
    const std::size_t position = found->second;
    index_.erase(found);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
    for (std::size_t i = position; i < entries_.size(); ++i) {
        index_[entries_[i].first] = i;
    }
    return true;
}

std::shared_ptr<Dictionary> Dictionary::Clone() const {
    auto copy = std::make_shared<Dictionary>();
    copy->entries_.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        copy->entries_.emplace_back(entry.first, entry.second.Clone());
    }
    copy->index_ = index_;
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
