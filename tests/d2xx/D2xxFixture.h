#pragma once
// The tool on the virtual bench through FTDI's D2XX library, as far as the
// tool can tell: the D2XX back-end loads the stand-in library, which serves
// the bench through a BenchDriver. The back-end is the tool's driver for the
// length of the test; the bench's call log shows what reached the kit.
#include "kit/BenchDriver.h"
#include "kit/DriverD2xx.h"
#include "tests/support/ToolFixture.h"

#include <memory>

class D2xxFixture : public ToolFixture {
protected:
    D2xxFixture();
    ~D2xxFixture() override;

    // The next call of this library entry point answers `status`, in the library.
    void failNextInLibrary(const char *entryPoint, std::uint32_t status);
    // Entry-point calls that reached the library.
    std::uint32_t libraryCalls();
    // Lists, opens kit 0 and sets up its engine at the clock grade, as the tool's
    // discovery does, without the window; the logs then start empty.
    void openKit(int clockGrade);

    std::unique_ptr<D2xxDriver> d2xx;

private:
    BenchDriver benchSide_{bench};
    void *standIn_ = nullptr;
};
