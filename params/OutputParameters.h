#pragma once
// The parameter rows of the main page that write to the encoder: resolution,
// count direction, index length, index position, output circuit and maximum
// speed. The encodings are plain functions, so they can be checked without a
// window; the handlers sequence the bus steps, waits and marks.
#include <QObject>

#include "window/HandlerFrame.h"
#include "link/Wire.h"
#include "window/StatusLine.h"

#include <bitset>
#include <cstdint>
#include <optional>
#include <span>

class TImage;

// --- resolution -------------------------------------------------------------

// Pulses per revolution as applied, and whether the typed value was outside
// the family's range (the field then shows the applied value).
struct AppliedPulses {
    std::int32_t pulses;
    bool limited;
};
// Line family: 1 to 16384 pulses (the count 4 x p up to 65536).
AppliedPulses LimitLinePulses(std::int32_t typed);
// Register family: 1 to 65536 pulses (the count 4 x p up to 262144).
AppliedPulses LimitRegisterPulses(std::int32_t typed);
// The word stored at 0x8046: the low 16 bits of the count (65536 is 0).
std::uint16_t LineResolutionWord(std::uint32_t count);
// The count a resolution word stands for (0 stands for 65536).
std::uint32_t LineResolutionFromWord(std::uint16_t word);

// Registers 15 to 17 for n = 4 x p - 1 (18 bits), before their parity bits;
// register 17 keeps its bits 4 to 7 from `reg17`.
struct RegisterResolutionFields {
    std::uint8_t reg15;
    std::uint8_t reg16;
    std::uint8_t reg17;
};
RegisterResolutionFields ComposeRegisterResolution(std::uint32_t n, std::uint8_t reg17);
// Bits 5 and 6 of register 14 for the fastest speed entry n = 4 x p - 1 allows.
std::uint8_t FastestRegisterSpeedBits(std::uint32_t n);

// A list's top frequency with the 10 % margin the limits carry, truncated.
std::int32_t WithLimitMargin(std::int64_t frequency);

// --- count direction, index length, index position, output circuit ---------

// Byte at 0x8052: depends on the index-length byte at 0x8054.
std::uint8_t LineDirectionCode(std::uint16_t indexLengthByte, bool standard);
// Register 7 before its parity bit: bit 5 the direction, bit 4 cleared.
std::uint8_t ComposeRegisterDirection(std::uint8_t reg7, bool standard);
// Register 14 before its parity bit: bit 4 set for 90 degrees electrical.
std::uint8_t ComposeRegisterIndexLength(std::uint8_t reg14, bool ninetyDegrees);
// Register 22: 1 for the universal push-pull circuit (item 1), else 0.
std::uint8_t OutputCircuitByte(int itemIndex);
// The raw position count reduced into one revolution. The sign correction
// uses the resolution held before the fresh read (`heldResolution`), the
// reduction the fresh one; neither may be 0.
std::uint32_t PositionWithinRevolution(std::uint32_t positionRaw, std::uint32_t heldResolution,
                                       std::uint32_t resolution);
// That position as the index position in 1/16384 of a revolution.
std::uint16_t IndexOffsetFor(std::uint32_t positionWithinRevolution, std::uint32_t resolution);

// Line family: writes a given index position (1/16384 revolution) and
// commits it, in the "set" button's frame (marks, status read, display).
void ApplyIndexPosition(QObject *Sender, std::uint16_t offset);

// --- maximum speed ----------------------------------------------------------

// The line family's frequency limit for entry `index` of a list of
// `entryCount` entries; `currentLimit` when the choice matches no entry.
std::int32_t SpeedChoiceLimit(int entryCount, int index, std::uint32_t lineResolution,
                              std::int32_t currentLimit);
// The one-byte divider at 0x8055 for a limit (> 0): 6250000 / limit - 1,
// clamped to what the byte can hold.
std::int32_t SpeedCodeForLimit(std::int32_t limit);
// Register 14 before its parity bit with the speed entry in bits 5 and 6.
std::uint8_t ComposeRegisterSpeed(std::uint8_t reg14, int index);

