/*
 * Keeps one device string for each COM number and turns it into a device on request. Defaults come
 * first, then Load and ApplyOverride replace entries, the later call winning. MakeDevice splits
 * the options off an entry and prefers an attached device to the factory's. The map also holds the
 * current journal, from StartJournal to FinishJournal.
 */
#include "comm/PortMap.h"

#include <cerrno>
#include <utility>

#include "comm/Journal.h"
#include "comm/PortDeviceFactory.h"
#include "comm/PortOptions.h"

namespace pelnor {

namespace {

bool InRange(int nPort) {
    return nPort >= CPortMap::kFirstPort && nPort <= CPortMap::kLastPort;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

CPortMap::CPortMap() {
    // Ports count from 1 but slots and ttyS names from 0: COM3 is slot 2, "/dev/ttyS2".
    for (int n = kFirstPort; n <= kLastPort; ++n)
        m_devices[n - 1] = "/dev/ttyS" + std::to_string(n - 1);
}

std::string CPortMap::Device(int nPort) const {
    return InRange(nPort) ? m_devices[nPort - 1] : "";
}

bool CPortMap::SetDevice(int nPort, std::string device) {
    if (!InRange(nPort) || device.empty()) return false;
    m_devices[nPort - 1] = std::move(device);
    return true;
}

void CPortMap::Load(const std::function<std::string(const std::string& key)>& valueOf) {
    for (int n = kFirstPort; n <= kLastPort; ++n) {
        const std::string key = "COM" + std::to_string(n);
        const std::string device(TrimBlanks(valueOf(key)));
        // A key that is missing or blank leaves the entry as it was.
        if (!device.empty()) m_devices[n - 1] = device;
    }
}

bool CPortMap::ApplyOverride(std::string_view assignment) {
    // The first '=' splits the text, so later ones stay part of the device.
    const size_t eq = assignment.find('=');
    if (eq == std::string_view::npos) return false;
    const std::string_view number = TrimBlanks(assignment.substr(0, eq));
    // One digit only: "3 = loop" gives '3' - '0' = 3, while "COM3=loop" and "12=loop" are refused.
    if (number.size() != 1 || number[0] < '1' || number[0] > '9') return false;
    return SetDevice(number[0] - '0', std::string(TrimBlanks(assignment.substr(eq + 1))));
}

void CPortMap::AttachDevice(const std::string& name, std::shared_ptr<CPortDevice> device) {
    m_attached[name] = std::move(device);
}

std::shared_ptr<CPortDevice> CPortMap::MakeDevice(int nPort, int& nErrno, int nSession) const {
    nErrno = 0;
    if (!InRange(nPort)) {
        nErrno = ENOENT;
        return nullptr;
    }
    std::string device;
    PortOptions options;
    if ((nErrno = SplitPortOptions(m_devices[nPort - 1], device, options)) != 0) return nullptr;
    // Looked up by the name without its options; repeated calls share the one attached object.
    if (auto it = m_attached.find(device); it != m_attached.end()) return it->second;
    return MakePortDevice(device, nErrno, {nPort, nSession});
}

int CPortMap::Options(int nPort, PortOptions& options) const {
    std::string device;
    return SplitPortOptions(Device(nPort), device, options);
}

int CPortMap::StartJournal(std::string& path, bool bKeepExisting) {
    // The old journal is let go first, so a failed Open leaves the map with none.
    m_journal = nullptr;
    auto journal = std::make_shared<CJournalWriter>();
    const int err = journal->Open(
        path, bKeepExisting ? CJournalWriter::Existing::Keep : CJournalWriter::Existing::Replace);
    if (err) return err;
    path = journal->Path();
    m_journal = std::move(journal);
    return 0;
}

int CPortMap::FinishJournal(std::string& path) {
    // Detached before it is closed, so a second call finds none, returns 0 and leaves path alone.
    const std::shared_ptr<CJournalWriter> journal = std::exchange(m_journal, nullptr);
    if (!journal) return 0;
    path = journal->Path();
    return journal->Close();
}

}  // namespace pelnor
