// Kits by name: two kits on the bench with the encoder on the first; the
// context menu's kit entry lists both, the choice is the one the tool opens
// and remembers, and a chosen kit that is not plugged in is said by name
// (no other kit is taken in its place).
#include "app/KitChooser.h"
#include "kit/Kit.h"
#include "window/StatusLine.h"
#include "tests/support/QStringPrinting.h"
#include "tests/support/ToolFixture.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>

#include <gmock/gmock.h>

namespace {
using ::testing::Contains;
using ::testing::Not;

class KitChooserTest : public ToolFixture {
protected:
    void SetUp() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
        addKit();   // BENCH0002B, no encoder
        attachLineEncoder(0);
        LoadChosenKit();
    }
    void TearDown() override { StopRememberingKitChoice(); }

    // The entries as the menu shows them when it opens: text, and whether checked.
    QStringList entries()
    {
        QMenu *menu = KitChooserMenu();
        emit menu->aboutToShow();
        QStringList texts;
        for (const QAction *entry : menu->actions())
            texts << (entry->isChecked() ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + entry->text();
        return texts;
    }
    void choose(const QString &text)
    {
        QMenu *menu = KitChooserMenu();
        emit menu->aboutToShow();
        for (QAction *entry : menu->actions())
            if (entry->text() == text) {
                entry->trigger();
                return;
            }
        ADD_FAILURE() << "no entry " << text.toStdString();
    }
    QTemporaryDir settingsFolder;
};

TEST_F(KitChooserTest, TheChosenKitIsTheOneOpenedAndTheEncoderOnItAnswers)
{
    TForm1 &form = startAndConnect();
    // As found: the last kit listed is the one in use, and its wires are empty.
    EXPECT_EQ(CurrentEncoderState(), EncoderState::NotAnswering);
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("[x] Any kit (as found)"),
                                      QStringLiteral("[ ] BENCH0001B \u2014 KIT_RM/RN40 B"),
                                      QStringLiteral("[ ] BENCH0002B \u2014 KIT_RM/RN40 B")}));

    clearDriverCalls();
    choose(QStringLiteral("BENCH0001B \u2014 KIT_RM/RN40 B"));

    EXPECT_THAT(driverCalls(), Contains("OpenEx(\"BENCH0001B\", 1)"));
    EXPECT_THAT(driverCalls(), Not(Contains("OpenEx(\"BENCH0002B\", 1)")));
    EXPECT_EQ(form.StatusLine->text(), QStringLiteral("Kit connected. Encoder connected."));
    EXPECT_TRUE(IsShown(form.Image8) && form.Image8->BitmapSource() == form.Image2);
    EXPECT_EQ(entries()[1], QStringLiteral("[x] BENCH0001B \u2014 KIT_RM/RN40 B"));
    const QSettings settings(QStringLiteral("encoder-setup"), QStringLiteral("encoder-setup"));
    EXPECT_EQ(settings.value(QStringLiteral("kit/serial")).toString(), QStringLiteral("BENCH0001B"));
}

TEST_F(KitChooserTest, AChosenKitThatIsNotPluggedInIsNamedAndNoOtherIsTaken)
{
    TForm1 &form = startTool();
    ChooseKit(QStringLiteral("BENCH0002B"));
    bench.unplug(1);
    clearDriverCalls();

    form.Button1Click(form.Button1);

    EXPECT_EQ(form.StatusLine->text(),
              QStringLiteral("The chosen kit BENCH0002B is not plugged in: plug it in or choose another kit "
                             "(right-click the window)."));
    EXPECT_THAT(driverCalls(), Not(Contains("OpenEx(\"BENCH0001B\", 1)")));
    EXPECT_FALSE(KitConnected);
    EXPECT_TRUE(IsShown(form.Image7) && form.Image7->BitmapSource() == form.Image3);
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("[ ] Any kit (as found)"),
                                      QStringLiteral("[ ] BENCH0001B \u2014 KIT_RM/RN40 B"),
                                      QStringLiteral("[x] BENCH0002B (not plugged in)")}));
    form.Image15->OnClick();
    EXPECT_EQ(form.StatusLine->text(),
              QStringLiteral("Il kit scelto BENCH0002B non \u00E8 collegato: collegarlo o sceglierne un altro "
                             "(clic destro sulla finestra)."));

    // Back to any kit: the one plugged in is taken.
    choose(QStringLiteral("Qualsiasi kit (come trovato)"));
    EXPECT_TRUE(KitConnected);
    EXPECT_EQ(form.StatusLine->text(), QStringLiteral("Kit connesso. Encoder connesso."));
}
} // namespace
