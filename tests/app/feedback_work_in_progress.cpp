// Work the user can see: a parameter change or a set's apply blocks the
// window for seconds, so what runs is painted on the status line (and the
// row's mark as the change leaves it) before the bus work starts. And the
// window first: shown and painted before the start-up connection, which
// sends the same bytes.
#include "app/WindowFirst.h"
#include "params/Params.h"
#include "sets/ParameterSet.h"
#include "sets/SetApply.h"
#include "sets/SetWindow.h"
#include "window/StatusLine.h"
#include "tests/support/QStringPrinting.h"
#include "tests/support/ToolFixture.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLabel>

#include <gmock/gmock.h>

#include <functional>
#include <ostream>

namespace {
using ::testing::Contains;

// One paint of the status line: its words, whether the encoder had decoded a
// write by then, and how the index position's mark looked.
struct StatusPaint {
    QString text;
    std::size_t writesBefore = 0;
    bool indexMarkShowsCross = false;
    bool applyButtonEnabled = true;
};

class StatusPaintWatch : public QObject {
public:
    StatusPaintWatch(TForm1 &form, std::function<std::size_t()> writes) : form_(form), writes_(std::move(writes))
    {
        form.StatusLine->installEventFilter(this);
    }
    ~StatusPaintWatch() override { form_.StatusLine->removeEventFilter(this); }
    std::vector<StatusPaint> paints;

    // The paints whose words were these.
    std::vector<StatusPaint> showing(const QString &text) const
    {
        std::vector<StatusPaint> found;
        for (const StatusPaint &paint : paints)
            if (paint.text == text)
                found.push_back(paint);
        return found;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == form_.StatusLine && event->type() == QEvent::Paint)
            paints.push_back({form_.StatusLine->text(), writes_(),
                              IsShown(form_.Image13) && form_.Image13->BitmapSource() == form_.Image3,
                              form_.ButtonApplySet->isEnabled()});
        return false;
    }

private:
    TForm1 &form_;
    std::function<std::size_t()> writes_;
};

struct RowWorkCase {
    const char *name;
    bool italian;
    std::function<void(TForm1 &)> change;
    const char *shown;
    bool crossShown;   // the row's mark shows its cross while the change runs
};

void PrintTo(const RowWorkCase &c, std::ostream *out) { *out << c.name; }

class RowWorkTest : public ToolFixture, public ::testing::WithParamInterface<RowWorkCase> {};

TEST_P(RowWorkTest, TheStatusLineSaysWhatIsWrittenAndIsPaintedBeforeTheEncoderGetsIt)
{
    const RowWorkCase &c = GetParam();
    attachLineEncoder();
    TForm1 &form = startAndConnect();
    if (c.italian)
        form.Image15->OnClick();
    const QString idle = form.StatusLine->text();
    form.show();
    QApplication::processEvents();
    StatusPaintWatch watch(form, [this] { return decodedWrites().size(); });
    clearDecoded();

    c.change(form);

    const std::vector<StatusPaint> shown = watch.showing(QString::fromUtf8(c.shown));
    ASSERT_FALSE(shown.empty()) << "painted: " << ::testing::PrintToString(form.StatusLine->text());
    EXPECT_EQ(shown.front().writesBefore, 0u);
    EXPECT_EQ(shown.front().indexMarkShowsCross, c.crossShown);
    EXPECT_FALSE(decodedWrites().empty());
    // Done: the line says the states again.
    EXPECT_EQ(form.StatusLine->text(), idle);
    form.hide();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RowWorkTest,
    ::testing::Values(
        RowWorkCase{"Resolution", false,
                    [](TForm1 &form) {
                        form.Edit2->setText(QStringLiteral("2048"));
                        ApplyResolution(form.Edit2);
                    },
                    "Writing the resolution...", false},
        RowWorkCase{"ResolutionItalian", true,
                    [](TForm1 &form) {
                        form.Edit2->setText(QStringLiteral("2048"));
                        ApplyResolution(form.Edit2);
                    },
                    "Scrittura della risoluzione...", false},
        RowWorkCase{"Direction", false, [](TForm1 &form) { form.ComboBox3->SetItemIndex(1); },
                    "Writing the count direction...", false},
        RowWorkCase{"IndexLengthItalian", true, [](TForm1 &form) { form.ComboBox4->SetItemIndex(1); },
                    "Scrittura della lunghezza indice...", false},
        RowWorkCase{"IndexPosition", false, [](TForm1 &form) { form.Button3Click(form.Button3); },
                    "Setting the index position...", true}),
    [](const ::testing::TestParamInfo<RowWorkCase> &info) { return std::string(info.param.name); });

