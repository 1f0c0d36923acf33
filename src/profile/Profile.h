// The settings profile: an INI file in the user's config directory, UTF-8,
// with the program's Japanese section and key names written readably.
// Read once; every change is written back at once (a temporary file renamed
// over the old one), keeping comments, unknown sections and keys as they were.
// Section and key names compare without regard to the case of ASCII letters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelnor {

class CProfile {
  public:
    // PELNOR_PROFILE when set; else $XDG_CONFIG_HOME/Pelnor/Pelnor.ini, with
    // ~/.config standing in for an unset XDG_CONFIG_HOME.
    static std::string DefaultPath();

    // Reads the file; a missing file is an empty profile. False (and an empty
    // profile that is never saved over the file) when the file exists but
    // cannot be read, is not a regular file or is larger than kMaxProfileBytes.
    bool Load(const std::string& path);
    static constexpr long kMaxProfileBytes = 4L << 20;
    enum class LoadProblem { None, Unreadable, NotRegular, TooLarge };
    LoadProblem LastLoadProblem() const { return m_loadProblem; }
    const std::string& Path() const { return m_path; }

    // The value's leading decimal integer, or nDefault when the key is absent
    // or holds no number.
    int GetInt(std::string_view section, std::string_view key, int nDefault) const;
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view sDefault) const;
    bool HasKey(std::string_view section, std::string_view key) const;

    // Set the value and write the file at once; false when the file could not be
    // written (the value is kept in memory) or the value holds a line break.
    bool WriteInt(std::string_view section, std::string_view key, int nValue);
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);

  private:
    struct Found {
        long nSection = -1;     // index of the section's header line
        long nKey = -1;         // index of the key's line
        long nSectionEnd = -1;  // one past the section's last line
    };
    Found Find(std::string_view section, std::string_view key) const;
    void SetLine(std::string_view section, std::string_view key, const std::string& value);
    bool Save() const;
    static LoadProblem ReadWhole(const std::string& path, std::string& text);

    std::string m_path;
    std::vector<std::string> m_lines;
    bool m_bCrLf = false;
    bool m_bBom = false;
    LoadProblem m_loadProblem = LoadProblem::None;
};

}  // namespace pelnor
