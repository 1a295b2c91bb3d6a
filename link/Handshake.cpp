#include "link/Handshake.h"

#include "kit/Sleep.h"
#include "link/Line.h"

std::uint16_t LineCommandStatus = 0;
std::uint16_t SpStatusWord = 0;
std::uint16_t EeStatusWord = 0;
bool ErrorClearingUncommitted = false;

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

// True when the zero was written and committed.
bool ClearErrorWord(std::uint16_t address)
{
    const bool written = LineWrite(WriteWord, address, 0);
    SleepMilliseconds(StepWaitMs);
    const bool committed = CommitLineChanges();
    SleepMilliseconds(SettleWaitMs);
    return written && committed;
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

bool ClearLineErrorWords()
{
    // The words are cleared only when every zero written was committed and
    // the last pass read both words as zero: a word that reads zero in the
    // working memory without a commit comes back at the next power cycle.
    bool everyClearingTaken = true;
    bool lastPassReadClear = false;
    int passes = 0;
    do {
        SleepMilliseconds(SettleWaitMs);
        ++passes;
        lastPassReadClear = false;
        if (!LineRead(ReadWord, SpStatusAddress))
            continue;
        SpStatusWord = LineReply;
        if (!LineRead(ReadWord, EeStatusAddress))
            continue;
        EeStatusWord = LineReply;
        lastPassReadClear = SpStatusWord == 0 && EeStatusWord == 0;
        if (SpStatusWord != 0 && !ClearErrorWord(SpStatusAddress))
            everyClearingTaken = false;
        if (EeStatusWord != 0 && !ClearErrorWord(EeStatusAddress))
            everyClearingTaken = false;
    } while ((SpStatusWord != 0 || EeStatusWord != 0) && passes < ErrorClearingPasses);
    // Zeros an earlier clearing wrote without a commit read as clear words:
    // this clearing commits them, or they come back at the next power cycle.
    if (ErrorClearingUncommitted && everyClearingTaken && lastPassReadClear)
        everyClearingTaken = CommitLineChanges();
    ErrorClearingUncommitted = !everyClearingTaken;
    return everyClearingTaken && lastPassReadClear;
}
