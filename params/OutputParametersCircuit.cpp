// Output circuit: register 22 of the register family, a whole byte without
// parity bit.
#include "window/Form1.h"
#include "kit/Sleep.h"
#include "link/EncoderMap.h"
#include "link/Wire.h"
#include "link/WireChain.h"
#include "params/OutputParameters.h"
#include "params/Params.h"

void TForm1::ComboBox5Change(QObject *Sender)
{
    if (ReadBackActive)
        return;
    const RowHandlerFrame frame(Sender, Image17, ParameterRow::OutputCircuit, HandlerFrame::Marks::HideAll,
                                RowHandlerFrame::MarkWhileRunning::Hidden);

    if (FamilyRegister) {
        WireStepOk = true;
        ChainWrite(OutputCircuitRegister, OutputCircuitByte(ComboBox5->ItemIndex()));
        ChainControlCode(StoreSettingsCode);
        SleepMilliseconds(300);
        if (WireStepOk) {
            ReadRegisterConfiguration(Sender);
            if (RegisterHoldsWhatWasWritten(Image17, OutputCircuitRegister))
                MarkOk(Image17);
        }
        Button4Click(Sender);
    }
}
