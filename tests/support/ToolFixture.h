#pragma once
// Test base for running the tool's window and handlers on the virtual bench.
//
//     class ResolutionTest : public ToolFixture {};
//     TEST_F(ResolutionTest, WritesTheWord) {
//         attachLineEncoder();           // factory state: 1024 pulses, no errors
//         TForm1 &form = startAndConnect();
//         clearDecoded();
//         form.Edit2->setText("1024");
//         ApplyResolution(form.Edit2);
//         EXPECT_THAT(decoded(), Contains("W 0x8046=0x1000"));
//     }
//
// The window is created as the entry creates it (FormCreate runs, with the kit
// connection and the encoder connection its combo box raises) and destroyed
// before the bench goes. Both encoders log into one DecodedLog, in order.
#include "window/Form1.h"
#include "bench/encoders/DecodedLog.h"
#include "bench/encoders/LineEncoder.h"
#include "bench/encoders/RegisterEncoder.h"
#include "tests/support/BenchFixture.h"

#include <QStringList>

#include <string>
#include <vector>

class ToolFixture : public BenchFixture {
protected:
    ~ToolFixture() override;

    // Encoders on the wires of a kit (the wires own them).
    bench::LineEncoder &attachLineEncoder(std::size_t kitIndex = 0);
    bench::RegisterEncoder &attachRegisterEncoder(std::size_t kitIndex = 0);

    // Creates Form1 and runs FormCreate, as the entry does.
    TForm1 &startTool();
    // startTool(), then the encoder's "Connect" (Button2Click).
    TForm1 &startAndConnect();
    TForm1 &form() { return *Form1; }

    // What the encoders decoded: "W 0x8046=0x1000", "R 0x80B0 -> 0x00",
    // "S A0+ 19+", "Sr A1+ r30-" ... (see bench/encoders/DecodedLog.h).
    std::vector<std::string> decoded() const { return decodedLog.lines(); }
    void clearDecoded() { decodedLog.clear(); }
    // Only the writes among decoded(): line writes and bus transactions that
    // carry data to the encoder (used to check that nothing was written).
    std::vector<std::string> decodedWrites() const;
    // The register writes the two-wire encoder acknowledged, as "RR=VV" in
    // hex; with markStop, " P" follows a write closed by a stop condition.
    std::vector<std::string> decodedRegisterWrites(bool markStop = false) const;

    QStringList memo3Lines() const { return Form1->Memo3->Lines(); }
    QStringList memo1Lines() const { return Form1->Memo1->Lines(); }

    bench::DecodedLog decodedLog;
    // The fixture fails a test whose run left two-wire timing violations in
    // the decoded log, unless the test set this (it provokes them on purpose).
    bool busViolationsExpected = false;
    // Likewise for transactions inside the encoder's quiet windows (after a
    // line write, a commit or a write to register 32).
    bool quietViolationsExpected = false;
    bench::LineEncoder *lineEncoder = nullptr;
    bench::RegisterEncoder *registerEncoder = nullptr;
};
