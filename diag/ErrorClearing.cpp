// "Clear error": clears what the encoder reports and reads the status again,
// which shows whether the clearing worked.
#include "window/Form1.h"
#include "diag/Diag.h"
#include "kit/Sleep.h"
#include "link/EncoderMap.h"
#include "link/Handshake.h"
#include "link/Wire.h"
#include "link/EncoderFamily.h"
#include "link/RegisterPresence.h"
#include "window/HandlerFrame.h"

#include <algorithm>

namespace {
constexpr int ClearedReadSlots = 255;

// True when every write of the clearing went out and the rewrite, if it ran,
// had every register of the block to write back.
bool ClearRegisterErrors()
{
    // The rewrite empties the read buffer, so the microcontroller's error and
    // status bytes are taken from the status read before it; otherwise they
    // would be written back only when register 18 read 0.
    const std::uint8_t controllerErrors = WireReadBuffer[ControllerErrorRegister];
    const std::uint8_t controllerStatus = WireReadBuffer[ControllerStatusRegister];

    // A block that could not be read whole is not rewritten, and then nothing
    // of the clearing may be stored either. The status bytes the rewrite's
    // emptied buffer lost stay what the encoder last reported, so that the
    // next clearing still writes them back.
    const std::uint8_t interpolatorStatus = WireReadBuffer[InterpolatorStatusRegister];
    if (interpolatorStatus != 0 && !RewriteConfigBlock()) {
        WireReadBuffer[InterpolatorStatusRegister] = interpolatorStatus;
        WireReadBuffer[ControllerErrorRegister] = controllerErrors;
        WireReadBuffer[ControllerStatusRegister] = controllerStatus;
        return false;
    }
    bool cleared = true;
    if (controllerErrors != 0) {
        WireWriteBuffer[ControllerErrorRegister] = controllerErrors;
        WireStepOk = WireWriteStop(ControllerErrorRegister, controllerErrors);
        cleared = cleared && WireStepOk;
    }
    if (controllerStatus != 0) {
        WireWriteBuffer[ControllerStatusRegister] = controllerStatus & ControllerStatusCountedBits;
        WireStepOk = WireWrite(ControllerStatusRegister, WireWriteBuffer[ControllerStatusRegister]);
        cleared = cleared && WireStepOk;
    }
    SleepMilliseconds(300);
    return SendControlCode(StoreSettingsCode) && cleared;
}

// A clearing that failed must not end with the tick and "No error": the
// words may read clear in the working memory while nothing was committed.
void ShowClearingFailed(TForm1 *form)
{
    if (form->Image14->BitmapSource() != form->Image2)
        return;  // a warning or an unreadable status already says it
    form->Image14->AssignBitmapOf(form->Image3);
    form->Label9->setVisible(false);
    form->Memo1->Clear();
}
} // namespace

bool RewriteConfigBlock()
{
    if (!WireSelect(FirstRegister))
        return false;
    // What the encoder gave for each register the last time it was read.
    std::uint8_t readBefore[ParityRegisterCount];
    std::copy_n(WireReadBuffer, ParityRegisterCount, readBefore);
    std::fill_n(WireReadBuffer, ClearedReadSlots, std::uint8_t{0});
    // Writing back a register that was not read would store 0 or another
    // register's byte in its place: one failed step and nothing is written.
    // A 0xFF where the encoder held something else may be a power dip during
    // the read: that register is read once more.
    bool blockRead = true;
    for (std::uint8_t reg = 0; reg < ParityRegisterCount; ++reg) {
        const bool read = WireReadRegister(reg);
        blockRead = blockRead && read;
        if (blockRead && readBefore[reg] != ReleasedLineByte)
            blockRead = ReadAgainIfReleasedLine(reg);
    }
    // An encoder gone during the block gives 0xFF for the rest of it, its last
    // register included.
    if (!blockRead || !RegisterEncoderStillAnswers(WireReadBuffer[ParityRegisterCount - 1]))
        return false;
    // Every register is written, also after a failed write, so that one bad
    // transfer does not leave the rest of the block with a wrong parity bit.
    bool everyWritten = true;
    bool lastWritten = false;
    for (std::uint8_t reg = 0; reg < ParityRegisterCount; ++reg) {
        WireWriteBuffer[reg] = SetParityBit(WireReadBuffer[reg]);
        lastWritten = WireWrite(reg, WireWriteBuffer[reg]);
        everyWritten = everyWritten && lastWritten;
    }
    return everyWritten;
}

void TForm1::Button5Click(QObject *Sender)
{
    const HandlerFrame frame(Sender);

    // The status read below shows what the encoder reports now; a clearing
    // that failed keeps it from showing the tick.
    bool cleared = true;
    if (FamilyLineRotary)
        cleared = ClearLineErrorWords();
    else if (FamilyRegister)
        cleared = ClearRegisterErrors();

    SleepMilliseconds(300);
    Button4Click(Sender);
    if (!cleared)
        ShowClearingFailed(this);
}
