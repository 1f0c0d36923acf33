// A JUnit XML report of a series of runs, in the form CI servers read:
// <testsuites><testsuite><testcase>, a <failure> for a run that did not
// succeed, <skipped/> for one a signal kept from running, the log window's
// text as <system-out>.
#pragma once

#include <string>
#include <vector>

namespace pelnor {

struct JunitCase {
    std::string name;       // the sequence file as given
    std::string className;  // the file's name without folder and extension
    double dSeconds = 0;
    bool bSkipped = false;
    std::string failureType;  // empty: passed
    std::string failureMessage;
    std::string systemOut;  // UTF-8
};

// The document; timestamp is the start of the series (ISO 8601, local time).
std::string JunitXml(const std::vector<JunitCase>& cases, const std::string& timestamp);
// Writes it to path; false with errno set when the file cannot be written.
bool WriteJunitReport(const std::string& path, const std::vector<JunitCase>& cases,
                      const std::string& timestamp);

// The report's time stamp of now: local time, "YYYY-MM-DDTHH:MM:SS".
std::string LocalTimestamp();

}  // namespace pelnor
