// A small fixture: an engine on the test host with COM1 mapped to a test
// device and COM2 to the built-in loopback device.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineProbe.h"
#include "TestHost.h"
#include "comm/PortMap.h"
#include "comm/TestDevice.h"
#include "exec/SeqEngine.h"
#include "seq/SeqCompiler.h"
#include "text/Cp932.h"

namespace pelnor {

class ExecFixture : public ::testing::Test {
  protected:
    ExecFixture() {
        host.Attach(&engine);
        ports.AttachDevice("test:dev", dev);
        ports.SetDevice(1, "test:dev");
        ports.SetDevice(2, "loop");
    }
    ~ExecFixture() override { engine.OnStop(); }

    // The run state, to set it up (reads go through engine.State()).
    RunState& State() { return EngineProbe::State(engine); }

    // Compiles and starts the sequence (UTF-8, LF line ends).
    bool Start(const std::string& text) {
        host.SetSequence(text);
        return engine.OnRun();
    }
    // Starts the sequence and runs it until it ends (or the limit passes).
    bool RunToEnd(const std::string& text, int64_t nLimitMs = 100000) {
        return Start(text) && host.RunUntilStopped(nLimitMs);
    }

    // The texts of a window's lines without the time and line number, in UTF-8.
    static std::vector<std::string> Texts(const CMonitorText& text) {
        std::vector<std::string> out;
        for (int i = 0; i < text.LineCount(); ++i) {
            std::string_view line = text.Line(i);
            out.push_back(cp932::ToUtf8(line.size() > 17 ? line.substr(17) : std::string_view()));
        }
        return out;
    }
    std::vector<std::string> Log() { return Texts(engine.LogMonitor()); }
    std::vector<std::string> Sent() { return Texts(engine.SendMonitor()); }
    std::vector<std::string> Received() { return Texts(engine.RecvMonitor()); }
    // The 1-based line number an entry was stamped with.
    static int StampedLine(const CMonitorText& text, int nEntry) {
        return std::stoi(std::string(text.Line(nEntry).substr(10, 5)));
    }

    CTestHost host;
    std::shared_ptr<CTestDevice> dev = std::make_shared<CTestDevice>();
    CPortMap ports;
    CSeqEngine engine{host, host, ports, nullptr};
};

using Lines = std::vector<std::string>;

}  // namespace pelnor
