/*
 * Drives a serial port behind a Telnet server by means of the COM port option: settings, line
 * switches and purges go out as subnegotiations, and the server's answers come back mixed into the
 * received bytes. Open connects, starts m_link and runs Negotiate, which waits until the server
 * has accepted the option and confirmed the settings. On the link's thread OnReceived feeds
 * m_decoder, which separates plain data from commands and calls OnNegotiation and
 * OnSubnegotiation. These record the answers under m_mutex and notify m_changed, on which WaitFor
 * sleeps for Open and SetLine. Modem lines and counters are served from that recorded state,
 * without a round trip.
 */
#include "comm/Rfc2217Device.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "comm/NetAddress.h"
#include "comm/PortStop.h"

namespace pelnor {

using namespace telnet;
using namespace comport;

namespace {

// How long Open waits, after the settings were confirmed, for a first modem
// state from a server that does not send one on its own.
constexpr auto kModemStateWait = std::chrono::milliseconds(300);

// Built from a count and a character, so the value 0 still gives a string of length one and the
// server gets its value byte.
std::string Byte(uint8_t n) {
    return std::string(1, static_cast<char>(n));
}

// The shifts run 24, 16, 8, 0, whatever the byte order of the host: 115200 (0x0001C200) becomes 00
// 01 C2 00.
std::string BigEndian32(uint32_t n) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(n >> (24 - 8 * i));
    return bytes;
}

// Parity as the option numbers it: 1 none, 2 odd, 3 even, 4 mark, 5 space.
int WireParity(uint8_t nParity, uint8_t& nWire) {
    // Settings 0 to 4 move up by one, so even parity, 2 here, goes out as 3. On EINVAL nWire keeps
    // its old value.
    if (nParity > 4) return EINVAL;
    nWire = static_cast<uint8_t>(nParity + 1);
    return 0;
}

// Stop size: 1 one, 2 two, 3 one and a half.
int WireStopSize(uint8_t nStopBits, uint8_t& nWire) {
    switch (nStopBits) {
        case 0:
            nWire = 1;
            return 0;
        // The two numberings cross here: in the settings 1 means one and a half and 2 means two
        // stop bits, while on the wire these are 3 and 2.
        case 1:
            nWire = 3;
            return 0;
        case 2:
            nWire = 2;
            return 0;
        default:
            return EINVAL;
    }
}

// CTS flow wins when both kinds are set, as the option carries one outbound mode. Negotiate
// compares the server's answer with this same function, so what is sent and what is expected
// cannot drift apart.
uint8_t OutboundFlow(const CommSettings& settings) {
    if (settings.fOutxCtsFlow) return FLOW_HARDWARE;
    if (settings.fOutX) return FLOW_XONXOFF;
    return FLOW_NONE;
}

// An fRtsControl of 2 is the RTS handshake. Negotiate checks only the outbound mode against the
// server's answer, so a server that does not take up this one does not fail the open.
uint8_t InboundFlow(const CommSettings& settings) {
    if (settings.fRtsControl == 2) return FLOW_IN_HARDWARE;
    if (settings.fInX) return FLOW_IN_XONXOFF;
    return FLOW_IN_NONE;
}

// A change of one line between two notifications: the state differs, or it
// went and came back (the change flag without a different state).
uint32_t Changes(uint8_t nOld, uint8_t nNew, uint8_t nLine, uint8_t nDelta) {
    // The state is compared first, so a line that differs counts once even with its change flag
    // set. CTS off, then on: 1. CTS on both times with DELTA_CTS set: 2, for the drop and the
    // return.
    if ((nOld ^ nNew) & nLine) return 1;
    return (nNew & nDelta) ? 2 : 0;
}

// OPT_SGA is here only to agree when the server brings it up; Negotiate asks just for the other
// two.
bool IsOptionWeSpeak(uint8_t nOption) {
    return nOption == OPT_BINARY || nOption == OPT_COM_PORT || nOption == OPT_SGA;
}

}  // namespace

