#include "tests/d2xx/D2xxFixture.h"

#include "kit/Kit.h"
#include "kit/Mpsse.h"
#include "tests/support/KitOpening.h"

#include <dlfcn.h>

namespace {
template <class Function>
Function *StandInFunction(void *library, const char *name)
{
    auto *function = reinterpret_cast<Function *>(dlsym(library, name));
    if (function == nullptr)
        throw std::runtime_error(std::string("stand-in lacks ") + name);
    return function;
}
} // namespace

D2xxFixture::D2xxFixture()
{
    standIn_ = dlopen(D2XX_STAND_IN, RTLD_NOW | RTLD_LOCAL);
    if (standIn_ == nullptr)
        throw std::runtime_error(dlerror());
    StandInFunction<void(UsbBridgeDriver *)>(standIn_, "D2xxStandInServe")(&benchSide_);
    d2xx = std::make_unique<D2xxDriver>(D2XX_STAND_IN);
    InstallDriver(d2xx.get());
}

D2xxFixture::~D2xxFixture()
{
    // The window closes its kits through the back-end, so it goes first.
    if (Form1 != nullptr)
        DestroyForm1();
    // The bench driver is installed again before the back-end is freed, so the tool is never left
    // holding a freed driver.
    InstallDriver(&benchSide_);
    d2xx.reset();
    StandInFunction<void(UsbBridgeDriver *)>(standIn_, "D2xxStandInServe")(nullptr);
    dlclose(standIn_);
}

void D2xxFixture::failNextInLibrary(const char *entryPoint, std::uint32_t status)
{
    StandInFunction<void(const char *, std::uint32_t)>(standIn_, "D2xxStandInFailNext")(entryPoint, status);
}

std::uint32_t D2xxFixture::libraryCalls()
{
    return StandInFunction<std::uint32_t()>(standIn_, "D2xxStandInCalls")();
}

void D2xxFixture::openKit(int clockGrade)
{
    OpenFirstKit(clockGrade);
    clearDriverCalls();
    clearDecoded();
}
