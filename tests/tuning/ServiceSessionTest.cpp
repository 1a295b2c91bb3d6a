// A whole service session on the bench, through the page's buttons: configure,
// power-cycle, verify, calibrate, enter the serial number, find the record.
#include "tests/tuning/TuningFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class ServiceSession : public TuningFixture {};

TEST_F(ServiceSession, ConfigureVerifyCalibrateAndLogTheResults)
{
    createLogFile("2023/11/2 14:30:0;100000001;8001;119;65531;30;130;12;251;");
    TForm1 &form = startWithEncoder();
    form.Button11->click();
    ASSERT_TRUE(IsShown(form.Panel3));
    ASSERT_TRUE(form.CheckBox1->isChecked());

    form.Button12->click();
    int ticks = 0;
    while (!IsShown(form.Panel4) && ticks++ < 200)
        form.Timer3Timer(form.Timer3);
    ASSERT_TRUE(IsShown(form.Panel4));
    bench.powerCycleEncoders();
    form.Button16->click();
    tickConfigurationToEnd();
    for (unsigned i = 0; i < 36; ++i)
        EXPECT_EQ(lineEncoder->memory().storedByte(0x8044 + i), ConfiguredBytes[i]) << i;

    // The interpolator calibrates from its delivered results towards its own.
    ASSERT_TRUE(form.Timer2->Enabled());
    ASSERT_GT(tickCalibrationUntilConcluded(), 0);
    form.Edit5->setText("12345678");
    form.Button17->click();
    tickCalibration();
    EXPECT_FALSE(form.Timer2->Enabled());

    // The results hold once the control line is high again: the record carries them.
    std::string record = "\n2024/3/7 9:5:3;112345678;";
    const std::uint16_t targets[CalibrationTrackCount] = {8000, 120, 65530, 31, 131, 12, 250};
    for (int i = 0; i < CalibrationTrackCount; ++i) {
        EXPECT_LE(std::abs(result(i) - targets[i]), 2) << i;
        record += std::to_string(result(i)) + ";";
    }
    EXPECT_EQ(logContents().toStdString(), "2023/11/2 14:30:0;100000001;8001;119;65531;30;130;12;251;" + record);
    EXPECT_EQ(form.Label11->text().toStdString(), Hex("DGAIN...%04X", result(0)));
    EXPECT_EQ(form.Label27->text().toStdString(), Hex("AOFFC...%04X", result(6)));
    EXPECT_THAT(memo3Text(),
                ::testing::ElementsAre("Configurazione in corso ", "Attiva e salva... ok ", "Attiva e salva... ok ",
                                       "Verifica in corso ", "Seconda verifica in corso ", "Taratura attivata",
                                       "Taratura conclusa correttamente"));
    EXPECT_TRUE(controlLineHigh());
}

} // namespace
