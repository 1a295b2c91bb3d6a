/*
 * Reads a VCD file line by line and, after its header, files each one-bit value change under its
 * one-character identifier, stamped with the latest #time line seen.
 */
#include "tests/record/VcdChanges.h"

#include <fstream>

std::map<char, SignalChanges> ReadVcdChanges(const std::string &path)
{
    std::map<char, SignalChanges> changes;
    std::ifstream file(path);
    std::string line;
    bool header = true;
    std::uint64_t time = 0;
    while (std::getline(file, line)) {
        if (header) {
            // Header lines are skipped up to and including the one that starts with
            // $enddefinitions; after that, lines other than a time or a two-character scalar
            // change are ignored.
            header = line.rfind("$enddefinitions", 0) != 0;
            continue;
        }
        if (line.empty())
            continue;
        if (line[0] == '#')
            time = std::stoull(line.substr(1));
        else if (line.size() == 2 && (line[0] == '0' || line[0] == '1'))
            changes[line[1]].emplace_back(time, line[0]);
    }
    return changes;
}
