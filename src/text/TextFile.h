// How a sequence file is read and written, the same for every host: the
// encoding (CP932, or UTF-8 as Linux editors write it), the line breaks (CR LF,
// LF or CR alone, each one breaks a line) and the lines between them. Saving
// writes the lines back in the file's own encoding, BOM and line break.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelnor::textfile {

enum class Encoding { Cp932, Utf8 };
enum class LineBreak { CrLf, Lf, Cr };

// What a file was read as; a new file is CP932 with CR LF, as Windows writes it.
struct Format {
    Encoding encoding = Encoding::Cp932;
    bool bUtf8Bom = false;
    LineBreak lineBreak = LineBreak::CrLf;
    bool operator==(const Format&) const = default;
};

// The bytes of a line break.
std::string_view LineBreakBytes(LineBreak lineBreak);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);

// The encoding of a file's bytes:
// - a UTF-8 BOM: UTF-8;
// - ASCII only, or not valid UTF-8: CP932;
// - valid UTF-8 but not valid CP932: UTF-8;
// - valid as both: UTF-8 when its UTF-8 reading has kana, kanji or full-width
//   forms, or no character of two UTF-8 bytes (U+0080 to U+07FF), else CP932
//   (half-width kana of a CP932 file read as UTF-8 give Latin, Greek or
//   Cyrillic letters, never kana or kanji).
Encoding DetectEncoding(std::string_view bytes);

// The line break a file uses most; CR LF for a file without one. On a tie the
// first one in the file.
LineBreak DetectLineBreak(std::string_view bytes);

// The lines between line breaks (CR LF, LF and CR alone); a text ending in a
// line break has an empty last line, so an empty text has one line.
std::vector<std::string_view> SplitLines(std::string_view text);

// The format a file's bytes were written in: encoding, BOM and line break.
Format DetectFormat(std::string_view bytes);

// A file's lines as it was read: the lines in the file's own encoding (the BOM
// removed) and its format.
struct Contents {
    Format format;
    std::vector<std::string_view> lines;
};
// The lines view the bytes, which must outlive them.
Contents Read(std::string_view bytes);

// The file bytes of lines in the given format (the lines are already in its
// encoding): the BOM when the format has one, the lines joined by its break.
std::string Write(const std::vector<std::string>& lines, const Format& format);

// A file's text in CP932 with CR LF line breaks, the form the compiler and the
// editor hold; lossyLines (0-based) lists the lines of a UTF-8 file that have
// a character CP932 cannot hold (written there as '?').
struct Cp932Text {
    Format format;
    std::string bytes;
    std::vector<int> lossyLines;
};
Cp932Text ReadAsCp932(std::string_view fileBytes);

}  // namespace pelnor::textfile
