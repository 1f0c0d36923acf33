// What the compiler and the executor need from the outside world: the text of
// the sequence window, message boxes and the compile-progress window. The
// desktop editor, a file on disk and the tests all implement these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelnor {

// A place in the sequence text: 0-based line and byte column within the line
// (CP932 bytes; a full-width character counts two).
struct TextPos {
    int nLine = 0;
    int nColumn = 0;
};

class ISequenceView {
  public:
    virtual ~ISequenceView() = default;
    // Lines as the editor counts them: a text ending in a line break has an
    // empty last line, so an empty text has one line.
    virtual int GetLineCount() const = 0;
    // The bytes of one line in CP932, without its line break.
    virtual std::string GetLine(int nLine) const = 0;
    // The same bytes as GetLine, either in buffer or in the source's own
    // storage; valid until the next call or the next change of the text. The
    // compiler reads every line through it; a source that holds its text as
    // CP932 bytes overrides it to spare the copy.
    virtual std::string_view ReadLine(int nLine, std::string& buffer) const {
        buffer = GetLine(nLine);
        return buffer;
    }
    // False when the line has a character CP932 cannot hold (GetLine gives a
    // '?' for it): the compiler refuses such a line rather than send a '?'.
    virtual bool HasCp932Form(int /*nLine*/) const { return true; }
    // A number for the text as it stands: it changes with every change of the
    // text, and no two texts share one in a program's life (NewTextRevision).
    // A Run compiles the code afresh only when it changed; 0, a text that does
    // not count its changes, is compiled at every Run.
    virtual uint64_t Revision() const { return 0; }
    // Selects from anchor to caret (caret == anchor puts the caret only) and,
    // when bScroll, scrolls the caret into view. Columns past the end of a
    // line mean the end of that line.
    virtual void SetSelection(TextPos anchor, TextPos caret, bool bScroll) = 0;
    virtual void SetReadOnly(bool bReadOnly) = 0;
};

// A revision number no text has had yet in this program's life.
uint64_t NewTextRevision();

enum class MsgIcon { Stop, Question, Information };
enum class MsgButtons { Ok, YesNo };
constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class IMessageBoxes {
  public:
    virtual ~IMessageBoxes() = default;
    // Shows a modal application message box; the text is CP932 with \n line
    // breaks. Returns IDOK, IDYES or IDNO.
    virtual int MessageBox(std::string_view textCp932, MsgIcon icon, MsgButtons buttons) = 0;
};

// The compile-progress window, when the user asked for one.
class ICompileProgress {
  public:
    virtual ~ICompileProgress() = default;
    virtual void ShowPosition(int nPercent) = 0;
    virtual void ShowLine(std::string_view textCp932) = 0;
};

}  // namespace pelnor
