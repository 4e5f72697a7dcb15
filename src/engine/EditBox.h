#pragma once

#include <string>

#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

namespace engine {

class EditBox;

class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void EditBoxEditingDidBegin(EditBox* box) { (void)box; }
    virtual void EditBoxTextChanged(EditBox* box, const std::string& text) {
        (void)box;
        (void)text;
    }
    // The player finished typing (return key, or the keyboard closed).
    virtual void EditBoxEditingDidEnd(EditBox* box) = 0;
    virtual void EditBoxReturn(EditBox* box) { (void)box; }
};

// A text input field: a background image, the typed text (or the placeholder while empty) and a
// platform keyboard. Tapping the box starts editing; the platform backend feeds typed text through
// InsertText / DeleteBackward and ends with EndEditing. Headless tests call SetText, or
// TypeAndFinish to play a whole editing session.
//
// The delegate is not owned and must outlive the box or be cleared (SetDelegate(nullptr)). A box
// that leaves the screen while editing closes the session without telling the delegate.
class EditBox : public Node {
public:
    enum class InputMode { Any, SingleLine, Email, Numeric };
    enum class ReturnType { Default, Done, Send, Search, Go };

    static Ref<EditBox> Create(Size size, const std::string& backgroundImage);
    EditBox(Size size, const std::string& backgroundImage);
    ~EditBox() override;
    const char* Kind() const override { return "EditBox"; }

    // Sets the text without telling the delegate; cut to the maximum length (in characters) and,
    // in single-line mode, to its first line.
    void SetText(const std::string& text);
    const std::string& Text() const { return text_; }
    void SetPlaceholder(const std::string& text);
    const std::string& Placeholder() const { return placeholder_; }
    void SetFont(const std::string& font, float size);
    void SetFontColor(Color3 color);
    void SetPlaceholderFont(const std::string& font, float size);
    void SetPlaceholderFontColor(Color3 color);
    const std::string& FontName() const { return font_; }
    float FontSize() const { return fontSize_; }
    Color3 FontColor() const { return fontColor_; }
    // 0 or less: no limit.
    void SetMaxLength(int characters);
    int MaxLength() const { return maxLength_; }
    void SetInputMode(InputMode mode);
    InputMode GetInputMode() const { return inputMode_; }
    void SetReturnType(ReturnType type) { returnType_ = type; }
    ReturnType GetReturnType() const { return returnType_; }
    void SetTextHorizontalAlignment(TextHAlign align);
    void SetDelegate(EditBoxDelegate* delegate) { delegate_ = delegate; }
    EditBoxDelegate* Delegate() const { return delegate_; }
    Sprite* Background() const { return background_.get(); }

    // --- editing session
    void BeginEditing();
    void InsertText(const std::string& utf8);
    void DeleteBackward();
    // Ends the session: the delegate hears EditingDidEnd, then Return when `returned`.
    void EndEditing(bool returned = true);
    bool IsEditing() const { return editing_; }
    // The box being edited, if any (where the platform keyboard's input goes).
    static EditBox* Focused();
    // Begin, type `text` (as the keyboard would, within the limits), press return.
    void TypeAndFinish(const std::string& text);

    void OnEnter() override;
    void OnExit() override;
    void DescribeInto(std::string& out) const override;

private:
    std::string Limited(const std::string& text) const;
    void Refresh();

    Ref<Sprite> background_;
    Ref<Label> label_;
    Ref<TouchListener> listener_;
    std::string text_;
    std::string placeholder_;
    std::string font_;
    float fontSize_ = 12;
    Color3 fontColor_ = kWhite;
    std::string placeholderFont_;
    float placeholderFontSize_ = 12;
    Color3 placeholderColor_{100, 100, 100};  // 4.5:1 and more on a light field
    int maxLength_ = 0;
    InputMode inputMode_ = InputMode::Any;
    ReturnType returnType_ = ReturnType::Default;
    EditBoxDelegate* delegate_ = nullptr;
    bool editing_ = false;
};

}  // namespace engine
