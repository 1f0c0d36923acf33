/*
 * Turns journal events into a capture file whose format follows from the output path's extension.
 * Both WriteCapture forms wrap their events as an EventSource, which can be gone through more than
 * once; Write picks the encoder and starts the safe save, and Encode passes the events through the
 * encoder and writes the result in pieces. Errors travel back as numbers, with the text put
 * together in Write.
 */
#include "capture/Capture.h"

#include <cerrno>
#include <cstring>
#include <functional>

#include "util/SafeFile.h"

namespace pelnor {

namespace {

// What the writer hands to the safe save at a time.
constexpr size_t kPieceSize = 256 * 1024;

using EventVisitor = std::function<int(const JournalEvent&)>;
// Goes through all the events once: 0, or what stopped it, with sError set.
using EventSource = std::function<int(const EventVisitor&, std::string& sError)>;

// A visit that stops the reading returns this; the failed write's errno is kept apart.
constexpr int kStopped = -1;

// An encoder that needs a survey sees all the events before Begin, so the source is run twice and
// must give the same events both times.
int Encode(const EventSource& source, ICaptureEncoder& encoder, const FileChunkWriter& write,
           std::string& sError) {
    if (encoder.NeedsSurvey()) {
        const int err = source(
            [&encoder](const JournalEvent& event) {
                encoder.Survey(event);
                return 0;
            },
            sError);
        if (err) return err;
    }
    std::string out;
    out.reserve(kPieceSize + 64 * 1024);
    encoder.Begin(out);
    int nWriteError = 0;
    const int err = source(
        [&](const JournalEvent& event) {
            encoder.Add(event, out);
            // Events are not split: 262000 bytes plus an event of 500 make 262500, past the 262144
            // of a piece, and go out together.
            if (out.size() < kPieceSize) return 0;
            nWriteError = write(out);
            out.clear();
            return nWriteError ? kStopped : 0;
        },
        sError);
    // Looked at first: after a failed write err is only kStopped, which is no errno.
    if (nWriteError) return nWriteError;
    if (err) return err;
    // The first piece also carries what Add left in out, and the bytes of the call that returns
    // false go out in the final write.
    while (encoder.End(out)) {
        if (const int err = write(out)) return err;
        out.clear();
    }
    return write(out);
}

int Write(const EventSource& source, const std::string& outPath, std::string& sError) {
    CaptureFormat format;
    if (!CaptureFormatOf(outPath, format)) {
        sError = outPath + ": unknown capture format (known: " + KnownCaptureExtensions() + ")";
        return EINVAL;
    }
    const std::unique_ptr<ICaptureEncoder> encoder = MakeCaptureEncoder(format);
    std::string sSourceError;
    const int err = SaveFileStreamed(outPath, [&](const FileChunkWriter& write) {
        return Encode(source, *encoder, write, sSourceError);
    });
    if (!err) return 0;
    // A reason from the source wins, since the trouble then lay in the reading and not in outPath.
    sError = !sSourceError.empty() ? sSourceError : outPath + ": " + std::strerror(err);
    return err;
}

std::string LowerExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot in a directory name is no extension: /tmp.d/run gives an empty one.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext;
}

}  // namespace

bool CaptureFormatOf(const std::string& outPath, CaptureFormat& format) {
    const std::string ext = LowerExtension(outPath);
    if (ext == ".pcapng")
        format = CaptureFormat::Pcapng;
    else if (ext == ".pcap")
        format = CaptureFormat::Pcap;
    else if (ext == ".vcd")
        format = CaptureFormat::Vcd;
    else
        return false;
    return true;
}

const char* KnownCaptureExtensions() {
    return ".pcapng, .pcap, .vcd";
}

int WriteCapture(const std::string& journalPath, const std::string& outPath, std::string& sError) {
    return Write(
        [&journalPath](const EventVisitor& visit, std::string& sWhy) {
            return ForEachJournalEvent(journalPath, visit, sWhy);
        },
        outPath, sError);
}

int WriteCapture(const std::vector<JournalEvent>& events, const std::string& outPath,
                 std::string& sError) {
    return Write(
        [&events](const EventVisitor& visit, std::string&) {
            for (const JournalEvent& event : events)
                if (const int err = visit(event)) return err;
            return 0;
        },
        outPath, sError);
}

}  // namespace pelnor
