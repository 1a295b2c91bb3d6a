#pragma once
// Which back-end serves a real kit: libftdi1, FTDI's D2XX library, or the
// first of the two that finds a kit (--driver libftdi|d2xx|auto; with --bench
// the bench serves and the choice is not used). libftdi1 comes first: it needs
// nothing beyond what the tool ships with and is the back-end tested at the USB
// level; D2XX is the way out where libftdi cannot see the kit (FTDI's driver
// bound to the bridge on Windows, or only FTDI's library having access).
#include "kit/Driver.h"
#include "kit/DriverD2xx.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

enum class DriverChoice { Libftdi, D2xx, Auto };

// "libftdi", "d2xx" or "auto"; nothing for any other text.
std::optional<DriverChoice> ParseDriverChoice(std::string_view text);

struct DriverSelection {
    UsbBridgeDriver *driver = nullptr;   // libftdi's or d2xx's
    std::unique_ptr<D2xxDriver> d2xx;    // kept when chosen
    std::string note;                    // for the user when the wish was not met
};

// libftdi unless D2XX is asked for or, with Auto, libftdi lists no kit while
// the D2XX library is there. D2XX asked for but missing: libftdi, with a note.
DriverSelection SelectKitDriver(DriverChoice choice, UsbBridgeDriver &libftdi,
                                const std::string &d2xxLibrary = DefaultD2xxLibrary);

// Selects between the program's libftdi back-end and the installed D2XX
// library and installs the result for the run; returns the note, if any.
std::string InstallKitDriver(DriverChoice choice);
