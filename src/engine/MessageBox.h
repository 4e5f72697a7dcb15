#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

// The platform's modal message box (used for programming errors such as a record used before
// loading). Headless runs log "MessageBox <title>: <text>" and remember the boxes shown; the
// desktop backend installs a handler that shows a window.
void MessageBox(const std::string& text, const std::string& title);

struct ShownMessageBox {
    std::string title;
    std::string text;
};
const std::vector<ShownMessageBox>& MessageBoxesShown();
void ClearMessageBoxesShown();

using MessageBoxHandler = std::function<void(const std::string& text, const std::string& title)>;
// Empty: back to the headless log.
void SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace engine