// Only stores the arguments; the address is not parsed before Open, so a bad one shows up there as
// an error code.
CRfc2217Device::CRfc2217Device(std::string address, std::chrono::milliseconds openTimeout)
    : m_address(std::move(address)), m_openTimeout(openTimeout) {}

// Ends the link's callbacks while the members they use still exist.
CRfc2217Device::~CRfc2217Device() {
    Close();
}

// Settings and address are checked before the connection is made, so bad arguments fail without
// touching the network. Any failure after the link has been started ends in Close, which leaves
// the device ready for another Open.
int CRfc2217Device::Open(const CommSettings& settings) {
    if (m_link.IsStarted()) return EBUSY;
    uint8_t nParity = 0, nStopSize = 0;
    // The option reads a baud rate of 0 as a question about the current rate, not as a setting, so
    // it must not be sent. The two wire values are only tried out here; SendSettings works them
    // out again.
    if (settings.BaudRate == 0 || settings.ByteSize < 5 || settings.ByteSize > 8 ||
        WireParity(settings.Parity, nParity) || WireStopSize(settings.StopBits, nStopSize))
        return EINVAL;
    NetAddress address;
    if (int err = ParseNetAddress(m_address, address)) return err;
    // One deadline covers connecting and negotiating: with a limit of 5 s, a connect that takes 2
    // s leaves 3 s for the server's answers.
    const auto deadline = std::chrono::steady_clock::now() + m_openTimeout;
    int fd = -1;
    if (int err = ConnectBounded(address, deadline, fd)) return err;

    // The socket still belongs to this function until m_link.Start receives it, hence the explicit
    // close on this path.
    if (const int err = m_status.Open()) {
        ::close(fd);
        return err;
    }
    {
        // Clears what an earlier connection left behind. It has to happen before m_link.Start,
        // whose thread writes the same fields. Line confirmations are expected until one fails to
        // come, whereas poll answers count on nothing until Negotiate has seen one.
        std::lock_guard lock(m_mutex);
        m_usEnabled.reset(), m_usRequested.reset(), m_himEnabled.reset();
        m_himRequested.reset(), m_refused.reset();
        m_bAccepted = m_bDeclined = false;
        m_confirmed = {};
        m_bModemKnown = false;
        m_nModemNotices = m_nLineAcks = m_nNoticesAtLineAck = 0;
        m_bAcksLines = true;
        m_bAnswersPoll = false;
        m_nModemLines = 0;
        m_counters = {};
        m_bSuspended = false;
        m_nRxPurgesPending = 0;
    }
    // A connection cut off in the middle of a Telnet command would otherwise affect how the first
    // bytes of the new one are read.
    m_decoder.Reset();
    // Set before Negotiate, since SendSettings reads it to choose the first state of RTS. The
    // value 3 is toggle mode, in which Write switches RTS.
    m_bToggleRts = settings.fRtsControl == 3;
    int err = m_link.Start(fd, this);
    if (!err) err = Negotiate(settings, deadline);
    if (err) Close();
    return err;
}

