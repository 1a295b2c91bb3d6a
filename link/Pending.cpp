// PLACEHOLDERS until the real definitions land (being written now); each is
// removed the moment its real definition exists. Nothing here is behaviour.
#include "link/Handshake.h"
#include "link/Line.h"
#include "link/Wire.h"

// Each Line step here returns false or 0 and fills no buffer, so LineRead and LineWrite callers
// always take their failure path and LineReply stays 0.
std::uint8_t LineFrame[LineFrameSize];
int LineFrameLength = 0;
std::uint8_t LineReplyBytes[LineReplyByteCount];
std::uint16_t LineReply = 0;
int BuildLineFrame(std::uint8_t, std::uint16_t, std::uint16_t) { return 0; }
bool DecodeLineReply(std::uint8_t, const std::uint8_t *) { return false; }
bool LineRead(std::uint8_t, std::uint16_t) { return false; }
bool LineReceive(std::uint8_t) { return false; }
bool LineWrite(std::uint8_t, std::uint16_t, std::uint16_t) { return false; }
std::uint8_t WireReadBuffer[WireBufferSize];
std::uint8_t WireWriteBuffer[WireBufferSize];
bool WireStepOk = false;
// Each Wire step here returns false, and WireStepOk keeps its initial false.
bool WireSelect(std::uint8_t) { return false; }
bool WireReadByte(std::uint8_t) { return false; }
bool WireWrite(std::uint8_t, std::uint8_t) { return false; }
bool WireWriteStop(std::uint8_t, std::uint8_t) { return false; }
bool SendControlCode(std::uint8_t) { return false; }
// Returns the byte unchanged, so comparing a byte with its parity-set form always finds them
// equal.
std::uint8_t SetParityBit(std::uint8_t value) { return value; }
std::uint16_t LineCommandStatus = 0;
std::uint16_t SpStatusWord = 0;
std::uint16_t EeStatusWord = 0;
// Reports failure without touching the command byte; the next two routines do nothing.
bool CommitLineChanges() { return false; }
void AwaitLineIdleThenCommit() {}
void ClearLineErrorWords() {}
