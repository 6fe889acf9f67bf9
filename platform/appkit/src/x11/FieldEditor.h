#pragma once
// The editing state of one text field while a person types into it: the text
// as typed, the caret (a byte offset at a character boundary), and whether the
// whole text is selected (as it is right after the field takes focus, so that
// typing replaces it). Plain data and rules; the window shows it on the field.
// [main thread], as the field it edits.
#include <cstddef>
#include <string>
#include <string_view>

namespace appkit_internal {

class FieldEditor {
public:
    explicit FieldEditor(std::string original) : mOriginal(original), mText(std::move(original)), mCaret(mText.size()) {}

    const std::string& original() const { return mOriginal; }
    const std::string& text() const { return mText; }
    size_t caret() const { return mCaret; }
    bool allSelected() const { return mAllSelected; }

    void insert(std::string_view utf8);
    void backspace();
    void deleteForward();
    void left();
    void right();
    void home();
    void end();
    void selectAll();

private:
    size_t previousBoundary(size_t at) const;
    size_t nextBoundary(size_t at) const;
    bool replaceSelection();  // true when a selection was removed

    std::string mOriginal, mText;
    size_t mCaret;
    bool mAllSelected = true;
};

}  // namespace appkit_internal
