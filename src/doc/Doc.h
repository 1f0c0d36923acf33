// The document of a window: its kind-specific title, its file, its modified
// flag, Save and Save As of every kind, and the prompt offered before the
// window closes.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "exec/ExecHost.h"
#include "text/TextFile.h"

class QWidget;

namespace pelnor {

class CChildFrame;
class CDataView;
class CNewView;
class CWindowRegistry;

// The kind a creation-counter value stands for (0 and 9 and any other: sequence).
WindowKind KindOfCounter(int nCounter);

class CDoc {
  public:
    explicit CDoc(int nCounter);

    int Counter() const { return m_nCounter; }
    WindowKind Kind() const { return KindOfCounter(m_nCounter); }
    void SetView(CNewView* pView) { m_pView = pView; }
    CNewView* View() const { return m_pView; }
    void SetFrame(CChildFrame* pFrame) { m_pFrame = pFrame; }
    CChildFrame* Frame() const { return m_pFrame; }

    // The title given by the framework: the default title of a new document
    // ("Untitled") or the file title of an opened one.
    void SetTitle(const QString& title);
    QString Title() const { return m_szTitle; }
    QString PathName() const { return m_pathName; }
    void SetPathName(const QString& path) { m_pathName = path; }

    // What the sequence file was read as (a new one: CP932 with CR LF).
    const textfile::Format& FileFormat() const { return m_fileFormat; }

    bool IsModified() const { return m_bModified; }
    // Cleared, the view's text is where an undo back to it counts as unchanged.
    void SetModifiedFlag(bool bModified);
    // Whether closing asks to save this window's text (modified, and no
    // automatic end that discards everything).
    bool NeedsSavePrompt() const;

    // Loads a sequence file as every host reads it (text/TextFile.h): CP932
    // byte for byte or UTF-8, lines at CR LF, LF or CR. A name whose file does
    // not exist gives an empty sequence of that name. False when the file
    // exists but cannot be read (reported).
    bool OpenSequence(const QString& path);
    // The sequence's Save (its path, or Save As without one) and Save As.
    bool SaveSequence();
    bool SaveSequenceAs();
    // Writes the sequence text atomically, in the encoding, BOM and line break
    // the file was read with; reports a failure itself.
    bool WriteSequenceFile(const QString& path);
    // When the program is told to end (SIGTERM at logout), unsaved edits go
    // to "FILE.save" beside the file (a new sequence: in the home folder),
    // never over the file itself, and nothing is asked. In the file's own
    // form, or UTF-8 when CP932 cannot hold the text. The path written, or
    // empty when nothing needed it or it could not be written.
    QString WriteRescueCopy();

    // True when the window may close: the prompt and the save it may lead to.
    bool SaveModified();
    bool m_bSaveOk = false;

  private:
    std::optional<WindowKind> PromptKind() const;
    bool FileLines(std::vector<std::string>* pLines);

    int m_nCounter;
    CNewView* m_pView = nullptr;
    CChildFrame* m_pFrame = nullptr;
    QString m_szTitle;
    QString m_pathName;
    bool m_bModified = false;
    textfile::Format m_fileFormat;
};

// The sequence file dialogs' filters: sequence files, then every file.
QString SequenceFileFilter();

// Save and Save As of the active window as the registry records it.
void OnFileSave(CWindowRegistry& windows);
void OnFileSaveAs(CWindowRegistry& windows);
// The save offered before a window closes; sets the document's m_bSaveOk.
// The kind's name as the close prompt for several windows lists it.
QString KindName(WindowKind kind);
void SaveBeforeClose(CChildFrame* pFrame);
// Writes a data view in the data-file format; reports a failure itself.
bool WriteDataFile(const QString& path, CDataView* pView);
// The file name a data window's close-time save proposes.
QString ProposedDataFileName(CChildFrame* pFrame);

}  // namespace pelnor