// Works in three rounds: agree on the options, send all settings and wait for their confirmations,
// then ask once for the modem lines. Needs a started link, whose callbacks fill in what is waited
// for here.
int CRfc2217Device::Negotiate(const CommSettings& settings,
                              std::chrono::steady_clock::time_point deadline) {
    std::string wire;
    {
        // Marked before the requests go out, as the answer may arrive at once on the link's
        // thread. OnNegotiation would take an answer to an unmarked request for a new request and
        // reply to it.
        std::lock_guard lock(m_mutex);
        m_usRequested.set(OPT_BINARY), m_usRequested.set(OPT_COM_PORT);
        m_himRequested.set(OPT_BINARY);
    }
    // Binary is asked for in both directions, as each direction is agreed on separately in Telnet.
    AppendNegotiation(wire, WILL, OPT_BINARY);
    AppendNegotiation(wire, DO, OPT_BINARY);
    AppendNegotiation(wire, WILL, OPT_COM_PORT);
    if (int err = m_link.QueueCommand(wire)) return err;

    if (int err = WaitFor(deadline, [&] { return m_bAccepted || m_bDeclined; })) return err;
    {
        std::lock_guard lock(m_mutex);
        if (!m_bAccepted) return ENOTTY;  // a plain Telnet server, not a serial port
        // Counted before SendSettings queues the purge, because OnPurgeConfirmed ignores a
        // confirmation when none is pending.
        ++m_nRxPurgesPending;             // the purge that ends the settings
    }
    if (int err = SendSettings(settings)) return err;
    // Waits only until each field has some value; whether it is the right one is checked below.
    // The lambda runs with m_mutex held.
    if (int err = WaitFor(deadline, [&] {
            const Confirmed& c = m_confirmed;
            return c.baudRate && c.dataSize && c.parity && c.stopSize && c.flow;
        }))
        return err;

    uint8_t nParity = 0, nStopSize = 0;
    WireParity(settings.Parity, nParity);
    WireStopSize(settings.StopBits, nStopSize);
    {
        std::lock_guard lock(m_mutex);
        const Confirmed& c = m_confirmed;
        // The server reports the value it really uses. If it answers 9600 to a request for 115200,
        // the open fails instead of running at the wrong speed.
        if (*c.baudRate != settings.BaudRate || *c.dataSize != settings.ByteSize ||
            *c.parity != nParity || *c.stopSize != nStopSize || *c.flow != OutboundFlow(settings))
            return EINVAL;
    }
    // The lines as they stand after the settings: the server answers the request
    // after it has switched DTR and RTS.
    uint32_t nNotices = 0;
    {
        std::lock_guard lock(m_mutex);
        // Taken before the request is sent, so that even an immediate answer makes the count
        // differ.
        nNotices = m_nModemNotices;
    }
    if (int err = SendComPort(NOTIFY_MODEMSTATE, {})) return err;
    const auto modemDeadline =
        std::min(deadline, std::chrono::steady_clock::now() + kModemStateWait);
    // Silence is no failure here: the open succeeds, and m_bAnswersPoll stays false so that
    // SetLine does not poll this server. A hang-up or a stop still fails the open.
    const int err = WaitFor(modemDeadline, [&] { return m_nModemNotices != nNotices; });
    if (err == 0) m_bAnswersPoll = true;
    return err == ETIMEDOUT ? 0 : err;
}

// Queues the whole set without waiting for answers; Negotiate does the waiting. The settings must
// have passed the checks in Open, since the results of the two conversions are not looked at.
int CRfc2217Device::SendSettings(const CommSettings& settings) {
    uint8_t nParity = 0, nStopSize = 0;
    WireParity(settings.Parity, nParity);
    WireStopSize(settings.StopBits, nStopSize);
    const uint8_t nDtr = settings.fDtrControl == 0 ? DTR_OFF : DTR_ON;
    // In toggle mode RTS rests off and is raised by Write around the data.
    const uint8_t nRts = (settings.fRtsControl == 0 || m_bToggleRts) ? RTS_OFF : RTS_ON;
    // The braced list makes all the calls, in the order written, before the loop looks at the
    // first result, so an error does not hold back the later commands; the first one found is
    // returned. The purge stands last so that its confirmation marks the end of bytes received
    // under the old settings.
    for (int err :
         {SendComPort(SET_BAUDRATE, BigEndian32(settings.BaudRate)),
          SendComPort(SET_DATASIZE, Byte(settings.ByteSize)),
          SendComPort(SET_PARITY, Byte(nParity)), SendComPort(SET_STOPSIZE, Byte(nStopSize)),
          SendControl(OutboundFlow(settings)), SendControl(InboundFlow(settings)),
          SendControl(nDtr), SendControl(nRts), SendComPort(SET_MODEMSTATE_MASK, Byte(0xFF)),
          SendComPort(SET_LINESTATE_MASK,
                      Byte(LINE_BREAK | LINE_FRAMING | LINE_PARITY | LINE_OVERRUN)),
          SendComPort(PURGE_DATA, Byte(PURGE_BOTH))})
        if (err) return err;
    return 0;
}