// --- shared by the handlers above -------------------------------------------

void MarkCross(TImage *mark);
void MarkOk(TImage *mark);
// Line family: a tick stands only when the status read after the commit got
// the encoder's words (an encoder gone after the code 4 did not keep the change).
void KeepTickOnlyIfStatusAnswered(TImage *mark);
// A row's cross for a change that went out and was committed but that the
// encoder reads back otherwise (not a failed write); MarkCross and MarkOk end it.
void MarkNotKept(TImage *mark);
bool ShowsNotKept(const TImage *mark);
// Logs that `address` reads `held` after `written` was committed, and marks the
// row's change as not kept; `digits` is 2 for a byte, 4 for a word.
void ReportNotKept(TImage *mark, std::uint16_t address, std::uint16_t held, std::uint16_t written, int digits);
// Line family: one read (ReadByte or ReadWord) of a value just written and
// committed; true when the encoder answers with the value written. Otherwise
// a log line says which (a failed driver step's own line stands for itself),
// and a value read back otherwise marks the row's change as not kept.
bool LineValueHolds(TImage *mark, std::uint8_t command, std::uint16_t address, std::uint16_t value);

// --- a row's change that did not happen ------------------------------------
enum class ParameterRow { Resolution, Direction, IndexLength, IndexPosition, OutputCircuit, MaxSpeed };
struct RowChange {
    qsizetype logLinesBefore = 0;
};
// At a row handler's start: takes back the status line's words about an
// earlier change and notes the log's length.
RowChange BeginRowChange();
// At its end: a row left with the cross gets a log line saying why (unless a
// step of it logged one), the status line's words and the mark's tooltip.
void EndRowChange(const RowChange &change, TImage *mark, ParameterRow row);

// The frame of a row's handler: the handler's frame (the display stopped and,
// unless `marks` keeps them, the parameter marks hidden), the row's change
// begun and its mark showing the cross, hidden or shown while the handler
// runs, and the status line saying what is written ("Writing the
// resolution..."), painted before the bus work starts. At the handler's end
// the status line's note goes, the mark is shown (the status read hides every
// mark; only this row's comes back), the change ended (EndRowChange), then the
// display restarted.
class RowHandlerFrame {
public:
    enum class MarkWhileRunning { Hidden, Shown };

    RowHandlerFrame(QObject *sender, TImage *mark, ParameterRow row, HandlerFrame::Marks marks,
                    MarkWhileRunning whileRunning);
    ~RowHandlerFrame();
    RowHandlerFrame(const RowHandlerFrame &) = delete;
    RowHandlerFrame &operator=(const RowHandlerFrame &) = delete;

private:
    HandlerFrame frame_; // made first, so it ends last: the restart comes after the row's words
    RowChange change_;
    TImage *mark_;
    ParameterRow row_;
    std::optional<WorkInProgressNote> working_;
};
// After a register read-back: every register listed holds its last written byte.
// The first one read back otherwise is logged and marks `mark`'s change as not kept.
bool RegistersHoldWhatWasWritten(TImage *mark, std::span<const std::uint8_t> registers);
bool RegisterHoldsWhatWasWritten(TImage *mark, std::uint8_t reg);
// Logs that register `reg` reads `held` after `written`, and marks the row's
// change as not kept.
void ReportRegisterNotKept(TImage *mark, std::uint8_t reg, std::uint8_t held, std::uint8_t written);

// Whether the last register read-back read `reg` and found `value` in it: how
// the register family's changes learn that the encoder took what was written.
bool ReadBackRegisterHolds(std::uint8_t reg, std::uint8_t value);
// The registers the last read-back really read; a register whose select or
// read failed holds nothing the page may show or a change may be checked by.
extern std::bitset<WireBufferSize> RegistersRead;

// Set while the resolution row rebuilds the speed list: the speed choice that
// the rebuild raises continues the resolution's chain instead of starting its own.
extern bool SpeedChoiceFollowsResolution;
