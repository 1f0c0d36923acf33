/*
 * Keeps the list in memory and mirrors it to the profile: the constructor loads the slots once,
 * and Add, or a Remove that found something, rewrites them through Write. The profile is held by
 * reference, so it must outlive the list.
 */
#include "app/RecentFiles.h"

#include <QFileInfo>
#include <string>

#include "profile/Profile.h"

namespace pelnor {

namespace {
constexpr const char* kSection = "Recent File List";
std::string KeyOf(int n) {
    return "File" + std::to_string(n + 1);
}
}  // namespace

CRecentFiles::CRecentFiles(CProfile& profile) : m_profile(profile) {
    for (int i = 0; i < kEntries; ++i) {
        const std::string value = profile.GetString(kSection, KeyOf(i), "");
        if (!value.empty()) m_files << QString::fromStdString(value);
    }
}

void CRecentFiles::Add(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    m_files.removeAll(absolute);
    m_files.prepend(absolute);
    while (m_files.size() > kEntries) m_files.removeLast();
    Write();
}

void CRecentFiles::Remove(const QString& path) {
    if (m_files.removeAll(path) > 0) Write();
}

void CRecentFiles::Write() {
    // Slots past the end get an empty string, which the constructor skips on the next start.
    for (int i = 0; i < kEntries; ++i)
        m_profile.WriteString(kSection, KeyOf(i),
                              i < m_files.size() ? m_files[i].toStdString() : std::string());
}

}  // namespace pelnor
