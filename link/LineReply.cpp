/*
 * Decodes the encoder's reply from 400 line samples by timing the high and low runs between rising
 * edges. Each rise closes a cell, and its bit is ORed into LineReplyBytes, most significant bit
 * first. Any malformed run sets a failure that stays set for the whole pass. The reply counts as
 * complete once two bytes are in and the line then stays high for more than 24 samples.
 */
#include "link/Line.h"

std::uint8_t LineReplyBytes[LineReplyByteCount];
std::uint16_t LineReply = 0;

namespace {
constexpr int SampleCountPerReply = 400;
constexpr int ReplyBytesNeeded = 2;
constexpr int FinalHighRunAbove = 24;
constexpr int HighRunLimitBeforeReply = 40;

bool Within(int run, int low, int high) { return run >= low && run <= high; }
} // namespace

bool DecodeLineReply(std::uint8_t command, const std::uint8_t *samples)
{
    bool waitingForStart = true;
    bool complete = false;
    bool failed = false;
    int highRun = 0;
    int lowRun = 0;
    int byteIndex = 0;
    int bitIndex = 7;
    int previous = 0;

    for (int index = 0; index < SampleCountPerReply; ++index) {
        const int sample = (samples[index / 8] >> (7 - index % 8)) & 1;
        if (sample == 1 && previous == 0) {
            if (waitingForStart) {
                // The first rise only checks the low run before it, which must be 1 to 7 samples,
                // and starts the cell count.
                if (!Within(lowRun, 1, 7))
                    failed = true;
                waitingForStart = false;
            } else {
                int bit = -1;
                // For example, 5 samples high then 12 low gives 0, 12 high then 5 low gives 1, and
                // 5 high then 5 low fails.
                if (Within(highRun, 3, 7) && Within(lowRun, 8, 16))
                    bit = 0;
                else if (Within(highRun, 8, 16) && Within(lowRun, 3, 7))
                    bit = 1;
                else
                    failed = true;
                // Five bytes hold every cell 400 samples can carry (at most 36).
                if (!failed && byteIndex < LineReplyByteCount) {
                    if (bit == 1)
                        LineReplyBytes[byteIndex] |= static_cast<std::uint8_t>(1U << bitIndex);
                    if (--bitIndex < 0) {
                        bitIndex = 7;
                        ++byteIndex;
                    }
                }
            }
            highRun = 0;
            lowRun = 0;
        }
        if (sample == 1)
            ++highRun;
        else
            ++lowRun;
        previous = sample;
        if (byteIndex >= ReplyBytesNeeded && highRun > FinalHighRunAbove)
            complete = true;
        if (byteIndex < ReplyBytesNeeded && highRun > HighRunLimitBeforeReply)
            failed = true;
    }

    // A word takes byte 0 as its high half and byte 1 as its low half; a byte read takes byte 1
    // alone.
    if (command == ReadWord)
        LineReply = static_cast<std::uint16_t>(LineReplyBytes[0] * 256 + LineReplyBytes[1]);
    else if (command == ReadByte)
        LineReply = LineReplyBytes[1];
    return !failed && complete;
}
