#include "store/JsonConverter.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

struct JsonDeleter {
    void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using JsonTree = std::unique_ptr<cJSON, JsonDeleter>;

cJSON* ToJson(const Value& value);

cJSON* ToJson(const Dictionary& dic) {
    cJSON* object = cJSON_CreateObject();
    for (const auto& [key, member] : dic) {
        cJSON_AddItemToObject(object, key.c_str(), ToJson(member));
    }
    return object;
}

cJSON* ToJson(const ValueArray& array) {
    cJSON* list = cJSON_CreateArray();
    for (const Value& element : array) {
        cJSON_AddItemToArray(list, ToJson(element));
    }
    return list;
}

cJSON* ToJson(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Number:
            // A raw item is printed verbatim, so the number keeps the fixed form of NumberText
            // rather than the library's own printer.
            return cJSON_CreateRaw(JsonConverter::NumberText(value.DoubleView()).c_str());
        case Value::Kind::Bool:
            return cJSON_CreateBool(value.BoolView());
        case Value::Kind::Text:
            return cJSON_CreateString(value.TextView().c_str());
        case Value::Kind::Array:
            return ToJson(*value.ArrayView());
        case Value::Kind::Dictionary:
            return ToJson(*value.DictionaryView());
        case Value::Kind::Null:
            break;
    }
    return cJSON_CreateNull();
}

Value FromJson(const cJSON* item);

std::shared_ptr<Dictionary> DictionaryFromJson(const cJSON* object) {
    auto dic = std::make_shared<Dictionary>();
    for (const cJSON* member = object->child; member; member = member->next) {
        dic->Set(member->string ? member->string : "", FromJson(member));
    }
    return dic;
}

std::shared_ptr<ValueArray> ArrayFromJson(const cJSON* list) {
    auto array = std::make_shared<ValueArray>();
    for (const cJSON* element = list->child; element; element = element->next) {
        array->Add(FromJson(element));
    }
    return array;
}

Value FromJson(const cJSON* item) {
    if (cJSON_IsNumber(item)) {
        return Value::Double(item->valuedouble);
    }
    if (cJSON_IsBool(item)) {
        return Value::Bool(cJSON_IsTrue(item));
    }
    if (cJSON_IsString(item)) {
        return Value::Text(item->valuestring ? item->valuestring : "");
    }
    if (cJSON_IsArray(item)) {
        return Value::Array(ArrayFromJson(item));
    }
    if (cJSON_IsObject(item)) {
        return Value::Dic(DictionaryFromJson(item));
    }
    return Value();
}

std::string Print(cJSON* tree) {
    char* printed = cJSON_PrintUnformatted(tree);
    std::string text = printed ? printed : "";
    cJSON_free(printed);
    return text;
}

// True when a string of the JSON text holds the character U+0000, written as the escape \u0000
// or as a raw byte. The parser keeps texts as C strings and would cut such a text short at that
// character; a player's name or a mail text must never be shortened silently, so the whole text
// is refused instead.
bool HoldsNulCharacter(const std::string& text) {
    if (text.find('\0') != std::string::npos) {
        return true;
    }
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!inString) {
            inString = c == '"';
        } else if (c == '"') {
            inString = false;
        } else if (c == '\\' && i + 1 < text.size()) {
            if (text.compare(i + 1, 5, "u0000") == 0) {
                return true;
            }
            ++i;  // the escaped character, so that \" does not end the string
        }
    }
    return false;
}

// The whole text must be one JSON value: trailing text (even after an embedded NUL) makes it
// invalid rather than silently ignored.
JsonTree Parse(const std::string& text) {
    if (HoldsNulCharacter(text)) {
        return JsonTree(nullptr);
    }
    const char* end = nullptr;
    JsonTree tree(cJSON_ParseWithLengthOpts(text.c_str(), text.size() + 1, &end, true));
    if (tree && end != text.c_str() + text.size()) {
        tree.reset();
    }
    return tree;
}

}  // namespace

JsonConverter* JsonConverter::getInstance() {
    static JsonConverter* instance = new JsonConverter();
    return instance;
}

std::string JsonConverter::strFrom(const Dictionary* dic) {
    if (!dic) {
        return "null";
    }
    JsonTree tree(ToJson(*dic));
    return Print(tree.get());
}

std::string JsonConverter::strFrom(const ValueArray* array) {
    if (!array) {
        return "null";
    }
    JsonTree tree(ToJson(*array));
    return Print(tree.get());
}

std::string JsonConverter::strFrom(const Value& value) {
    JsonTree tree(ToJson(value));
    return Print(tree.get());
}

std::shared_ptr<Dictionary> JsonConverter::dictionaryFrom(const std::string& text) {
    JsonTree tree = Parse(text);
    if (!tree || !cJSON_IsObject(tree.get())) {
        return nullptr;
    }
    return DictionaryFromJson(tree.get());
}

std::shared_ptr<ValueArray> JsonConverter::arrayFrom(const std::string& text) {
    JsonTree tree = Parse(text);
    if (!tree || !cJSON_IsArray(tree.get())) {
        return nullptr;
    }
    return ArrayFromJson(tree.get());
}

std::string JsonConverter::NumberText(double value) {
    if (std::isnan(value)) {
        return "null";
    }
    if (std::isinf(value)) {
        return value > 0 ? "1e999" : "-1e999";
    }
    char text[400];
    if (value == 0) {
        return "0";
    }
    if (value == static_cast<double>(TruncateToInt32(value))) {
        std::snprintf(text, sizeof text, "%d", TruncateToInt32(value));
    } else if (std::floor(value) == value && std::fabs(value) < 1.0e60) {
        std::snprintf(text, sizeof text, "%.0f", value);
    } else if (std::fabs(value) < 1.0e-6 || std::fabs(value) > 1.0e9) {
        std::snprintf(text, sizeof text, "%e", value);
    } else {
        std::snprintf(text, sizeof text, "%f", value);
    }
    return text;
}
