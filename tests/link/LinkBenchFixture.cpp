/*
 * Opens the first kit at a clock grade, then empties the driver-call and decoded logs so each test
 * sees only its own traffic.
 */
#include "tests/link/LinkBenchFixture.h"

#include "kit/Driver.h"
#include "kit/Kit.h"
#include "kit/Mpsse.h"
#include "tests/support/KitOpening.h"

void LinkBenchFixture::openKit(int clockGrade)
{
    OpenFirstKit(clockGrade);
    clearDriverCalls();
    clearDecoded();
}

std::vector<std::string> LinkBenchFixture::decodedStartingWith(const std::string &prefix) const
{
    std::vector<std::string> matching;
    for (const std::string &line : decoded()) {
        // rfind from position 0 matches only at the start, so this is a prefix test; an empty
        // prefix keeps every line.
        if (line.rfind(prefix, 0) == 0)
            matching.push_back(line);
    }
    return matching;
}