class SetApplyWorkTest : public ToolFixture {};

TEST_F(SetApplyWorkTest, TheApplyCountsItsStepsOnTheStatusLineWithItsButtonLocked)
{
    attachLineEncoder();
    TForm1 &form = startAndConnect();
    const SetFromReadingResult read = ReadSetFromEncoder();
    ASSERT_TRUE(read.set);
    LoadedSet = *read.set;
    LoadedSet->resolution = 2048;
    LoadedSet->directionStandard = false;
    LoadedSet->maxSpeedEntry = 0;
    form.ButtonApplySet->setEnabled(true);
    form.show();
    QApplication::processEvents();
    StatusPaintWatch watch(form, [this] { return decodedWrites().size(); });
    const QString idle = form.StatusLine->text();

    form.ApplySetClick(form.ButtonApplySet);

    QStringList texts;
    for (const StatusPaint &paint : watch.paints) {
        if (texts.isEmpty() || texts.back() != paint.text)
            texts << paint.text;
        if (paint.text != idle) {
            EXPECT_FALSE(paint.applyButtonEnabled) << paint.text.toStdString();
        }
    }
    // Only what the encoder does not hold is written: the resolution, the
    // direction and the maximum speed, then the read-back.
    EXPECT_THAT(texts, Contains(QStringLiteral("Applying the set, step 1 of 4: Writing the resolution...")));
    EXPECT_THAT(texts, Contains(QStringLiteral("Applying the set, step 2 of 4: Writing the count direction...")));
    EXPECT_THAT(texts, Contains(QStringLiteral("Applying the set, step 3 of 4: Writing the maximum speed...")));
    EXPECT_THAT(texts, Contains(QStringLiteral("Applying the set, step 4 of 4:")));
    EXPECT_EQ(form.StatusLine->text(), idle);
    EXPECT_TRUE(form.ButtonApplySet->isEnabled());
    QWidget *report = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QStringLiteral("SetReport"))
            report = window;
    ASSERT_NE(report, nullptr);
    report->close();
    form.hide();
}

// What the window showed at the moment it was painted for the start-up.
struct StartUpLook {
    bool visible = false;
    QString status;
    bool waitCursor = false;
    std::size_t driverCallsBefore = 0;
};

class WindowFirstTest : public ToolFixture {
protected:
    void TearDown() override { ShowWindowBeforeStartUpConnection(false); }
};

TEST_F(WindowFirstTest, TheWindowIsPaintedBeforeTheConnectionWhichSendsTheSameBytes)
{
    attachLineEncoder();
    // The start as the tests make it, hidden, for the bytes to compare with.
    startTool();
    const std::vector<std::string> callsHidden = driverCalls();
    const std::vector<Bytes> writesHidden = writes();
    const QString statusHidden = form().StatusLine->text();
    DestroyForm1();
    clearDriverCalls();

    StartUpLook look;
    ShowWindowBeforeStartUpConnection(true, [&] {
        look.visible = Form1->isVisible();
        look.status = Form1->StatusLine->text();
        look.waitCursor = QApplication::overrideCursor() != nullptr &&
                          QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        look.driverCallsBefore = driverCalls().size();
    });
    startTool();

    EXPECT_TRUE(look.visible);
    EXPECT_EQ(look.status, QStringLiteral("Connecting to the kit and the encoder..."));
    EXPECT_TRUE(look.waitCursor);
    EXPECT_EQ(look.driverCallsBefore, 0u);
    EXPECT_EQ(driverCalls(), callsHidden);
    EXPECT_EQ(writes(), writesHidden);
    EXPECT_EQ(form().StatusLine->text(), statusHidden);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
} // namespace
