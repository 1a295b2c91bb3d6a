// Lists the interpolator's current registers in the page's log, in the same
// form as the verification's register lines.
#include "tuning/Tuning.h"

#include "window/Form1.h"
#include "window/PositionDisplayPause.h"
#include "link/EncoderMap.h"
#include "link/Line.h"

void TForm1::Button10Click(QObject *Sender)
{
    StopPositionDisplay(Sender);
    for (TImage *mark : {Image26, Image16, Image19, Image20, Image21, Image22, Image23, Image24})
        mark->setVisible(false);
    Memo3->Clear();
    for (std::uint32_t address = ReadOutFirstAddress; address <= ReadOutLastAddress; ++address) {
        // A register that does not answer is simply left out.
        if (LineRead(ReadByte, static_cast<std::uint16_t>(address)))
            Memo3->Append(RegisterLineText(static_cast<std::uint16_t>(address), LineReply));
    }
    Memo3->GoToTextEnd();
}