// Calls done with m_mutex held, so it may read the shared state but must not lock. It is tested
// before the hang-up, the stop and the deadline: an answer that has already arrived counts even if
// the server has closed the connection since. Returns EIO, ECANCELED or ETIMEDOUT for the other
// three.
template <typename Done>
int CRfc2217Device::WaitFor(std::chrono::steady_clock::time_point deadline, Done done) {
    std::unique_lock lock(m_mutex);
    // In slices, so that a stop (Stop, a signal, --limit) ends an OPEN that waits on a silent
    // server; between them the host has its turn.
    for (;;) {
        if (done()) return 0;
        if (m_link.IsHungUp()) return EIO;
        if (PortStopRequested()) return ECANCELED;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return ETIMEDOUT;
        m_changed.wait_until(lock, std::min(deadline, now + kPortStopPollSlice));
        if (done()) return 0;
        lock.unlock();  // the host's turn may read the device
        GivePortWaitTurn();
        lock.lock();
    }
}

// The link goes first, because its callbacks signal m_status.
void CRfc2217Device::Close() {
    m_link.Stop();
    m_status.Close();
}

// A result of 0 means that the command was queued, not that the server has carried it out. The
// answer comes through OnSubnegotiation, its command number raised by kServerOffset.
int CRfc2217Device::SendComPort(uint8_t nCommand, std::string_view value) {
    std::string payload = Byte(nCommand);
    payload.append(value);
    std::string wire;
    AppendSubnegotiation(wire, OPT_COM_PORT, payload);
    return m_link.QueueCommand(wire);
}

// Flow control, DTR and RTS share this one command and differ only in the value, which is why
// OnServerControl has to sort the answers by value.
int CRfc2217Device::SendControl(uint8_t nValue) {
    return SendComPort(SET_CONTROL, Byte(nValue));
}

int CRfc2217Device::Read(uint8_t* pBuffer, size_t n, size_t& nRead) {
    return m_link.Read(pBuffer, n, nRead);
}

// May take fewer bytes than offered, with the number in nWritten. In toggle mode each successful
// call is enclosed in its own RTS on and off, so data taken in two calls switches RTS twice.
int CRfc2217Device::Write(const uint8_t* pBuffer, size_t n, size_t& nWritten) {
    nWritten = 0;
    if (!m_link.IsStarted()) return EBADF;
    {
        std::lock_guard lock(m_mutex);
        // Success with nWritten at 0 tells the caller to try again later; it is not an error.
        if (m_bSuspended) return 0;  // the server asked us to hold output
    }
    if (m_bToggleRts)
        if (int err = SendControl(RTS_ON)) return err;
    const int err = m_link.QueueData(pBuffer, n, true, nWritten);
    if (m_bToggleRts && !err) return SendControl(RTS_OFF);
    return err;
}

int CRfc2217Device::BytesWaiting(size_t& n) {
    return m_link.BytesWaiting(n);
}

// The server's buffers are purged through the option; what it sent before
// confirming a receive purge is dropped here when the confirmation arrives.
int CRfc2217Device::Purge(bool bReceive, bool bTransmit) {
    if (!m_link.IsStarted()) return EBADF;
    if (!bReceive && !bTransmit) return 0;
    if (bReceive) {
        std::lock_guard lock(m_mutex);
        // Raised before the command is queued, as the confirmation may come in on the link's
        // thread before this function returns.
        ++m_nRxPurgesPending;
    }
    const uint8_t nWhich = bReceive && bTransmit ? PURGE_BOTH
                           : bReceive            ? PURGE_RECEIVE
                                                 : PURGE_TRANSMIT;
    if (int err = SendComPort(PURGE_DATA, Byte(nWhich))) return err;
    // Drops what has already arrived; bytes still on their way are dropped by OnPurgeConfirmed.
    if (bReceive) m_link.DiscardReceived();
    return 0;
}

