#include "link/Handshake.h"

#include "kit/Sleep.h"
#include "link/Line.h"

std::uint16_t LineCommandStatus = 0;
std::uint16_t SpStatusWord = 0;
std::uint16_t EeStatusWord = 0;

namespace {
constexpr std::uint32_t StepWaitMs = 100;
constexpr std::uint32_t SettleWaitMs = 300;
constexpr int PollsPerSeries = 11;
constexpr int ErrorClearingPasses = 6;
constexpr std::uint16_t RequestCode = 2;
constexpr std::uint16_t CommitCode = 4;

bool IdlePoll()
{
    SleepMilliseconds(StepWaitMs);
    if (!LineRead(ReadByte, CommandByteAddress))
        return false;  // an undecodable reply counts as busy
    LineCommandStatus = LineReply & 0xFF;
    return LineCommandStatus == 0;
}

bool IdlePollSeries()
{
    for (int poll = 0; poll < PollsPerSeries; ++poll) {
        if (IdlePoll())
            return true;
    }
    return false;
}

bool WriteCommandCode(std::uint16_t code)
{
    SleepMilliseconds(StepWaitMs);
    const bool sent = LineWrite(WriteByte, CommandByteAddress, code);
    SleepMilliseconds(StepWaitMs);
    return sent;
}

void ClearErrorWord(std::uint16_t address)
{
    LineWrite(WriteWord, address, 0);
    SleepMilliseconds(StepWaitMs);
    CommitLineChanges();
    SleepMilliseconds(SettleWaitMs);
}
} // namespace

bool CommitLineChanges()
{
    if (!IdlePollSeries())
        return false;
    // When the request could not be sent there is nothing to wait for.
    if (WriteCommandCode(RequestCode) && !IdlePollSeries())
        return false;
    const bool firstSent = WriteCommandCode(CommitCode);
    const bool secondSent = WriteCommandCode(CommitCode);
    return firstSent || secondSent;
}

void AwaitLineIdleThenCommit()
{
    if (IdlePollSeries())
        WriteCommandCode(RequestCode);
}

void ClearLineErrorWords()
{
    int passes = 0;
    do {
        SleepMilliseconds(SettleWaitMs);
        ++passes;
        if (!LineRead(ReadWord, SpStatusAddress))
            continue;
        SpStatusWord = LineReply;
        if (!LineRead(ReadWord, EeStatusAddress))
            continue;
        EeStatusWord = LineReply;
        if (SpStatusWord != 0)
            ClearErrorWord(SpStatusAddress);
        if (EeStatusWord != 0)
            ClearErrorWord(EeStatusAddress);
    } while ((SpStatusWord != 0 || EeStatusWord != 0) && passes < ErrorClearingPasses);
}
