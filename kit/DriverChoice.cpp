/*
 * Picks the back-end for a real kit from the user's choice and keeps it alive for the run.
 * SelectKitDriver starts from the libftdi back-end and replaces it with a D2XX one only if that
 * library loads, either because D2XX was asked for or because Auto found no kit through libftdi.
 * InstallKitDriver stores the result in a file-level selection, so the D2XX object outlives the
 * call, and then points Driver() at it.
 */
#include "kit/DriverChoice.h"

#include "kit/Kit.h"

#include <vector>

namespace {

// Lists through the given back-end and looks for a kit description. The loop is bounded both by
// the count the back-end reports and by the vector's size, so a count larger than the room given
// cannot run past the array.
bool ListsAKit(UsbBridgeDriver &driver)
{
    std::uint32_t count = 0;
    if (driver.CreateDeviceInfoList(&count) != ft::Ok || count == 0)
        return false;
    std::vector<FtDeviceListInfoNode> list(count);
    if (driver.GetDeviceInfoList(list.data(), &count) != ft::Ok)
        return false;
    for (std::uint32_t i = 0; i < count && i < list.size(); ++i) {
        if (IsKitDescription(list[i].Description))
            return true;
    }
    return false;
}

DriverSelection KeptD2xx(std::unique_ptr<D2xxDriver> d2xx)
{
    DriverSelection selection;
    // The pointer is taken before the move, because the moved-from d2xx is empty afterwards.
    selection.driver = d2xx.get();
    selection.d2xx = std::move(d2xx);
    return selection;
}

// Owns the D2XX back-end, if one was chosen, for the rest of the run; Driver() hands out a
// reference to it, so it must outlive every caller.
DriverSelection InstalledSelection;

} // namespace

std::optional<DriverChoice> ParseDriverChoice(std::string_view text)
{
    if (text == "libftdi")
        return DriverChoice::Libftdi;
    if (text == "d2xx")
        return DriverChoice::D2xx;
    if (text == "auto")
        return DriverChoice::Auto;
    return std::nullopt;
}

DriverSelection SelectKitDriver(DriverChoice choice, UsbBridgeDriver &libftdi, const std::string &d2xxLibrary)
{
    DriverSelection selection;
    selection.driver = &libftdi;
    switch (choice) {
    case DriverChoice::Libftdi:
        return selection;
    case DriverChoice::D2xx: {
        auto d2xx = std::make_unique<D2xxDriver>(d2xxLibrary);
        if (d2xx->loaded())
            return KeptD2xx(std::move(d2xx));
        selection.note = d2xx->loadError() + "; using libftdi instead.";
        return selection;
    }
    case DriverChoice::Auto:
        // libftdi first: it needs nothing beyond what the tool ships with, and
        // where it sees the kit it is the back-end the tool is tested on.
        if (ListsAKit(libftdi))
            return selection;
        auto d2xx = std::make_unique<D2xxDriver>(d2xxLibrary);
        if (d2xx->loaded())
            return KeptD2xx(std::move(d2xx));
        return selection;
    }
    return selection;
}

std::string InstallKitDriver(DriverChoice choice)
{
    // On the first call Driver() is still the libftdi default, so that default is what
    // SelectKitDriver falls back to.
    InstalledSelection = SelectKitDriver(choice, Driver());
    InstallDriver(InstalledSelection.driver);
    return InstalledSelection.note;
}
