/*
 * Builds a JUnit XML report from the results of a series of runs and saves it to a path.
 * WriteJunitReport has JunitXml make the whole document in memory; JunitXml totals the cases
 * first, because the counts stand in the opening tags, and then has AppendCase add each one. Text
 * from the cases is escaped on its way in, with line breaks kept in attributes as well.
 */
#include "cli/JunitReport.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "text/XmlText.h"
#include "util/SafeFile.h"

namespace pelnor {
namespace {

// Line breaks in an attribute would be read back as spaces.
std::string EscapedAttribute(const std::string& text) {
    std::string out;
    // Escaping comes first: done afterwards, it would turn the & of "&#10;" into "&amp;".
    for (char ch : xmltext::Escaped(text)) {
        if (ch == '\n')
            out += "&#10;";
        else if (ch == '\t')
            out += "&#9;";
        else
            out.push_back(ch);
    }
    return out;
}

std::string Seconds(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", d);
    return buf;
}

void AppendCase(std::string& xml, const JunitCase& c) {
    xml += "    <testcase name=\"" + EscapedAttribute(c.name) + "\" classname=\"" +
           EscapedAttribute(c.className) + "\" time=\"" + Seconds(c.dSeconds) + "\">\n";
    // A skip wins over a failure type, so a case yields at most one of the two elements.
    if (c.bSkipped)
        xml += "      <skipped message=\"" + EscapedAttribute(c.failureMessage) + "\"/>\n";
    else if (!c.failureType.empty())
        xml += "      <failure message=\"" + EscapedAttribute(c.failureMessage) + "\" type=\"" +
               EscapedAttribute(c.failureType) + "\">" + xmltext::Escaped(c.failureMessage) +
               "</failure>\n";
    if (!c.systemOut.empty())
        xml += "      <system-out>" + xmltext::Escaped(c.systemOut) + "</system-out>\n";
    xml += "    </testcase>\n";
}

}  // namespace

std::string JunitXml(const std::vector<JunitCase>& cases, const std::string& timestamp) {
    int nFailures = 0, nSkipped = 0;
    double dTotal = 0;
    for (const JunitCase& c : cases) {
        nSkipped += c.bSkipped;
        // The same test as in AppendCase, so the totals match the elements: one passed, one failed
        // and one skipped give tests 3, failures 1, skipped 1.
        nFailures += !c.bSkipped && !c.failureType.empty();
        dTotal += c.dSeconds;
    }
    const std::string counts = " tests=\"" + std::to_string(cases.size()) + "\" failures=\"" +
                               std::to_string(nFailures) + "\" errors=\"0\" skipped=\"" +
                               std::to_string(nSkipped) + "\" time=\"" + Seconds(dTotal) + "\"";
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<testsuites name=\"pelnor\"" + counts + ">\n";
    xml += "  <testsuite name=\"pelnor\"" + counts + " timestamp=\"" + EscapedAttribute(timestamp) +
           "\">\n";
    for (const JunitCase& c : cases) AppendCase(xml, c);
    xml += "  </testsuite>\n</testsuites>\n";
    return xml;
}

bool WriteJunitReport(const std::string& path, const std::vector<JunitCase>& cases,
                      const std::string& timestamp) {
    // Whole, through a temporary file: a full disk keeps the earlier report.
    if (const int err = SaveFileWhole(path, JunitXml(cases, timestamp))) {
        // The error comes back as a value; RunHeadless reads errno for its message.
        errno = err;
        return false;
    }
    return true;
}

// Local time without a zone offset, as in 2024-03-05T14:07:09.
std::string LocalTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return buf;
}

}  // namespace pelnor
