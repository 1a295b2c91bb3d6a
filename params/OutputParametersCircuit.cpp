// Output circuit: register 22 of the register family, a whole byte without
// parity bit.
#include "window/Form1.h"
#include "kit/Sleep.h"
#include "link/EncoderMap.h"
#include "link/Wire.h"
#include "params/OutputParameters.h"
#include "params/Params.h"
#include "window/PositionDisplayPause.h"

namespace {
}

void TForm1::ComboBox5Change(QObject *Sender)
{
    if (ReadBackActive)
        return;
    // Static but reassigned on every call; it carries whether the position display was running
    // from the stop to the restart at the end.
    static bool StreamWasRunning = false;
    StreamWasRunning = StopPositionDisplay(Sender);
    const RowChange change = BeginRowChange();
    HideParameterMarks();
    MarkCross(Image17);
    Image17->setVisible(false);
    const WorkInProgressNote working = RowWorkNote(ParameterRow::OutputCircuit);

    // On the line family nothing is written, and the row ends showing the cross set above.
    if (FamilyRegister) {
        WireWriteBuffer[OutputCircuitRegister] = OutputCircuitByte(ComboBox5->ItemIndex());
        // Starts the chain from the write's own result, so the store code goes out only after the
        // write succeeded.
        WireStepOk = WireWrite(OutputCircuitRegister, WireWriteBuffer[OutputCircuitRegister]);
        ChainControlCode(StoreSettingsCode);
        SleepMilliseconds(300);
        if (WireStepOk) {
            ReadRegisterConfiguration(Sender);
            if (RegistersHoldWhatWasWritten(Image17, {OutputCircuitRegister}))
                MarkOk(Image17);
        }
        // The status read runs whether or not the write succeeded, and it hides every mark, so
        // this row's mark is shown again below.
        Button4Click(Sender);
    }

    Image17->setVisible(true);
    EndRowChange(change, Image17, ParameterRow::OutputCircuit);
    RestartPositionDisplay(StreamWasRunning, Sender);
}
