"""PelnorDriver end to end in labgrid: an environment file (what a place
resolves to) whose targets have a NetworkSerialPort served by ser2net in front
of a socat pty pair with a pyserial responder, and a RawSerialPort on a pty;
labgrid's own pytest plugin (--lg-env) runs tests that get the driver and run
a sequence through it. The failures name what went wrong: a device that is
not there, a port the exporter does not serve, a target with no serial port,
no pelnor."""
import os
import socket
import subprocess
import sys
import time

import pytest

from conftest import write_seq

RESPONDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "responder.py")

# Sends PING; the responder echoes it; the log tells whether it came back.
# The far end shows no modem lines (ser2net's "local", a pty), so the
# sequence waits for neither CTS nor DSR.
PING = ["PORT(1)", "BAUD(9600)", "CTS_FLOW(0)", "DSR_FLOW(0)", "DSR_CTRL(0)", "OPEN", "TIME_OUT(5)", "SENDS(\"PING\")", "RECEZ(4)",
        "IF_RECES(1, \"PING\", \"OK\", \"\")", "%応答なし", "GOTO(\"DONE\")", ":OK", "%応答あり",
        ":DONE", "CLOSE", "END"]


def wait_for(condition, what, seconds=10):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what} did not come up in {seconds} s")
        time.sleep(0.05)


def free_tcp_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def accepts(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        return True
    except OSError:
        return False


def start(request, args, **kwargs):
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)

    def stop():
        proc.terminate()
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    request.addfinalizer(stop)
    return proc


def rig(request, folder, name):
    """A serial line: a socat pty pair, the responder echoing on its far end.
    The near end's path."""
    near, far = os.path.join(folder, f"{name}-dut"), os.path.join(folder, f"{name}-far")
    start(request, ["socat", f"pty,raw,echo=0,link={near}", f"pty,raw,echo=0,link={far}"])
    wait_for(lambda: os.path.exists(near) and os.path.exists(far), "socat")
    start(request, [sys.executable, RESPONDER, far, "--echo"])
    return near


@pytest.fixture
def lab(request, tmp_path):
    """The exporter's side: ser2net serving one rig over RFC 2217, a second
    rig as a local pty, and a TCP port nobody serves."""
    served = rig(request, str(tmp_path), "net")
    local = rig(request, str(tmp_path), "raw")
    port = free_tcp_port()
    config = tmp_path / "ser2net.yaml"
    config.write_text("%YAML 1.1\n---\n"
                      "connection: &rig\n"
                      f"  accepter: telnet(rfc2217),tcp,127.0.0.1,{port}\n"
                      f"  connector: serialdev,{served},9600n81,local\n"
                      "  options:\n"
                      "    kickolduser: true\n")
    start(request, ["ser2net", "-n", "-c", str(config), "-P", str(tmp_path / "ser2net.pid")])
    wait_for(lambda: accepts(port), "ser2net")
    return {"port": port, "local": local, "unserved": free_tcp_port()}


def environment(pytester, lab, *names):
    """An environment file with the targets of those names."""
    targets = {
        "place": f"NetworkSerialPort: {{host: 127.0.0.1, port: {lab['port']}}}",
        "bench": f"RawSerialPort: {{port: {lab['local']}}}",
        "gone": "RawSerialPort: {port: /dev/ttyGONE}",
        "unserved": f"NetworkSerialPort: {{host: 127.0.0.1, port: {lab['unserved']}}}",
        "bare": "NetworkService: {address: 127.0.0.1, username: root}",
    }
    lines = ["targets:"]
    for name in names:
        resource = targets[name]
        lines += [f"  {name}:", "    resources:", f"      {resource}", "    drivers:",
                  "      PelnorDriver: {}"]
    lines += ["imports:", "  - pelnor.lab"]
    path = pytester.path / "env.yaml"
    path.write_text("\n".join(lines) + "\n")
    return str(path)


LAB_TESTS = """
import pytest
from pelnor import journal


@pytest.mark.parametrize("name", ["place", "bench"])
def test_runs_a_sequence_on_the_targets_port(env, name):
    driver = env.get_target(name).get_driver("PelnorDriver")
    result = driver.run("ping.seq")
    assert result.ok, result.explain()
    assert any("応答あり" in line for line in result.log), result.explain()
    assert journal.received_bytes(result.events) == b"PING"
    print("DEVICE", name, result.events[0].text.split("device=")[1])


@pytest.mark.parametrize("name", ["gone", "unserved"])
def test_a_port_that_is_not_there(env, name):
    env.get_target(name).get_driver("PelnorDriver")
"""


def test_labgrid_runs_sequences_through_pelnordriver(pytester, lab):
    write_seq(pytester.path, "ping.seq", PING)
    env = environment(pytester, lab, "place", "bench", "gone", "unserved")
    pytester.makepyfile(test_lab=LAB_TESTS)
    result = pytester.runpytest_subprocess("--lg-env", env, "-s", "-rA", "test_lab.py")
    out = result.stdout.str()
    result.assert_outcomes(passed=2, failed=2)
    assert f"DEVICE place rfc2217://127.0.0.1:{lab['port']}" in out
    assert f"DEVICE bench {lab['local']}" in out
    result.stdout.fnmatch_lines_random([
        "*RawSerialPort*: the device /dev/ttyGONE is not there*",
        f"*NetworkSerialPort*: the exporter at 127.0.0.1:{lab['unserved']} does not serve this "
        "port (Connection refused)*",
    ])


def test_a_target_without_a_serial_port_is_refused_by_labgrid(pytester, lab):
    env = environment(pytester, lab, "bare")
    pytester.makepyfile(test_lab="def test_bare(target):\n    pass\n")
    result = pytester.runpytest_subprocess("--lg-env", env, "test_lab.py")
    result.assert_outcomes(errors=1)
    result.stdout.fnmatch_lines(["*no supplier matching*SerialPort*bare*"])


def test_without_pelnor_the_driver_says_so(pytester, lab, monkeypatch):
    write_seq(pytester.path, "ping.seq", PING)
    env = environment(pytester, lab, "place")
    pytester.makepyfile(test_lab=LAB_TESTS)
    monkeypatch.setenv("PATH", "/usr/bin:/bin")
    result = pytester.runpytest_subprocess("--lg-env", env, "-k", "place", "test_lab.py")
    result.assert_outcomes(failed=1)
    result.stdout.fnmatch_lines(["*no pelnor on PATH*"])
