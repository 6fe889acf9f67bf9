/*
 * Applies editing keys to a UTF-8 text, moving the caret by whole encoded characters and not by
 * bytes. The edits first let replaceSelection() empty a fully selected text; otherwise they work
 * at mCaret, with previousBoundary() and nextBoundary() finding how far a step reaches.
 */
#include "FieldEditor.h"

namespace appkit_internal {
namespace {
// UTF-8 bytes after a character's first have the form 10xxxxxx.
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

size_t FieldEditor::previousBoundary(size_t at) const {
    if (at == 0) return 0;
    // In "aé" (61 C3 A9) a caret at 3 goes to 2, a continuation byte, then to 1.
    --at;
    while (at > 0 && continuation(static_cast<unsigned char>(mText[at]))) --at;
    return at;
}

size_t FieldEditor::nextBoundary(size_t at) const {
    if (at >= mText.size()) return mText.size();
    ++at;
    while (at < mText.size() && continuation(static_cast<unsigned char>(mText[at]))) ++at;
    return at;
}

bool FieldEditor::replaceSelection() {
    if (!mAllSelected) return false;
    mText.clear();
    mCaret = 0;
    mAllSelected = false;
    return true;
}

void FieldEditor::insert(std::string_view utf8) {
    replaceSelection();
    mText.insert(mCaret, utf8);
    mCaret += utf8.size();
}

void FieldEditor::backspace() {
    // With a selection, removing it is the key's whole effect.
    if (replaceSelection() || mCaret == 0) return;
    const size_t from = previousBoundary(mCaret);
    mText.erase(from, mCaret - from);
    mCaret = from;
}

void FieldEditor::deleteForward() {
    if (replaceSelection() || mCaret >= mText.size()) return;
    mText.erase(mCaret, nextBoundary(mCaret) - mCaret);
}

void FieldEditor::left() {
    if (mAllSelected) {
        mAllSelected = false;
        mCaret = 0;
        return;
    }
    mCaret = previousBoundary(mCaret);
}

void FieldEditor::right() {
    if (mAllSelected) {
        mAllSelected = false;
        mCaret = mText.size();
        return;
    }
    mCaret = nextBoundary(mCaret);
}

void FieldEditor::home() {
    mAllSelected = false;
    mCaret = 0;
}

void FieldEditor::end() {
    mAllSelected = false;
    mCaret = mText.size();
}

void FieldEditor::selectAll() {
    mAllSelected = true;
    mCaret = mText.size();
}

}  // namespace appkit_internal
