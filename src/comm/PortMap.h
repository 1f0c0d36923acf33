// Which device each of COM1 to COM9 stands for: a tty path such as
// /dev/ttyUSB0, "loop" for the built-in loopback device, or a device attached
// by name (the test devices). Defaults /dev/ttyS0 to /dev/ttyS8; read from
// the profile, with per-run overrides from the command line.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace pelnor {

class CPortDevice;
class CJournalWriter;
struct PortOptions;

class CPortMap {
  public:
    static constexpr int kFirstPort = 1, kLastPort = 9;
    static constexpr const char* kSection = "通信ポート";  // keys "COM1" .. "COM9"

    CPortMap();

    // The device string of COM n; empty for a number outside 1..9.
    std::string Device(int nPort) const;
    // False for a number outside 1..9 or an empty device.
    bool SetDevice(int nPort, std::string device);

    // Every key "COM1" .. "COM9" that valueOf finds (the host reads them from the
    // profile's section kSection; an empty value keeps the default).
    void Load(const std::function<std::string(const std::string& key)>& valueOf);
    // "N=DEVICE", as --port gives it; false when malformed.
    bool ApplyOverride(std::string_view assignment);

    // A device object made available under a name ("test:NAME"); a port mapped to
    // that name opens this object.
    void AttachDevice(const std::string& name, std::shared_ptr<CPortDevice> device);

    // A device for COM n (not yet opened), or null with an errno in nErrno.
    // nSession: which open of COM n in the run it is for, from 1 (a replay
    // plays that session of its journal).
    std::shared_ptr<CPortDevice> MakeDevice(int nPort, int& nErrno, int nSession = 1) const;
    // The settings written after COM n's device (see PortOptions.h): 0, or
    // EINVAL for an option with a value it does not take.
    int Options(int nPort, PortOptions& options) const;

    // How long a port whose device went away (unplugged) is waited for before
    // the run ends with a port failure; 0 (the default): not at all.
    void SetReconnectMs(uint32_t nMs) { m_nReconnectMs = nMs; }
    uint32_t ReconnectMs() const { return m_nReconnectMs; }

    // The session journal the ports of a run write to (null: none).
    void SetJournal(std::shared_ptr<CJournalWriter> journal) { m_journal = std::move(journal); }
    const std::shared_ptr<CJournalWriter>& Journal() const { return m_journal; }
    // Before a run: creates a journal and attaches it. 0, or an errno value
    // with none attached. bKeepExisting: never overwrite a file, number the
    // name instead (see CJournalWriter::Open); path becomes the file created.
    int StartJournal(std::string& path, bool bKeepExisting);
    // After a run: detaches the journal and closes it. 0 (also without one),
    // or the errno value of what could not be written; path: the journal's.
    int FinishJournal(std::string& path);

  private:
    std::shared_ptr<CJournalWriter> m_journal;
    uint32_t m_nReconnectMs = 0;
    std::array<std::string, kLastPort> m_devices;
    std::map<std::string, std::shared_ptr<CPortDevice>, std::less<>> m_attached;
};

}  // namespace pelnor
