"""The pytest plugin, run by pytest itself (pytester): sequence files as
tests that pass and fail with the log shown, journals kept, pytest-xdist
with a port per worker, --junitxml, and a pelnor that is not there."""
import os
import xml.etree.ElementTree as ET

from conftest import COMPILE_ERROR, GOOD, PELNOR, WAITS, write_seq

from pelnor import journal


def make_suite(pytester, **files):
    folder = pytester.path / "seqs"
    folder.mkdir(exist_ok=True)
    for name, lines in files.items():
        write_seq(folder, name + ".seq", lines)
    return folder


def test_a_file_passes_at_end_and_a_failure_shows_the_log_status_and_journal(pytester):
    make_suite(pytester, good=GOOD, broken=COMPILE_ERROR, waits=WAITS)
    result = pytester.runpytest_subprocess("--pelnor-port", "1=loop", "--pelnor-limit", "1", "seqs")
    result.assert_outcomes(passed=1, failed=2)
    out = result.stdout.str()
    result.stdout.fnmatch_lines([
        "*seqs/waits.seq: exit status 3: stopped by the time limit (--limit)",
        "log window:",
        "*応答を待ちます",
        "journal: */waits.journal",
    ])
    result.stdout.fnmatch_lines(["*seqs/broken.seq: exit status 1: compile error",
                                 "*解析不可能です。*"])
    assert "good.seq: exit status" not in out


def test_journals_are_kept_per_test_with_pelnor_record(pytester, tmp_path):
    make_suite(pytester, good=GOOD, again=GOOD)
    record = tmp_path / "journals"
    pytester.runpytest_subprocess("--pelnor-record", str(record), "seqs").assert_outcomes(passed=2)
    assert sorted(os.listdir(record)) == ["again.journal", "good.journal"]
    events = journal.read(record / "good.journal")
    assert journal.sent_bytes(events) == b"AB"
    assert journal.received_bytes(events) == b"AB"
    assert events[0].kind == "OPEN" and "device=loop" in events[0].text


def test_each_xdist_worker_gets_its_own_port(pytester, tmp_path):
    make_suite(pytester, **{f"run{i}": GOOD[:3] + ["CLOSE", "END"] for i in range(6)})
    record = tmp_path / "journals"
    links = tmp_path / "links"
    links.mkdir()
    result = pytester.runpytest_subprocess(
        "-n", "2", "--pelnor-record", str(record),
        "--pelnor-port", f"1=pty:{links}/tty-{{worker}}", "seqs")
    result.assert_outcomes(passed=6)
    devices = set()
    for name in os.listdir(record):
        opened = [e for e in journal.read(record / name) if e.kind == "OPEN"]
        devices.add(opened[0].text.split("device=")[1])
    assert devices == {f"pty:{links}/tty-gw0", f"pty:{links}/tty-gw1"}


def test_a_port_for_one_worker_only(pytester, tmp_path):
    make_suite(pytester, a=GOOD[:2] + ["CLOSE", "END"])
    record = tmp_path / "journals"
    pytester.runpytest_subprocess("--pelnor-record", str(record), "--pelnor-port", "1=loop",
                                  "--pelnor-port", "gw5:1=/dev/nothing-here",
                                  "seqs").assert_outcomes(passed=1)
    assert "device=loop" in journal.read(record / "a.journal")[0].text
    bad = pytester.runpytest_subprocess("--pelnor-port", "10=loop", "seqs")
    assert bad.ret != 0
    bad.stderr.fnmatch_lines(["*--pelnor-port 10=loop: give N=DEVICE, N from 1 to 9*"])


def test_junit_report_has_a_case_per_file_with_the_failure_and_the_journal(pytester):
    make_suite(pytester, good=GOOD, broken=COMPILE_ERROR)
    result = pytester.runpytest_subprocess("--junitxml=report.xml", "seqs")
    result.assert_outcomes(passed=1, failed=1)
    cases = {c.get("name"): c for c in ET.parse(pytester.path / "report.xml").iter("testcase")}
    assert set(cases) == {"good.seq", "broken.seq"}
    failure = cases["broken.seq"].find("failure")
    assert "exit status 1: compile error" in failure.text
    assert cases["good.seq"].find("failure") is None
    properties = {p.get("name"): p.get("value") for p in cases["good.seq"].iter("property")}
    assert properties["journal"].endswith("good.journal")


def test_no_pelnor_on_path_or_a_wrong_pelnor_bin_is_named(pytester, monkeypatch):
    make_suite(pytester, good=GOOD)
    monkeypatch.setenv("PATH", "/usr/bin:/bin")
    result = pytester.runpytest_subprocess("seqs")
    assert result.ret != 0
    assert "no pelnor on PATH" in result.stdout.str() + result.stderr.str()
    result = pytester.runpytest_subprocess("--pelnor-bin", "/nowhere/pelnor", "seqs")
    assert "the pelnor program /nowhere/pelnor is not there" in result.stdout.str() + \
        result.stderr.str()
    result = pytester.runpytest_subprocess("--pelnor-bin", PELNOR, "seqs")
    result.assert_outcomes(passed=1)
    pytester.makepyfile(test_fixture="def test_run(pelnor):\n    pass\n")
    result = pytester.runpytest_subprocess("test_fixture.py")
    result.assert_outcomes(errors=1)
    result.stdout.fnmatch_lines(["*no pelnor on PATH*"])


def test_the_fixture_runs_sequences_from_a_python_test(pytester):
    make_suite(pytester, good=GOOD, ask=["MBOX_YN(\"続けますか\")", "END"], waits=WAITS)
    pytester.makepyfile(test_fixture="""
        def test_run(pelnor):
            result = pelnor.run("seqs/good.seq", ports={1: "loop"})
            assert result.status == 0 and result.ok, result.explain()
            assert result.meaning.startswith("the run reached END")
            assert any("0x41(A)" in line for line in result.send), result.send
            assert any("0x41(A)" in line for line in result.receive), result.receive
            assert any("受信しました" in line for line in result.log)
            assert [e.data for e in result.events if e.kind == "TX"] == [b"AB"]
            assert result.journal and result.journal.endswith("good.journal")
            assert pelnor.journal.read(result.journal) == result.events

        def test_answer_and_limit(pelnor):
            yes = pelnor.run("seqs/ask.seq", answer=True)
            assert yes.boxes == ["続けますか [yes]"], yes.boxes
            stopped = pelnor.run("seqs/waits.seq", limit=0.5)
            assert stopped.status == 3 and "time limit" in stopped.meaning
    """)
    pytester.runpytest_subprocess("test_fixture.py").assert_outcomes(passed=2)
