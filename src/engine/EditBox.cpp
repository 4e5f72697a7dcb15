/*
 * Turns taps and keyboard input into edited text shown by a stretched background and one label,
 * which displays either the text or the placeholder. A tap that begins and ends inside the box
 * opens a session; typed and deleted text then changes the stored string, refreshes the label and
 * reaches the delegate. A file-wide pointer names the box being edited, so opening one session
 * first closes another box's. Stored text is cut to the limits on the way in, and input outside a
 * session is ignored.
 */
#include "engine/EditBox.h"

#include <cstdio>

namespace engine {
namespace {

// Not owning: ending a session, leaving the screen and destruction each clear it, so it can't
// outlast its box.
EditBox* focused = nullptr;

// Byte length of the first `characters` UTF-8 characters of `text`.
size_t PrefixBytes(const std::string& text, int characters) {
    // Each step takes one lead byte and then its continuation bytes (top bits 10). For "aéb" and 2
    // characters that is 1 + 2 = 3 bytes, so no character is split.
    size_t i = 0;
    for (int n = 0; n < characters && i < text.size(); ++n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
            ++i;
        }
    }
    return i;
}

}  // namespace

Ref<EditBox> EditBox::Create(Size size, const std::string& backgroundImage) {
    return Make<EditBox>(size, backgroundImage);
}

EditBox::EditBox(Size size, const std::string& backgroundImage)
    : background_(Sprite::Create(backgroundImage)),
      label_(Label::Create("", "", 12)),
      listener_(Make<TouchListener>()) {
    SetAnchorPoint({0.5f, 0.5f});
    SetContentSize(size);
    // The background stretches over the box.
    background_->SetAnchorPoint({0, 0});
    Size image = background_->ContentSize();
    // An image without a size would divide by zero here. A box 200 wide over an image 50 wide gets
    // scale 4.
    if (image.width > 0 && image.height > 0) {
        background_->SetScaleX(size.width / image.width);
        background_->SetScaleY(size.height / image.height);
    }
    AddChild(background_, -1);
    label_->SetAnchorPoint({0, 0.5f});
    label_->SetPosition(0, size.height / 2);
    label_->SetDimensions({size.width, 0});
    AddChild(label_);

    listener_->onBegan = [this](const Touch& touch) {
        // Touch dispatch doesn't check visibility, so a hidden box has to refuse here. Returning
        // true claims the touch, without which onEnded would not be called.
        if (!IsVisibleInTree()) {
            return false;
        }
        Vec2 local = ConvertToNodeSpace(touch.location);
        return Rect(0, 0, ContentSize().width, ContentSize().height).Contains(local);
    };
    listener_->onEnded = [this](const Touch& touch) {
        Vec2 local = ConvertToNodeSpace(touch.location);
        if (Rect(0, 0, ContentSize().width, ContentSize().height).Contains(local)) {
            BeginEditing();
        }
    };
    listener_->swallowTouches = true;
    AddTouchListener(listener_);
    Refresh();
}

EditBox::~EditBox() {
    if (focused == this) {
        focused = nullptr;
    }
}

std::string EditBox::Limited(const std::string& text) const {
    std::string result = text;
    // The line is cut before the characters are counted: "ab\ncd" with a limit of 3 gives "ab".
    if (inputMode_ == InputMode::SingleLine) {
        auto newline = result.find_first_of("\r\n");
        if (newline != std::string::npos) {
            result.resize(newline);
        }
    }
    if (maxLength_ > 0) {
        result.resize(PrefixBytes(result, maxLength_));
    }
    return result;
}

void EditBox::SetText(const std::string& text) {
    text_ = Limited(text);
    Refresh();
}

void EditBox::SetPlaceholder(const std::string& text) {
    placeholder_ = text;
    Refresh();
}

void EditBox::SetFont(const std::string& font, float size) {
    font_ = font;
    fontSize_ = size;
    Refresh();
}

void EditBox::SetFontColor(Color3 color) {
    fontColor_ = color;
    Refresh();
}

void EditBox::SetPlaceholderFont(const std::string& font, float size) {
    placeholderFont_ = font;
    placeholderFontSize_ = size;
    Refresh();
}

void EditBox::SetPlaceholderFontColor(Color3 color) {
    placeholderColor_ = color;
    Refresh();
}