int CRfc2217Device::GetModemLines(uint32_t& dwModemStatus) {
    dwModemStatus = 0;
    if (!m_link.IsStarted()) return EBADF;
    if (m_link.IsHungUp()) return EIO;
    std::lock_guard lock(m_mutex);
    // The lines as last reported by the server; all read as off until the first notification has
    // come.
    dwModemStatus = m_nModemLines & MODEM_LINES;
    return 0;
}

int CRfc2217Device::SetLine(uint32_t dwFunction) {
    if (!m_link.IsStarted()) return EBADF;
    uint8_t nValue = 0;
    switch (dwFunction) {
        case SETDTR:
            nValue = DTR_ON;
            break;
        case CLRDTR:
            nValue = DTR_OFF;
            break;
        case SETRTS:
            nValue = RTS_ON;
            break;
        case CLRRTS:
            nValue = RTS_OFF;
            break;
        default:
            return EINVAL;
    }
    uint32_t nAcks = 0, nNotices = 0;
    {
        std::lock_guard lock(m_mutex);
        // Both counts are taken before the switch is sent, so an answer that comes at once is seen
        // as new by the waits below.
        nAcks = m_nLineAcks;
        nNotices = m_nModemNotices;
    }
    if (int err = SendControl(nValue)) return err;
    // As on a local port, a condition on the lines right after the switch sees
    // its effect: wait for the server to confirm it and to report the lines.
    if (m_bAnswersPoll)
        if (int err = SendComPort(NOTIFY_MODEMSTATE, {})) return err;
    if (m_bAcksLines) {
        // A server that does not confirm costs one timeout: the flag then stays false until the
        // next Open, and later switches skip this wait.
        const int err = WaitFor(std::chrono::steady_clock::now() + kLineAnswerTimeout,
                                [&] { return m_nLineAcks != nAcks; });
        if (err == ETIMEDOUT)
            m_bAcksLines = false;
        else if (err)
            return err;
    }
    if (m_bAnswersPoll) {
        // The server answers the poll after it has confirmed the switch; a
        // notice sent before the confirmation may still show the old lines.
        if (m_bAcksLines) {
            std::lock_guard lock(m_mutex);
            // Moves the mark up to the confirmation. With 5 notices at the start and a sixth
            // before the confirmation, the mark becomes 6 and the wait ends at the seventh, which
            // shows the lines after the switch.
            nNotices = m_nNoticesAtLineAck;
        }
        const int err = WaitFor(std::chrono::steady_clock::now() + kLineAnswerTimeout,
                                [&] { return m_nModemNotices != nNotices; });
        if (err == ETIMEDOUT)
            m_bAnswersPoll = false;
        else if (err)
            return err;
    }
    return 0;
}

int CRfc2217Device::WriteWaitFd() const {
    std::lock_guard lock(m_mutex);
    // The socket may well be writable while the server holds output, and a caller polling it would
    // spin, as Write takes nothing. poll ignores a negative descriptor.
    return m_bSuspended ? -1 : m_link.SocketFd();
}

int CRfc2217Device::GetCounters(LineCounters& counters) {
    counters = {};
    if (!m_link.IsStarted()) return EBADF;
    std::lock_guard lock(m_mutex);
    // Copied under the lock, so the counts belong together. They run from the last Open.
    counters = m_counters;
    return 0;
}

void CRfc2217Device::DrainStatus() {
    m_status.Drain();
}

// Takes no lock itself; its callers hold m_mutex.
void CRfc2217Device::SignalStatusLocked() {
    m_status.Signal();
}

// --- The link's thread -------------------------------------------------------

void CRfc2217Device::OnReceived(const uint8_t* pBytes, size_t n, std::string& data) {
    // Lets OnPurgeConfirmed, called from inside Feed, reach the bytes decoded so far. The string
    // belongs to the caller, so the pointer is valid only during this call.
    m_pData = &data;
    m_decoder.Feed(pBytes, n, data, *this);
    m_pData = nullptr;
}

// Wakes both kinds of waiters: the status event for a caller that polls, m_changed for WaitFor,
// which then finds the link hung up and returns EIO.
void CRfc2217Device::OnHangUp() {
    std::lock_guard lock(m_mutex);
    SignalStatusLocked();
    m_changed.notify_all();
}

