// Failed link steps as the user sees them: one line each in the message log.
#include "kit/Kit.h"
#include "link/Line.h"
#include "link/Wire.h"
#include "tests/support/ToolFixture.h"

#include <gtest/gtest.h>

namespace {

class LinkMessageLog : public ToolFixture {
protected:
    void SetUp() override
    {
        attachLineEncoder();
        startTool();
        ASSERT_TRUE(KitConnected);
        form().Memo3->Clear();
        clearDecoded();
    }
};

TEST_F(LinkMessageLog, ShortSampleReadIsLoggedAsNoError)
{
    shortenReads(1, 49);
    EXPECT_FALSE(LineRead(ReadWord, 0x8046));
    ASSERT_EQ(memo3Lines().size(), 1);
    EXPECT_EQ(memo3Lines().last(), "No error using SPI_ReadBytes");
}

TEST_F(LinkMessageLog, EachFailedStepLogsOneLineInOrder)
{
    allowBusMessFromInjectedFault("the transmit purge after the failed write cuts the stream still running");
    failNext(bench::DriverOp::Write, ft::IoError);
    EXPECT_FALSE(LineWrite(WriteWord, 0x8046, 0x1000));
    // The read after a failed write first brings the engine back in step
    // (its echo is read first); the sample read after it fails.
    failNext(bench::DriverOp::Read, ft::OtherError, 1, 1);
    EXPECT_FALSE(LineRead(ReadByte, 0x80B0));
    failNext(bench::DriverOp::Read, ft::InvalidHandle);
    EXPECT_FALSE(WireReadByte(25));
    EXPECT_EQ(memo3Lines(), (QStringList{"Error: I/O error using SPI_WriteBytes",
                                         "Error: other error using SPI_ReadBytes",
                                         "Error: invalid HANDLE using SPI_ReadBytes"}));
    EXPECT_TRUE(decodedWrites().empty());
}

TEST_F(LinkMessageLog, RegisterReadThatBringsNoByteFailsAndKeepsNoStaleByte)
{
    // The line encoder leaves the data line high: a read that worked gives 0xFF.
    WireReadBuffer[25] = 0x30;
    shortenReads(1, 0);
    EXPECT_FALSE(WireReadByte(25));
    EXPECT_EQ(memo3Lines(), QStringList{"No error using SPI_ReadBytes"});
    // The next read that brings its byte replaces the entry.
    EXPECT_TRUE(WireReadByte(25));
    EXPECT_EQ(WireReadBuffer[25], 0xFF);
    EXPECT_EQ(memo3Lines().size(), 1);
}

TEST_F(LinkMessageLog, ReplyThatDoesNotDecodeLogsNothing)
{
    lineEncoder->setReplyFault(bench::ReplyFault::Distorted);
    EXPECT_FALSE(LineRead(ReadWord, 0x8046));
    EXPECT_TRUE(memo3Lines().isEmpty());
}

} // namespace
