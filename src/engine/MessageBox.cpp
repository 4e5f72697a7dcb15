/*
 * Records each message box before passing it to the installed handler or, when none is installed,
 * to the log.
 */
#include "engine/MessageBox.h"

#include "engine/Log.h"

namespace engine {
namespace {
// As a function-local static, the list is built on first use, even if that comes during another
// file's static initialisation.
std::vector<ShownMessageBox>& Shown() {
    static std::vector<ShownMessageBox> shown;
    return shown;
}
MessageBoxHandler& Handler() {
    static MessageBoxHandler handler;
    return handler;
}
}  // namespace

void MessageBox(const std::string& text, const std::string& title) {
    Shown().push_back({title, text});
    if (Handler()) {
        Handler()(text, title);
    } else {
        Log("MessageBox %s: %s", title.c_str(), text.c_str());
    }
}

const std::vector<ShownMessageBox>& MessageBoxesShown() {
    return Shown();
}
void ClearMessageBoxesShown() {
    Shown().clear();
}
void SetMessageBoxHandler(MessageBoxHandler handler) {
    Handler() = std::move(handler);
}

}  // namespace engine