// A server that keeps asking and never reads gets no more answers once the
// queue of commands is full (QueueCommand refuses them): memory stays bounded.
void CRfc2217Device::Reply(uint8_t nCommand, uint8_t nOption) {
    std::string wire;
    AppendNegotiation(wire, nCommand, nOption);
    (void)m_link.QueueCommand(wire);
}

// Answers the server's option requests without looping: only a request that
// changes an option's state, and is not the answer to our own, is answered.
void CRfc2217Device::OnNegotiation(uint8_t nCommand, uint8_t nOption) {
    std::unique_lock lock(m_mutex);
    const bool bWanted = IsOptionWeSpeak(nOption);
    uint8_t nReply = 0;
    switch (nCommand) {
        case WILL:
            if (!bWanted) {
                // An unknown option is refused once per connection; repeated offers get no further
                // answer.
                if (!m_refused.test(nOption)) nReply = DONT;
                m_refused.set(nOption);
            } else if (!m_himEnabled.test(nOption)) {
                // After our own DO for binary, the server's WILL is the answer: the option is
                // enabled and nothing is sent. Without a request of ours the same WILL is an offer
                // and gets a DO.
                if (!m_himRequested.test(nOption)) nReply = DO;
                m_himEnabled.set(nOption);
            }
            m_himRequested.reset(nOption);
            if (nOption == OPT_COM_PORT) m_bAccepted = true;
            break;
        case WONT:
            if (m_himEnabled.test(nOption)) nReply = DONT;
            m_himEnabled.reset(nOption), m_himRequested.reset(nOption);
            break;
        case DO:
            if (!bWanted) {
                if (!m_refused.test(nOption)) nReply = WONT;
                m_refused.set(nOption);
            } else if (!m_usEnabled.test(nOption)) {
                if (!m_usRequested.test(nOption)) nReply = WILL;
                m_usEnabled.set(nOption);
            }
            m_usRequested.reset(nOption);
            if (nOption == OPT_COM_PORT) m_bAccepted = true;
            break;
        case DONT:
            if (m_usEnabled.test(nOption)) nReply = WONT;
            // Counts as a refusal only before acceptance; a later DONT switches the option off in
            // the table but does not set m_bDeclined.
            if (nOption == OPT_COM_PORT && !m_bAccepted) m_bDeclined = true;
            m_usEnabled.reset(nOption), m_usRequested.reset(nOption);
            break;
    }
    m_changed.notify_all();
    // The reply goes into the link's queue without m_mutex held.
    lock.unlock();
    if (nReply) Reply(nReply, nOption);
}

void CRfc2217Device::OnSubnegotiation(uint8_t nOption, std::string_view payload) {
    if (nOption != OPT_COM_PORT || payload.empty()) return;
    const uint8_t nCommand = static_cast<uint8_t>(payload[0]);
    const std::string_view value = payload.substr(1);
    // Server messages are numbered from kServerOffset up; lower numbers are the client's own
    // commands and are dropped.
    if (nCommand < kServerOffset) return;
    // FLOWCONTROL-SUSPEND and -RESUME come without a value; every other
    // message needs one.
    const int nKind = nCommand - kServerOffset;
    if (value.empty() && nKind != FLOWCONTROL_SUSPEND && nKind != FLOWCONTROL_RESUME) return;
    const uint8_t nFirst = value.empty() ? 0 : static_cast<uint8_t>(value[0]);
    std::lock_guard lock(m_mutex);
    switch (nKind) {
        case SET_BAUDRATE:
            // A shorter value is ignored and leaves the rate unconfirmed, so Negotiate keeps
            // waiting.
            if (value.size() >= 4) {
                uint32_t nRate = 0;
                // The reverse of BigEndian32: 00 01 C2 00 gives 115200. The cast keeps a byte such
                // as C2 from being sign-extended.
                for (int i = 0; i < 4; ++i) nRate = nRate << 8 | static_cast<uint8_t>(value[i]);
                m_confirmed.baudRate = nRate;
            }
            break;
        case SET_DATASIZE:
            m_confirmed.dataSize = nFirst;
            break;
        case SET_PARITY:
            m_confirmed.parity = nFirst;
            break;
        case SET_STOPSIZE:
            m_confirmed.stopSize = nFirst;
            break;
        case SET_CONTROL:
            OnServerControl(nFirst);
            break;
        case NOTIFY_MODEMSTATE:
            OnModemState(nFirst);
            break;
        case NOTIFY_LINESTATE:
            OnLineState(nFirst);
            break;
        case FLOWCONTROL_SUSPEND:
            m_bSuspended = true;
            break;
        case FLOWCONTROL_RESUME:
            m_bSuspended = false;
            break;
        case PURGE_DATA:
            OnPurgeConfirmed(nFirst);
            break;
        default:
            break;
    }
    m_changed.notify_all();
}

