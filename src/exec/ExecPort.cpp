// Port settings and line control, EXEC(, DELFILE( and the message boxes.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>

#include "comm/CommDlg.h"
#include "comm/ErrorCodes.h"
#include "comm/PortStop.h"
#include "exec/ExecFiles.h"
#include "exec/SeqEngine.h"
#include "res/RunMessages.h"
#include "seq/Opcodes.h"

// Each statement here does its work, moves m_nPC on by one and returns Flow::Next, whether the
// work succeeded or not. Port settings are only stored in the port object, which DoOpen then
// opens. A failure becomes a log line carrying the code from CommError; EXEC and DELFILE, which
// fail outside the port, first store their errno in the port's m_dwError so that the same path
// reports it. Programs that EXEC starts stay in m_children until a later EXEC reaps them.
extern char** environ;

namespace pelnor {

CSeqEngine::Flow CSeqEngine::DoPortSetting(const SEQ_CODE& code) {
    CCommDlg& port = *m_pCommDlg;
    CommSettings& dcb = port.m_dcb;
    const int32_t v = code.nWord[1];
    const uint8_t low = static_cast<uint8_t>(v & 0xFF);
    switch (code.nWord[0]) {
        case op::PORT:
            port.m_nPort = v;
            break;
        case op::BAUD:
            dcb.BaudRate = static_cast<uint32_t>(v);
            break;
        case op::CTS_FLOW:
            dcb.fOutxCtsFlow = v & 1;
            break;
        case op::DSR_FLOW:
            dcb.fOutxDsrFlow = v & 1;
            break;
        case op::DTR_CTRL:
            dcb.fDtrControl = v & 3;
            break;
        case op::DSR_CTRL:
            dcb.fDsrSensitivity = v & 1;
            break;
        case op::XOUT_CTRL:
            dcb.fOutX = v & 1;
            break;
        case op::XIN_CTRL:
            dcb.fInX = v & 1;
            break;
        case op::RTS_CTRL:
            dcb.fRtsControl = v & 3;
            break;
        case op::DATA_BIT:
            dcb.ByteSize = low;
            break;
        case op::PARITY:
            dcb.Parity = low;
            break;
        case op::STOP_BIT:
            dcb.StopBits = low;
            break;
        case op::XON_CHAR:
            dcb.XonChar = low;
            break;
        case op::XOFF_CHAR:
            dcb.XoffChar = low;
            break;
        default:
            break;
    }
    return Flow::Next;
}

// A port that cannot be opened (the device missing, no permission) is a
// failure of the port for the run's outcome, as a hang-up is, whether or not
// the sequence tests IF_ERR( and goes on; an OPEN of a port already open is not,
// nor an OPEN that a stop (Stop, --limit, a signal) cut short: the stop came first.
// Then the tick ends at once: the host stops the run next, and no statement
// after the OPEN runs on a port that did not open meanwhile.
CSeqEngine::Flow CSeqEngine::DoOpen(const SEQ_CODE&) {
    const bool bWasOpen = m_pCommDlg->IsOpen();
    if (const uint32_t dwError = m_pCommDlg->Open(this)) {
        LogLine(FormatText(runmsg::kOpenError, static_cast<int>(dwError)));
        const bool bStopped = PortStopRequested();
        if (!bWasOpen && !m_dwPortFailure && !bStopped) {
            m_dwPortFailure = dwError;
            m_bPortFailedToOpen = true;
        }
        // The device's reason on a line of its own (a replay journal that does not read).
        if (std::string reason = m_pCommDlg->TakeOpenErrorText(); !reason.empty()) {
            LogLine(reason);
            m_host.OnOpenFailure(reason);
        }
        TellPermissionOnce();
        if (bStopped) {
            Park(kStopAwaitedLookMs);  // should no stop follow, the run goes on
            return Flow::NextEndTick;
        }
    } else if (std::string note = m_pCommDlg->TakeOpenNoteText(); !note.empty()) {
        LogLine(note);
    }
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoClose(const SEQ_CODE&) {
    m_pCommDlg->Close();
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoLineControl(const SEQ_CODE& code) {
    struct Control {
        uint32_t dwFunction;
        const FixedText* pFailure;
    };
    static const Control kControls[] = {{SETDTR, &runmsg::kDtrOnError},
                                        {CLRDTR, &runmsg::kDtrOffError},
                                        {SETRTS, &runmsg::kRtsOnError},
                                        {CLRRTS, &runmsg::kRtsOffError}};
    const Control& c = kControls[code.nWord[0] - op::DTR_ON];
    if (const uint32_t dwError = m_pCommDlg->EscapeFunction(c.dwFunction))
        LogLine(FormatText(*c.pFailure, static_cast<int>(dwError)));
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoErrClr(const SEQ_CODE&) {
    m_dwCommErrors = 0;
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoCommErrClr(const SEQ_CODE&) {
    m_pCommDlg->SetLastError(0);
    return Flow::Next;
}

// Starts the program named by the first word, with the other words as its
// arguments, searched on PATH, without a shell; it inherits no descriptor:
// its standard input, output and error are /dev/null, so that it holds no pipe
// of the runner open after the run. The process is not waited for. The words go to the
// program as the file system spells them (UTF-8).
CSeqEngine::Flow CSeqEngine::DoExec(const SEQ_CODE&) {
    ReapChildren();
    std::istringstream words{std::string(Constant(1))};
    std::vector<std::string> args;
    for (std::string word; words >> word;) args.push_back(FileSystemName(word));
    int nErr = ENOENT;
    if (!args.empty()) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        for (int fd = 0; fd <= 2; ++fd)
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                             fd == 0 ? O_RDONLY : O_WRONLY, 0);
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        pid_t pid = 0;
        nErr = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (nErr == 0) m_children.push_back(pid);
    }
    if (nErr != 0) {
        const uint32_t dwError = ErrorCodeFromErrno(nErr);
        m_pCommDlg->SetLastError(dwError);
        LogLine(FormatText(runmsg::kExecError, static_cast<int>(dwError)));
    }
    return Flow::Next;
}

void CSeqEngine::ReapChildren() {
    // A pid leaves the list once it has been reaped or is no longer a child of this process. A
    // result of 0 means it still runs, and it stays for the next call.
    std::erase_if(m_children, [](int pid) {
        int nStatus = 0;
        const pid_t r = waitpid(pid, &nStatus, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

CSeqEngine::Flow CSeqEngine::DoDelFile(const SEQ_CODE&) {
    const std::string name(Constant(1));
    if (name.empty() || unlink(FileSystemName(name).c_str()) != 0) {
        const uint32_t dwError = ErrorCodeFromErrno(name.empty() ? ENOENT : errno);
        m_pCommDlg->SetLastError(dwError);
        LogLine(FormatText(runmsg::kDelFileError, static_cast<int>(dwError)));
    }
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoMboxYn(const SEQ_CODE&) {
    const std::string_view text = Constant(1);
    m_nMboxResult = m_host.MessageBox(text, MsgIcon::Question, MsgButtons::YesNo);
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoMbox(const SEQ_CODE&) {
    const std::string_view text = Constant(1);
    m_host.MessageBox(text, MsgIcon::Information, MsgButtons::Ok);
    return Flow::Next;
}

}  // namespace pelnor
