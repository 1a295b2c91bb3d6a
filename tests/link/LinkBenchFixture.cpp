#include "tests/link/LinkBenchFixture.h"

#include "kit/Driver.h"
#include "kit/Kit.h"
#include "kit/Mpsse.h"

void LinkBenchFixture::openKit(int clockGrade)
{
    ASSERT_EQ(Driver().CreateDeviceInfoList(&KitInfoCount), ft::Ok);
    std::uint32_t filled = KitInfoListSize;
    ASSERT_EQ(Driver().GetDeviceInfoList(KitInfoList, &filled), ft::Ok);
    ASSERT_TRUE(OpenKitDevice(0));
    ActiveKitIndex = 0;
    ASSERT_EQ(InitMpsse(KitDeviceTable[0].handle, clockGrade), 1);
    KitDeviceTable[0].open = true;
    clearDriverCalls();
    clearDecoded();
}

std::vector<std::string> LinkBenchFixture::decodedStartingWith(const std::string &prefix) const
{
    std::vector<std::string> matching;
    for (const std::string &line : decoded()) {
        if (line.rfind(prefix, 0) == 0)
            matching.push_back(line);
    }
    return matching;
}