// Sorts by value: an outbound flow mode is kept for the check in Negotiate, a DTR or RTS value
// counts as a confirmation for SetLine. Other values, such as the answer on inbound flow, change
// nothing.
void CRfc2217Device::OnServerControl(uint8_t nValue) {
    if (nValue == FLOW_NONE || nValue == FLOW_XONXOFF || nValue == FLOW_HARDWARE)
        m_confirmed.flow = nValue;
    else if (nValue == DTR_ON || nValue == DTR_OFF || nValue == RTS_ON || nValue == RTS_OFF) {
        ++m_nLineAcks;
        // Lets SetLine tell notices that came before the confirmation from those after it.
        m_nNoticesAtLineAck = m_nModemNotices;
    }
}

void CRfc2217Device::OnModemState(uint8_t nState) {
    const uint8_t nLines = nState & MODEM_LINES;
    // Counts the first notification too, since Negotiate waits for this number to change.
    ++m_nModemNotices;
    if (!m_bModemKnown) {
        // The first notification is where the lines stand, not a change.
        m_bModemKnown = true;
        m_nModemLines = nLines;
        SignalStatusLocked();
        return;
    }
    // The old lines are kept until all four comparisons are done. nState is passed unmasked
    // because Changes also needs its change flags.
    const uint8_t nOld = m_nModemLines;
    m_counters.cts += Changes(nOld, nState, MS_CTS_ON, DELTA_CTS);
    m_counters.dsr += Changes(nOld, nState, MS_DSR_ON, DELTA_DSR);
    m_counters.rng += Changes(nOld, nState, MS_RING_ON, TRAILING_RI);
    m_counters.dcd += Changes(nOld, nState, MS_RLSD_ON, DELTA_DCD);
    m_nModemLines = nLines;
    SignalStatusLocked();
}

// Each reported condition has its own counter, so a state with framing and overrun raises two
// counters but signals once. A state with none of the four bits signals nothing.
void CRfc2217Device::OnLineState(uint8_t nState) {
    bool bError = false;
    auto count = [&](uint8_t nBit, uint32_t& counter) {
        if (nState & nBit) ++counter, bError = true;
    };
    count(LINE_BREAK, m_counters.brk);
    count(LINE_FRAMING, m_counters.frame);
    count(LINE_PARITY, m_counters.parity);
    count(LINE_OVERRUN, m_counters.overrun);
    if (bError) SignalStatusLocked();
}

void CRfc2217Device::OnPurgeConfirmed(uint8_t nValue) {
    // Only confirmations that cover the receive side and were asked for may drop data; an
    // unrequested one would otherwise throw away good bytes.
    if ((nValue != PURGE_RECEIVE && nValue != PURGE_BOTH) || m_nRxPurgesPending == 0) return;
    --m_nRxPurgesPending;
    // Everything decoded so far left the server before the purge.
    if (m_pData) m_pData->clear();
    // Bytes from earlier calls of OnReceived are no longer in m_pData, so what already went into
    // the link's pipe is discarded separately.
    m_link.DiscardPipeFromFilter();
}

}  // namespace pelnor