void EditBox::SetMaxLength(int characters) {
    maxLength_ = characters;
    // Cuts the present text to the new limit; raising the limit later doesn't bring the lost
    // characters back.
    SetText(text_);
}

void EditBox::SetInputMode(InputMode mode) {
    inputMode_ = mode;
    SetText(text_);
}

void EditBox::SetTextHorizontalAlignment(TextHAlign align) {
    label_->SetHorizontalAlignment(align);
}

void EditBox::Refresh() {
    bool showPlaceholder = text_.empty();
    label_->SetString(showPlaceholder ? placeholder_ : text_);
    // An empty placeholder font falls back to the text font, but the size and colour have no such
    // fallback.
    label_->SetFontName(showPlaceholder && !placeholderFont_.empty() ? placeholderFont_ : font_);
    label_->SetFontSize(showPlaceholder ? placeholderFontSize_ : fontSize_);
    label_->SetTextColor(showPlaceholder ? placeholderColor_ : fontColor_);
}

EditBox* EditBox::Focused() {
    return focused;
}

void EditBox::BeginEditing() {
    if (editing_) {
        return;
    }
    if (focused != nullptr && focused != this) {
        // The other box's delegate hears its session end, without a Return, before this one
        // begins.
        focused->EndEditing(false);
    }
    editing_ = true;
    focused = this;
    if (delegate_ != nullptr) {
        delegate_->EditBoxEditingDidBegin(this);
    }
}

void EditBox::InsertText(const std::string& utf8) {
    if (!editing_) {
        return;
    }
    // A newline acts as the return key: "ab\ncd" types "ab", ends the session and drops "cd". The
    // inner call gets no newline, so it recurses only once.
    if (inputMode_ == InputMode::SingleLine && utf8.find_first_of("\r\n") != std::string::npos) {
        InsertText(utf8.substr(0, utf8.find_first_of("\r\n")));
        EndEditing(true);
        return;
    }
    std::string next = Limited(text_ + utf8);
    // Typing into a full box changes nothing, so the delegate isn't told.
    if (next == text_) {
        return;
    }
    text_ = next;
    Refresh();
    if (delegate_ != nullptr) {
        delegate_->EditBoxTextChanged(this, text_);
    }
}

void EditBox::DeleteBackward() {
    if (!editing_ || text_.empty()) {
        return;
    }
    // Steps back over continuation bytes to the lead byte: "aé" has 3 bytes, end goes from 2 to 1,
    // and "a" remains.
    size_t end = text_.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) {
        --end;
    }
    text_.resize(end);
    Refresh();
    if (delegate_ != nullptr) {
        delegate_->EditBoxTextChanged(this, text_);
    }
}

void EditBox::EndEditing(bool returned) {
    if (!editing_) {
        return;
    }
    // Cleared before the delegate is called, so a handler that calls EndEditing again returns at
    // once.
    editing_ = false;
    if (focused == this) {
        focused = nullptr;
    }
    // The delegate may remove the box: keep it for the calls.
    Ref<EditBox> self(this);
    if (delegate_ != nullptr) {
        delegate_->EditBoxEditingDidEnd(this);
    }
    // Checked afresh because the handler above may have cleared the delegate or removed the box,
    // and then no Return is sent.
    if (returned && delegate_ != nullptr && Parent() != nullptr) {
        delegate_->EditBoxReturn(this);
    }
}

void EditBox::TypeAndFinish(const std::string& text) {
    BeginEditing();
    InsertText(inputMode_ == InputMode::SingleLine ? text.substr(0, text.find_first_of("\r\n"))
                                                   : text);
    EndEditing(true);
}

void EditBox::OnEnter() {
    // Removal drops a node's listeners; a box added again takes taps again.
    if (listener_->Owner() == nullptr) {
        AddTouchListener(listener_);
    }
    Node::OnEnter();
}

void EditBox::OnExit() {
    // A box leaving the screen closes its keyboard without telling anyone.
    editing_ = false;
    if (focused == this) {
        focused = nullptr;
    }
    Node::OnExit();
}

void EditBox::DescribeInto(std::string& out) const {
    out += " text=\"" + text_ + "\"";
    if (!placeholder_.empty()) {
        out += " placeholder=\"" + placeholder_ + "\"";
    }
    char buffer[32];
    if (maxLength_ > 0) {
        std::snprintf(buffer, sizeof buffer, " max=%d", maxLength_);
        out += buffer;
    }
}

}  // namespace engine
