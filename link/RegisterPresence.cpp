// Whether a register-family encoder is on the bus. The bus never samples the
// encoder's acknowledge, so an encoder that is absent or silent makes no step
// fail: every byte read from it is the released data line, 0xFF. Its
// identification register never holds 0xFF, so reading it tells the two apart.
#include "link/RegisterPresence.h"

#include "link/EncoderMap.h"
#include "link/Wire.h"

bool RegisterEncoderLost = false;

bool RegisterEncoderAnswers()
{
    // A failed step leaves an earlier encoder's identification in the buffer,
    // which says nothing about the one plugged in now.
    if (!WireReadRegister(IdentificationRegister))
        return false;
    const std::uint8_t identification = WireReadBuffer[IdentificationRegister];
    return IsRegisterEncoderIdentification(identification);
}

bool RegisterEncoderStillAnswers(std::uint8_t lastByteRead)
{
    // A byte other than 0xFF was driven by the encoder. An encoder that went
    // away during a run of reads leaves 0xFF in every later one, the last
    // included, so only then is the identification read: with an encoder
    // that answers, the bus carries what it always did.
    return lastByteRead != ReleasedLineByte || RegisterEncoderAnswers();
}

bool ReadAgainIfReleasedLine(std::uint8_t reg)
{
    if (WireReadBuffer[reg] != ReleasedLineByte)
        return true;
    // A power dip during the read leaves the line released for that byte
    // alone; the encoder drives the next read of the register again.
    return WireReadRegister(reg);
}
