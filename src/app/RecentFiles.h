// The recent-file list of the File menu: five entries, newest first, kept in
// the profile's section "Recent File List" under "File1" to "File5".
#pragma once

#include <QString>
#include <QStringList>

namespace pelnor {

class CProfile;

class CRecentFiles {
  public:
    static constexpr int kEntries = 5;

    explicit CRecentFiles(CProfile& profile);
    const QStringList& Files() const { return m_files; }
    // Moves the path to the top (absolute path); written to the profile at once.
    void Add(const QString& path);
    void Remove(const QString& path);

  private:
    void Write();

    CProfile& m_profile;
    QStringList m_files;
};

}  // namespace pelnor
