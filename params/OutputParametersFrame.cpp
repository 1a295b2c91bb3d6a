// What every parameter handler does around its own work: a row's mark shows
// the cross until the change is confirmed. (The two-wire chain's steps:
// link/WireChain.h; the position display's stop and restart: PositionDisplayPause.)
#include "window/Form1.h"
#include "window/MessageLog.h"
#include "window/Runtime.h"
#include "diag/Diag.h"
#include "link/EncoderMap.h"
#include "link/Line.h"
#include "link/Wire.h"
#include "params/OutputParameters.h"
#include "params/Params.h"

#include <algorithm>
#include <vector>

bool SpeedChoiceFollowsResolution = false;

namespace {
// Rows whose cross stands for a change the encoder took over the bus and
// committed but does not hold.
std::vector<const TImage *> MarksNotKept;

void ForgetNotKept(const TImage *mark)
{
    MarksNotKept.erase(std::remove(MarksNotKept.begin(), MarksNotKept.end(), mark), MarksNotKept.end());
}
} // namespace

void MarkCross(TImage *mark)
{
    ForgetNotKept(mark);
    mark->AssignBitmapOf(Form1->Image3);
}

void MarkOk(TImage *mark)
{
    ForgetNotKept(mark);
    mark->AssignBitmapOf(Form1->Image2);
}

void MarkNotKept(TImage *mark)
{
    MarkCross(mark);
    MarksNotKept.push_back(mark);
}

bool ShowsNotKept(const TImage *mark)
{
    return std::find(MarksNotKept.begin(), MarksNotKept.end(), mark) != MarksNotKept.end();
}

void KeepTickOnlyIfStatusAnswered(TImage *mark)
{
    if (!StatusReadAnswered)
        MarkCross(mark);
}

void ReportNotKept(TImage *mark, std::uint16_t address, std::uint16_t held, std::uint16_t written, int digits)
{
    AppendToMessageLog(QStringLiteral("Not kept: 0x") + IntToHex(address, 4) + QStringLiteral(" reads 0x") +
                       IntToHex(held, digits) + QStringLiteral(" after writing 0x") + IntToHex(written, digits));
    MarkNotKept(mark);
}

bool LineValueHolds(TImage *mark, std::uint8_t command, std::uint16_t address, std::uint16_t value)
{
    const int digits = command == ReadWord ? 4 : 2;
    const qsizetype linesBefore = MessageLogHistory().size();
    if (!LineRead(command, address)) {
        // A failed driver step has logged itself; an unanswered read has not.
        if (MessageLogHistory().size() == linesBefore)
            AppendToMessageLog(QStringLiteral("Not confirmed: no answer reading 0x") + IntToHex(address, 4) +
                               QStringLiteral(" after writing 0x") + IntToHex(value, digits));
        return false;
    }
    // Bytes are compared as the connection's read-back reads them: bits 0 to 6.
    const std::uint16_t mask = command == ReadWord ? 0xFFFF : LineByteValueBits;
    const std::uint16_t held = command == ReadWord ? LineReply : static_cast<std::uint16_t>(LineReply & 0xFF);
    if ((held & mask) == (value & mask))
        return true;
    ReportNotKept(mark, address, held, value, digits);
    return false;
}

void ReportRegisterNotKept(TImage *mark, std::uint8_t reg, std::uint8_t held, std::uint8_t written)
{
    AppendToMessageLog(QStringLiteral("Not kept: register ") + QString::number(reg) + QStringLiteral(" reads 0x") +
                       IntToHex(held, 2) + QStringLiteral(" after writing 0x") + IntToHex(written, 2));
    MarkNotKept(mark);
}

bool RegistersHoldWhatWasWritten(TImage *mark, std::span<const std::uint8_t> registers)
{
    for (std::uint8_t reg : registers) {
        if (ReadBackRegisterHolds(reg, WireWriteBuffer[reg]))
            continue;
        // Unread, it is not confirmed; read otherwise, it was not kept.
        if (RegistersRead[reg])
            ReportRegisterNotKept(mark, reg, WireReadBuffer[reg], WireWriteBuffer[reg]);
        return false;
    }
    return true;
}

bool RegisterHoldsWhatWasWritten(TImage *mark, std::uint8_t reg)
{
    return RegistersHoldWhatWasWritten(mark, std::span(&reg, 1));
}
