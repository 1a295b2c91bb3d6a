#pragma once
// The handshakes on the microcontroller's command byte (0x80B0) and the
// clearing of its two error words.
#include "link/EncoderMap.h"

#include <cstdint>

extern std::uint16_t LineCommandStatus;
extern std::uint16_t SpStatusWord;
extern std::uint16_t EeStatusWord;
// An error clearing wrote a zero it could not commit; the next one commits.
extern bool ErrorClearingUncommitted;

bool CommitLineChanges();
void AwaitLineIdleThenCommit();
// True when both words read zero at the end and every zero written was committed.
bool ClearLineErrorWords();
