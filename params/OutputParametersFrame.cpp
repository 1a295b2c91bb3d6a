// What every parameter handler does around its own work: a row's mark shows
// the cross until the change is confirmed, and two-wire steps run as a chain.
// (The position display's stop and restart: PositionDisplayPause.)
#include "window/Form1.h"
#include "window/MessageLog.h"
#include "window/Runtime.h"
#include "diag/Diag.h"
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

void AppendLogLine(const QString &line)
{
    Form1->Memo3->Append(line);
    Form1->Memo3->GoToTextEnd();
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
    AppendLogLine(QStringLiteral("Not kept: 0x") + IntToHex(address, 4) + QStringLiteral(" reads 0x") +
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
            AppendLogLine(QStringLiteral("Not confirmed: no answer reading 0x") + IntToHex(address, 4) +
                          QStringLiteral(" after writing 0x") + IntToHex(value, digits));
        return false;
    }
    // Bytes are compared as the connection's read-back reads them: bits 0 to 6.
    const std::uint16_t mask = command == ReadWord ? 0xFFFF : 0x7F;
    const std::uint16_t held = command == ReadWord ? LineReply : static_cast<std::uint16_t>(LineReply & 0xFF);
    if ((held & mask) == (value & mask))
        return true;
    ReportNotKept(mark, address, held, value, digits);
    return false;
}

void ChainReadRegister(std::uint8_t reg)
{
    if (WireStepOk)
        WireStepOk = ReadRegisterConfirmed(reg);
}

void ChainWrite(std::uint8_t reg, std::uint8_t value)
{
    if (!WireStepOk)
        return;
    WireWriteBuffer[reg] = value;
    WireStepOk = WireWrite(reg, value);
}

void ChainControlCode(std::uint8_t code)
{
    if (WireStepOk)
        WireStepOk = SendControlCode(code);
}

void ChainReadBackWritten(std::uint8_t reg)
{
    ChainReadRegister(reg);
    if (WireStepOk && WireReadBuffer[reg] != WireWriteBuffer[reg]) {
        WireStepOk = false;
        AppendLogLine(QStringLiteral("Not kept: register ") + QString::number(reg) + QStringLiteral(" reads 0x") +
                      IntToHex(WireReadBuffer[reg], 2) + QStringLiteral(" after writing 0x") +
                      IntToHex(WireWriteBuffer[reg], 2) + QStringLiteral(": the change stops here"));
    }
}

void RestoreAfterFailedChain(std::uint8_t reg, std::uint8_t original)
{
    const QString name = QStringLiteral("register ") + QString::number(reg);
    if (WireWrite(reg, original))
        AppendLogLine(QStringLiteral("The change stopped half-way: ") + name + QStringLiteral(" written back to 0x") +
                      IntToHex(original, 2));
    else
        AppendLogLine(QStringLiteral("The change stopped half-way: ") + name +
                      QStringLiteral(" may keep a hold bit changed until the encoder is power cycled"));
}

void ReportRegisterNotKept(TImage *mark, std::uint8_t reg, std::uint8_t held, std::uint8_t written)
{
    AppendLogLine(QStringLiteral("Not kept: register ") + QString::number(reg) + QStringLiteral(" reads 0x") +
                  IntToHex(held, 2) + QStringLiteral(" after writing 0x") + IntToHex(written, 2));
    MarkNotKept(mark);
}

bool RegistersHoldWhatWasWritten(TImage *mark, std::initializer_list<std::uint8_t> registers)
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
