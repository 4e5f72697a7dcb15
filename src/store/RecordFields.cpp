/*
 * Takes the text by value, so a temporary reaches the field without being copied.
 */
#include "store/RecordFields.h"

void AssignText(std::string& field, std::string value) {
    field = std::move(value);
}
