#pragma once
// The MPSSE opcodes the tool sends, by the names libftdi's header gives them
// (SET_BITS_LOW, SET_BITS_HIGH, TCK_DIVISOR, LOOPBACK_END, DIS_DIV_5,
// DIS_ADAPTIVE, DIS_3_PHASE, MPSSE_DO_WRITE, ...), and the states of the kit's
// low-byte pins, each named once. The virtual bench names them on its own.
#include <ftdi.h>

#include <cstdint>

// One byte clocked out MSB first on the falling edge, and in on the rising edge.
constexpr std::uint8_t ClockByteOut = MPSSE_DO_WRITE | MPSSE_WRITE_NEG;
constexpr std::uint8_t ClockByteIn = MPSSE_DO_READ;

// Low byte: bit 0 clock, bit 1 data out, bit 3 driven by the kit; a 0 in the
// direction releases the pin to its pull-up.
struct PinState {
    std::uint8_t value;
    std::uint8_t direction;
};
constexpr PinState AllDrivenHigh{0x0B, 0x0B};
constexpr PinState BothHigh{0x03, 0x0B};
constexpr PinState DataLowClockHigh{0x01, 0x0B};
constexpr PinState BothLow{0x00, 0x0B};
constexpr PinState ClockLowDataReleased{0x00, 0x01};
constexpr PinState ClockHighDataReleased{0x01, 0x01};
constexpr PinState AllReleasedEndOfStop{0x03, 0x00};
constexpr PinState AllReleased{0x00, 0x00};

// High byte: bit 2 is the kit control line.
constexpr std::uint8_t KitControlLine = 0x04;
