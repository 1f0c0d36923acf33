/*
 * Loads, titles and saves the text of a window and decides whether that window may close. A
 * sequence passes through CDoc: OpenSequence records the file's encoding and line form in
 * m_fileFormat, and a later write turns the view's text back into that form. A data window has its
 * saved path only in its caption, as "-[path]", which the save functions write there and parse
 * back. OnFileSave and OnFileSaveAs act on the active window. SaveModified asks first, hands a yes
 * to SaveBeforeClose and reads the outcome from m_bSaveOk, so that flag must be set on every way
 * through the save.
 */
#include "doc/Doc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "dialogs/DesktopSettings.h"
#include "doc/ChildFrame.h"
#include "doc/DataView.h"
#include "doc/SeqEditView.h"
#include "doc/WindowRegistry.h"
#include "exec/MonitorText.h"
#include "res/SystemErrorTexts.h"
#include "res/UiMessages.h"
#include "seq/FileSequence.h"
#include "ui/QtText.h"
#include "ui/UiPrompts.h"
#include "util/SafeFile.h"
#include "util/SafeRead.h"

namespace pelnor {

namespace {

// BracketedPath skips exactly two characters past the match, so a marker of another length needs a
// change there too.
const QString kBracketOpen = QStringLiteral("-[");

// Holds references, so the texts must live as long as the static tables in TextsOf.
struct DataKindTexts {
    const FixedText& title;
    const FixedText& prompt;
    const FixedText& filter;
    const char* szExtension;
};

// Seq leaves the switch for the final return, so a value outside the enumeration gets the sequence
// texts as well.
const DataKindTexts& TextsOf(WindowKind kind) {
    static const DataKindTexts send{ui::kSendTitle, ui::kSaveSendPrompt, ui::kSendFilter, "snd"};
    static const DataKindTexts recv{ui::kRecvTitle, ui::kSaveRecvPrompt, ui::kRecvFilter, "rcv"};
    static const DataKindTexts log{ui::kLogTitle, ui::kSaveLogPrompt, ui::kLogFilter, "log"};
    static const DataKindTexts seq{ui::kSeqPrefix, ui::kSaveSeqPrompt, ui::kSeqFilter, "seq"};
    switch (kind) {
        case WindowKind::Send:
            return send;
        case WindowKind::Recv:
            return recv;
        case WindowKind::Log:
            return log;
        case WindowKind::Seq:
            break;
    }
    return seq;
}

// The top-level window that holds the frame, so that a dialog belongs to it and not to the child
// frame; without a frame the dialog has no owner.
QWidget* DialogOwner(CChildFrame* pFrame) {
    return pFrame ? pFrame->window() : nullptr;
}

// The text after the first "-[" with its last character (the "]") removed.
QString BracketedPath(const QString& caption) {
    // Only the first marker counts: "X-[/tmp/a-[b].log]" gives "/tmp/a-[b].log", with the second
    // "-[" kept as part of the path. A caption without a marker gives an empty string.
    const qsizetype nOpen = caption.indexOf(kBracketOpen);
    if (nOpen < 0) return {};
    QString rest = caption.mid(nOpen + 2);
    rest.chop(1);
    return rest;
}

// The folder of a file, or the home folder when there is no file.
QString FolderOf(const QString& path) {
    return path.isEmpty() ? QDir::homePath() : QFileInfo(path).absolutePath();
}

// Starts in the folder of the sequence file, whichever kind is being saved. Without a sequence
// window, or with a sequence that has no path yet, FolderOf receives an empty string and gives the
// home folder. Callers take an empty result as a cancelled dialog.
QString DataDialog(CChildFrame* pFrame, WindowKind kind, const QString& initialName) {
    const DataKindTexts& texts = TextsOf(kind);
    FileDialogRequest request;
    request.bSave = true;
    request.initialName = initialName;
    request.filter = QtFilterFromStored(Text(texts.filter));
    request.defaultSuffix = QString::fromLatin1(texts.szExtension);
    const CChildFrame* pSeq = pFrame ? pFrame->Windows().SeqFrame() : nullptr;
    request.folder = FolderOf(pSeq ? pSeq->Doc()->PathName() : QString());
    return ShowFileDialog(DialogOwner(pFrame), request);
}

}  // namespace

// Qt's file dialogs expect ";;" between two filters.
QString SequenceFileFilter() {
    return Text(ui::kSeqFilter) + QStringLiteral(";;") + Text(ui::kAllFilesFilter);
}

namespace {

// A pattern in place of a name, such as "*.snd" for the send window, for when no caption supplies
// a path.
QString StarName(WindowKind kind) {
    return QStringLiteral("*.") + QString::fromLatin1(TextsOf(kind).szExtension);
}

// Cuts the caption at the first marker before adding the new path, so repeated saves replace the
// path instead of stringing several together.
void SetSavedCaption(CChildFrame* pFrame, const QString& path) {
    QString caption = pFrame->windowTitle();
    const qsizetype nOpen = caption.indexOf(kBracketOpen);
    if (nOpen >= 0) caption.truncate(nOpen);
    pFrame->setWindowTitle(caption + kBracketOpen + path + QLatin1Char(']'));
}

}  // namespace

WindowKind KindOfCounter(int nCounter) {
    switch (nCounter) {
        case 1:
            return WindowKind::Send;
        case 2:
            return WindowKind::Recv;
        case 3:
            return WindowKind::Log;
        default:
            return WindowKind::Seq;
    }
}

CDoc::CDoc(int nCounter) : m_nCounter(nCounter) {}

// Setting the flag leaves the Qt document's own flag alone; only clearing is passed on to it.
void CDoc::SetModifiedFlag(bool bModified) {
    m_bModified = bModified;
    if (!bModified && m_pView) m_pView->document()->setModified(false);
}

QString KindName(WindowKind kind) {
    return Text(TextsOf(kind).title);
}

// Counters 1 to 3 ignore the given title and use the fixed one of their kind; 0 and 9 wrap it in
// the sequence title; any other counter keeps it unchanged. PromptKind later reads the kind from
// the start of this string, so a change to the wording here also affects the prompt before
// closing.
void CDoc::SetTitle(const QString& title) {
    if (m_nCounter == 0 || m_nCounter == 9) {
        if (title.isEmpty() || title == QLatin1String("Untitled")) {
            m_szTitle = Text(ui::kSeqTitleNew);
            // A new, empty sequence never runs by itself.
            TheDesktopSettings().autoRun.Cancel();
        } else {
            m_szTitle = Format(ui::kSeqTitle, title.toUtf8().constData());
        }
    } else if (m_nCounter >= 1 && m_nCounter <= 3) {
        m_szTitle = Text(TextsOf(Kind()).title);
    } else {
        m_szTitle = title;
    }
    // A data window's caption is left alone here, since it may carry the saved path.
    if (m_pFrame && Kind() == WindowKind::Seq) m_pFrame->setWindowTitle(m_szTitle);
}

// The path is stored before the file is looked for, so Save has a target even when the file does
// not exist yet. In that case neither the view nor the modified flag is touched.
bool CDoc::OpenSequence(const QString& path) {
    m_pathName = path;
    m_fileFormat = {};
    if (!QFile::exists(path)) return true;  // a new sequence of that name; saving creates the file
    // As every host reads a sequence: a regular file only, never waiting in the open.
    std::string bytes;
    // Zero means the read succeeded. EINVAL is reported as not being a regular file; other codes
    // use the table of system texts, with strerror for codes the table lacks.
    if (const int err = ReadRegularFile(QFile::encodeName(path).toStdString(),
                                        FileSequence::kMaxFileBytes, bytes)) {
        const FixedText* pWhy = err == EINVAL ? &ui::kNotRegularFile : FindSystemErrorText(err);
        ShowMessageBox(DialogOwner(m_pFrame),
                       Format(ui::kSeqOpenError, path.toUtf8().constData(),
                              pWhy ? pWhy->utf8 : std::strerror(err)),
                       MsgIcon::Stop, PromptButtons::Ok);
        return false;
    }
    const std::string_view text(bytes);
    const textfile::Contents contents = textfile::Read(text);
    m_fileFormat = contents.format;
    auto* pSeq = qobject_cast<CSeqEditView*>(m_pView);
    // UTF-8 text is passed on as decoded lines, while CP932 text goes to the view as raw bytes,
    // unconverted here.
    if (m_fileFormat.encoding == textfile::Encoding::Utf8) {
        QStringList lines;
        for (std::string_view line : contents.lines)
            lines << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        if (pSeq) pSeq->SetTextLines(lines);
    } else {
        long nBad = -1;
        // Invalid bytes are only reported; the file is still loaded.
        if (!cp932::IsValid(text, &nBad) && nBad >= 0) {
            // The line number is the count of pieces in the text before the bad byte: a byte in
            // the middle of the third line leaves two whole lines and a part, so 3 is shown.
            const int nLine = static_cast<int>(textfile::SplitLines(text.substr(0, nBad)).size());
            ShowMessageBox(DialogOwner(m_pFrame),
                           Format(ui::kSeqBadBytes, path.toUtf8().constData(), nLine),
                           MsgIcon::Information, PromptButtons::Ok);
        }
        if (pSeq) pSeq->SetTextCp932(text);
    }
    // Has to follow the filling of the view, because the text present at this moment becomes the
    // unchanged state.
    SetModifiedFlag(false);
    return true;
}

namespace {

// Appends without clearing: FileLines empties the list first and WriteRescueCopy passes a new one.
// An empty document still has one block and so gives one empty line.
void Utf8Lines(const QTextDocument* pDocument, std::vector<std::string>* pLines) {
    for (QTextBlock block = pDocument->begin(); block.isValid(); block = block.next())
        pLines->push_back(block.text().toStdString());
}

// A file turned to UTF-8 gets a BOM when its bytes would otherwise read back
// as CP932 (Latin letters alone, such as "Café", are valid CP932 too).
void MarkUtf8(const std::vector<std::string>& lines, textfile::Format* pFormat) {
    pFormat->encoding = textfile::Encoding::Utf8;
    // The trial is written without a BOM so that detection judges the text alone; a BOM already
    // set would settle the answer. One that was set stays set.
    textfile::Format plain = *pFormat;
    plain.bUtf8Bom = false;
    if (textfile::DetectEncoding(textfile::Write(lines, plain)) != textfile::Encoding::Utf8)
        pFormat->bUtf8Bom = true;
}

}  // namespace

// The lines of the sequence in the file's encoding. A CP932 file whose text
// has characters CP932 cannot hold is saved as UTF-8 from then on, or not at
// all (false), as the user chooses; the safe answer, back to the text, is the
// default.
bool CDoc::FileLines(std::vector<std::string>* pLines) {
    pLines->clear();
    auto* pSeq = qobject_cast<CSeqEditView*>(m_pView);
    if (!pSeq) return false;
    // UTF-8 can hold the whole text, so there is no check for loss and no question.
    if (m_fileFormat.encoding == textfile::Encoding::Utf8) {
        Utf8Lines(m_pView->document(), pLines);
        return true;
    }
    bool bLossless = true;
    const std::string bytes = pSeq->TextCp932(&bLossless);
    if (!bLossless) {
        int nLine = 1;
        for (QTextBlock block = m_pView->document()->begin(); block.isValid();
             block = block.next(), ++nLine)
            if (!pSeq->HasCp932Form(block.blockNumber())) break;
        enum { kUtf8, kBack };
        const int nChoice =
            AskChoice(DialogOwner(m_pFrame), Format(ui::kSeqLossySave, nLine), MsgIcon::Question,
                      {Text(ui::kSaveAsUtf8), Text(ui::kBackToText)}, kBack, kBack);
        // Leaves before m_fileFormat is changed, so the next save asks again.
        if (nChoice != kUtf8) return false;
        Utf8Lines(m_pView->document(), pLines);
        // Changes the document's own format, so later saves take the UTF-8 branch without asking.
        // WriteSequenceFile undoes this if the write fails.
        MarkUtf8(*pLines, &m_fileFormat);
        return true;
    }
    // Each piece is copied into a string of its own, because bytes ends with this function.
    for (std::string_view line : textfile::SplitLines(bytes)) pLines->emplace_back(line);
    return true;
}

bool CDoc::WriteSequenceFile(const QString& path) {
    std::vector<std::string> lines;
    // Must be copied before FileLines runs, since that call may switch m_fileFormat to UTF-8.
    const textfile::Format formatBefore = m_fileFormat;
    if (!FileLines(&lines)) return false;
    const std::string bytes = textfile::Write(lines, m_fileFormat);
    // Written to a temporary file and renamed: a failed save leaves the old file whole.
    if (const int err = SaveFileWhole(QFile::encodeName(path).toStdString(), bytes)) {
        m_fileFormat = formatBefore;  // still the file's form: the next save asks again
        ShowMessageBox(DialogOwner(m_pFrame),
                       Format(ui::kSeqSaveError, path.toUtf8().constData(),
                              JapaneseSystemError(QString::fromLocal8Bit(std::strerror(err)))
                                  .toUtf8()
                                  .constData()),
                       MsgIcon::Stop, PromptButtons::Ok);
        return false;
    }
    // Reached only after a successful write; SaveBeforeClose relies on this to tell a saved
    // sequence from a cancelled or failed save.
    SetModifiedFlag(false);
    return true;
}

// Works on a local copy of the format and leaves the modified flag set, so the document itself
// stays as it was.
QString CDoc::WriteRescueCopy() {
    auto* pSeq = qobject_cast<CSeqEditView*>(m_pView);
    if (!pSeq || !m_bModified) return {};
    // A sequence opened from "/w/a.seq" goes to "/w/a.seq.save".
    const QString path =
        (m_pathName.isEmpty() ? QDir::home().filePath(Text(ui::kNewFileName) + ".seq")
                              : m_pathName) +
        QStringLiteral(".save");
    textfile::Format format = m_fileFormat;
    std::vector<std::string> lines;
    bool bLossless = true;
    const std::string cp932 = pSeq->TextCp932(&bLossless);
    // CP932 is used only if the file had it and no character would be lost; everything else is
    // written as UTF-8.
    if (format.encoding == textfile::Encoding::Cp932 && bLossless) {
        for (std::string_view line : textfile::SplitLines(cp932)) lines.emplace_back(line);
    } else {
        Utf8Lines(m_pView->document(), &lines);
        // A file that was already UTF-8 keeps its own BOM setting.
        if (format.encoding != textfile::Encoding::Utf8) MarkUtf8(lines, &format);
    }
    if (SaveFileWhole(QFile::encodeName(path).toStdString(), textfile::Write(lines, format)))
        return {};
    return path;
}

bool CDoc::SaveSequence() {
    if (m_pathName.isEmpty()) return SaveSequenceAs();
    return WriteSequenceFile(m_pathName);
}

bool CDoc::SaveSequenceAs() {
    FileDialogRequest request;
    request.bSave = true;
    request.initialName =
        m_pathName.isEmpty() ? Text(ui::kNewFileName) + QStringLiteral(".seq") : m_pathName;
    request.filter = SequenceFileFilter();
    request.defaultSuffix = QStringLiteral("seq");
    request.folder = FolderOf(m_pathName);
    const QString path = ShowFileDialog(DialogOwner(m_pFrame), request);
    if (path.isEmpty()) return false;
    // Path and title change only once the write has succeeded, so a failed Save As leaves the
    // document tied to its earlier file.
    if (!WriteSequenceFile(path)) return false;
    m_pathName = path;
    SetTitle(QFileInfo(path).fileName());
    return true;
}

// Makes the same tests as SaveModified but without its side effects on autoEnd and m_bSaveOk, so
// it can be asked without starting a close.
bool CDoc::NeedsSavePrompt() const {
    const AutoRunState& autoRun = TheDesktopSettings().autoRun;
    if (autoRun.bAutoRun && autoRun.autoEnd != AutoEndState::Off) return false;
    return m_bModified && PromptKind().has_value();
}

// The kind the window's title names; none for a title of no kind.
std::optional<WindowKind> CDoc::PromptKind() const {
    // Goes by the title and not by the counter.
    if (m_szTitle.startsWith(Text(ui::kSeqPrefix))) return WindowKind::Seq;
    if (m_szTitle.startsWith(Text(ui::kSendTitle))) return WindowKind::Send;
    if (m_szTitle.startsWith(Text(ui::kRecvTitle))) return WindowKind::Recv;
    if (m_szTitle.startsWith(Text(ui::kLogTitle))) return WindowKind::Log;
    return std::nullopt;
}

bool CDoc::SaveModified() {
    AutoRunState& autoRun = TheDesktopSettings().autoRun;
    if (autoRun.bAutoRun && autoRun.autoEnd != AutoEndState::Off)
        return true;  // an automatic end discards everything
    // Drops an automatic end that is still set while auto run is off.
    autoRun.autoEnd = AutoEndState::Off;
    m_bSaveOk = false;
    const std::optional<WindowKind> kind = PromptKind();
    // The window may close here although m_bSaveOk is still false, so the return value is the one
    // to go by.
    if (!kind || !m_bModified) return true;
    switch (ShowMessageBox(DialogOwner(m_pFrame), Text(TextsOf(*kind).prompt), MsgIcon::Question,
                           PromptButtons::YesNoCancel)) {
        case IDYES:
            // With no frame of that kind SaveBeforeClose does nothing, and the false set above
            // keeps the window open.
            SaveBeforeClose(m_pFrame ? m_pFrame->Windows().Frame(*kind) : nullptr);
            return m_bSaveOk;
        case IDNO:
            m_bSaveOk = true;
            return true;
        // Cancel and every answer other than yes or no keep the window open.
        default:
            m_bSaveOk = false;
            return false;
    }
}

bool WriteDataFile(const QString& path, CDataView* pView) {
    std::string bytes;
    if (CMonitorText* pMonitor = pView->Monitor()) {
        // Brings the view level with what is being saved; the bytes themselves come from the
        // monitor.
        pView->FlushPending();
        bytes = pMonitor->DataFileBytes();
    } else {
        // Without a monitor the view's text goes through a temporary one, so both ways share the
        // format made by DataFileBytes.
        CMonitorText text(SIZE_MAX);
        QStringList lines = pView->toPlainText().split(QLatin1Char('\n'));
        // The split leaves an empty last piece after a closing line break: "a\nb\n" gives "a", "b"
        // and "", of which two lines remain. An empty view gives a single empty piece, which the
        // next step removes, so no line is written.
        if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
        if (lines.size() == 1 && lines.first().isEmpty()) lines.clear();
        for (const QString& line : lines) text.AppendLine(ToCp932(line));
        bytes = text.DataFileBytes();
    }
    // Saved whole: a failed save leaves the earlier file as it was.
    if (SaveFileWhole(QFile::encodeName(path).toStdString(), bytes) != 0) {
        ShowMessageBox(pView->window(), Text(ui::kDataSaveError), MsgIcon::Stop, PromptButtons::Ok);
        return false;
    }
    return true;
}

// Tries the window's own saved path first, then a name made from the sequence's caption, and last
// the bare pattern.
QString ProposedDataFileName(CChildFrame* pFrame) {
    const WindowKind kind = pFrame->Kind();
    const QString caption = pFrame->windowTitle();
    if (caption.contains(kBracketOpen) && caption.endsWith(QLatin1Char(']')))
        return BracketedPath(caption);
    // A bracket that is not part of a saved path leads straight to the pattern, without looking at
    // the sequence.
    if (caption.contains(QLatin1Char(']'))) return StarName(kind);
    const CChildFrame* pSeqFrame = pFrame->Windows().SeqFrame();
    const QString seqCaption = pSeqFrame ? pSeqFrame->windowTitle() : QString();
    if (seqCaption.contains(kBracketOpen) && seqCaption.endsWith(QLatin1Char(']'))) {
        QString name = BracketedPath(seqCaption);
        // Swaps the extension: for the receive window, "X-[test.seq]" becomes "test.rcv".
        const qsizetype nDot = name.lastIndexOf(QLatin1Char('.'));
        if (nDot >= 0) name.truncate(nDot);
        return name + QLatin1Char('.') + QString::fromLatin1(TextsOf(kind).szExtension);
    }
    return StarName(kind);
}

void SaveBeforeClose(CChildFrame* pFrame) {
    if (!pFrame) return;
    CDoc* pDoc = pFrame->Doc();
    if (pFrame == pFrame->Windows().SeqFrame()) {
        pDoc->SaveSequenceAs();  // always with its dialog
        // SaveSequenceAs may be cancelled or fail, and in both cases the modified flag is still
        // set, so the window stays open.
        pDoc->m_bSaveOk = !pDoc->IsModified();
        return;
    }
    if (!pFrame->IsDataWindow()) {
        pDoc->m_bSaveOk = false;
        return;
    }
    const QString path = DataDialog(pFrame, pFrame->Kind(), ProposedDataFileName(pFrame));
    // Cancelling the file dialog also cancels the close.
    if (path.isEmpty()) {
        pDoc->m_bSaveOk = false;
        return;
    }
    // A write that failed keeps the window open, so its contents are not lost.
    pDoc->m_bSaveOk = WriteDataFile(path, pFrame->Windows().DataView(pFrame->Kind()));
}

void OnFileSaveAs(CWindowRegistry& windows) {
    CChildFrame* pFrame = windows.ActiveChild();
    if (!pFrame) return;
    if (pFrame == windows.SeqFrame()) {
        pFrame->Doc()->SaveSequenceAs();
        return;
    }
    if (!pFrame->IsDataWindow()) return;
    const QString path = DataDialog(pFrame, pFrame->Kind(), ProposedDataFileName(pFrame));
    if (path.isEmpty()) return;
    // The caption takes the path only after a successful write; from then on OnFileSave writes
    // there without a dialog.
    if (WriteDataFile(path, qobject_cast<CDataView*>(pFrame->View())))
        SetSavedCaption(pFrame, path);
}

void OnFileSave(CWindowRegistry& windows) {
    CChildFrame* pFrame = windows.ActiveChild();
    if (!pFrame) return;
    if (pFrame == windows.SeqFrame()) {
        pFrame->Doc()->SaveSequence();
        return;
    }
    if (!pFrame->IsDataWindow()) return;
    const QString caption = pFrame->windowTitle();
    // No marker means the window was not saved under a name yet, so the dialog has to supply one.
    if (!caption.contains(kBracketOpen)) {
        OnFileSaveAs(windows);
        return;
    }
    const QString path = BracketedPath(caption);
    if (WriteDataFile(path, qobject_cast<CDataView*>(pFrame->View())))
        SetSavedCaption(pFrame, path);
}

}  // namespace pelnor
