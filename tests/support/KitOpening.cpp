/*
 * Runs the discovery steps in order against the driver and fills the kit globals. Each ASSERT
 * returns only from this function, so later steps never run on a failed one.
 */
#include "tests/support/KitOpening.h"

#include "kit/Driver.h"
#include "kit/Kit.h"
#include "kit/Mpsse.h"

#include <gtest/gtest.h>

void OpenFirstKit(int clockGrade)
{
    ASSERT_EQ(Driver().CreateDeviceInfoList(&KitInfoCount), ft::Ok);
    std::uint32_t filled = KitInfoListSize;
    ASSERT_EQ(Driver().GetDeviceInfoList(KitInfoList, &filled), ft::Ok);
    ASSERT_TRUE(OpenKitDevice(0));
    ActiveKitIndex = 0;
    ASSERT_EQ(InitMpsse(KitDeviceTable[0].handle, clockGrade), 1);
    KitDeviceTable[0].open = true;
}
