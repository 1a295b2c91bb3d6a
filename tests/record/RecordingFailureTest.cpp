// A driver recording (--record) that can no longer be written: said once, on
// stderr and over the window, while the tool goes on talking to the kit.
#include "app/SupportOptions.h"
#include "kit/RecordingDriver.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ToolFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <sstream>
#include <streambuf>

namespace {

// Gathers the text of every visible top-level QMessageBox, so a test sees exactly which messages
// are on screen at that moment.
QStringList ShownMessageBoxes()
{
    QStringList texts;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box != nullptr && box->isVisible())
            texts << box->text();
    }
    return texts;
}

class RecordingFailure : public ToolFixture {
protected:
    // Destroys any remaining form before stopping the support options, so the tool's shutdown
    // still runs with the recording in place.
    ~RecordingFailure() override
    {
        if (Form1 != nullptr)
            DestroyForm1();
        StopSupportOptions();
    }
    // The ASSERT_TRUE inside this void helper only returns from the helper itself. The calling
    // test goes on after a refused start.
    void startRecordingTo(const QString &path)
    {
        SupportOptions options;
        options.recordFile = path;
        QString error;
        ASSERT_TRUE(StartSupportOptions(options, true, &error)) << error.toStdString();
    }
};

// Writes to /dev/full fail with no space left on the device. Starting the recording must therefore
// fail, and the error must give the quoted path and the system's reason.
TEST_F(RecordingFailure, ARecordingThatCannotBeginIsRefused)
{
    SupportOptions options;
    options.recordFile = QStringLiteral("/dev/full");
    QString error;
    EXPECT_FALSE(StartSupportOptions(options, true, &error));
    EXPECT_EQ(error.toStdString(), "Cannot write the driver recording to \"/dev/full\": No space left on device.");
}

// A 600-byte file size limit lets only the first lines through, and later writes fail as too
// large. The message must appear exactly once on stderr and as the only visible box. Meanwhile
// Panel1 still shows and bus traffic still decodes.
TEST_F(RecordingFailure, ADiskThatFillsUpIsToldOnceAndTheToolGoesOn)
{
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("kit.rec"));
    const std::string message = "Cannot write the driver recording to \"" + path.toStdString() + "\": File too large.";
    attachLineEncoder();
    startRecordingTo(path);
    {
        // Room for the set-up's first lines only.
        const FileSizeLimit fullDisk(600);
        ASSERT_TRUE(fullDisk.active());
        testing::internal::CaptureStderr();
        TForm1 &form = startAndConnect();
        const QString told = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_EQ(told.count(QString::fromStdString(message + "\n")), 1) << told.toStdString();
        EXPECT_EQ(ShownMessageBoxes(), QStringList{QString::fromStdString(message)});
        // The tool still reached the encoder through the recorded driver.
        EXPECT_TRUE(IsShown(form.Panel1));
        EXPECT_FALSE(decoded().empty());
    }
    // Nothing more at the end; what was written stays within the room there was.
    testing::internal::CaptureStderr();
    // Closing the tool and stopping adds no further message. StopSupportOptions returns false
    // because the recording had already failed.
    DestroyForm1();
    EXPECT_FALSE(StopSupportOptions());
    EXPECT_FALSE(QString::fromStdString(testing::internal::GetCapturedStderr()).contains("Cannot write"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // The file holds exactly the 600 bytes the limit allowed, and they contain more than three
    // lines.
    EXPECT_EQ(written.size(), 600);
    EXPECT_GT(written.count('\n'), 3);
}

// A stream whose writes all fail after `room` bytes.
class FillingBuffer : public std::streambuf {
public:
    explicit FillingBuffer(std::size_t room) : room_(room) {}

protected:
    // This buffer has no put area, so every character goes through overflow. The first room
    // characters succeed, counting down to 0, and each later one returns eof, which puts the
    // ostream in a failed state.
    int_type overflow(int_type c) override
    {
        if (room_ == 0)
            return traits_type::eof();
        --room_;
        return c;
    }

private:
    std::size_t room_;
};

TEST_F(RecordingFailure, TheDriverPassesOnEveryOperationAfterTheRecordingFailed)
{
    FillingBuffer buffer(200);
    std::ostream out(&buffer);
    int told = 0;
    std::string reason;
    UsbBridgeDriver &inner = Driver();
    // The clock is fixed at 0, and the failure callback counts its calls. All ten list calls must
    // still succeed through the inner driver, while the failure is reported once and the recorder
    // stops writing.
    TrafficRecordingDriver recorder(inner, out, [] { return std::uint64_t{0}; }, [&](const std::string &why) {
        ++told;
        reason = why;
    });
    std::uint32_t count = 0;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(recorder.CreateDeviceInfoList(&count), ft::Ok);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(recorder.writing());
}

} // namespace
