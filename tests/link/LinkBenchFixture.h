#pragma once
// The link routines on the virtual bench without the window: the kit is found,
// opened and set up at the wanted clock grade, then the call and decoded logs
// are cleared so a test sees only its own traffic.
#include "tests/support/ToolFixture.h"

#include <string>
#include <vector>

class LinkBenchFixture : public ToolFixture {
protected:
    static constexpr int LineGrade = 2;      // divisor 936
    static constexpr int RegisterGrade = 1;  // divisor 299

    void openKit(int clockGrade);
    // Milliseconds of virtual time that `step` takes.
    template <class Step>
    double measureMs(Step &&step)
    {
        const double start = nowMs();
        step();
        return nowMs() - start;
    }
    // Decoded lines that begin with `prefix`.
    std::vector<std::string> decodedStartingWith(const std::string &prefix) const;
    // The stream bytes of every successful driver write since the logs were cleared.
    std::vector<Bytes> streams() { return writes(); }
};
