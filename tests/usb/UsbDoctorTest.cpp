// The kit check (`--cli doctor`) end to end: the real libftdi back-end and
// libftdi1 over the libusb stand-in, each problem presented by the stand-in
// or by the system folders the check reads (sysfs, /proc, the udev rules).
#include "app/DoctorCommand.h"
#include "app/KitCheckViewer.h"
#include "kit/Kit.h"
#include "tests/usb/UsbKitFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// Runs the kit check against the standin bridges and files it writes itself into temporary
// folders: device directories, a /proc tree and a udev rules folder.
class DoctorTest : public UsbKitFixture {
public:
    // Public: the table of problem cases below presents each one through them.
    using UsbKitFixture::device;

    // The system view handed to the check: the temporary folders replace the real system ones, the
    // D2XX library path never exists, and the two group questions answer true only for "plugdev"
    // while the matching flag is set.
    DoctorSystem system() const
    {
        DoctorSystem doctor;
        doctor.usbDevicesDirectory = usbDevicesDirectory.path().toStdString();
        doctor.procDirectory = procDirectory.path().toStdString();
        doctor.ruleDirectories = {rulesDirectory.path().toStdString()};
        doctor.d2xxLibrary = "/nonexistent/libftd2xx.so";
        // Both lambdas capture this, so a case that changes processHasGroup or userListed after
        // system() was built is still seen when the check asks.
        doctor.processHasGroup = [this](const std::string &group) { return group == "plugdev" && processHasGroup; };
        doctor.userListedInGroup = [this](const std::string &group) { return group == "plugdev" && userListed; };
        return doctor;
    }

    // Runs the doctor command as the command line would, with no kit serial, text output and the
    // automatic driver choice unless told otherwise.
    CommandLineResult runDoctor(const QString &kit = {}, bool json = false, DriverChoice driver = DriverChoice::Auto)
    {
        CommandLineRequest request;
        request.command = QStringLiteral("doctor");
        request.kit = kit;
        request.json = json;
        request.driver = driver;
        // system() is built anew on each run, so it picks up the folders and flags as they stand
        // at that moment.
        return RunDoctorCommand(request, system());
    }

    using UsbKitFixture::addBridge;

    // A kit as the check expects it: a dual bridge described "KIT_RM/RN40", the same strings
    // written where the kernel's view is read, and the encoder on interface 1, channel B.
    int addKit(const char *serial = "FT000001")
    {
        const int kit = addBridge(standin::Ft2232hProduct, "KIT_RM/RN40", serial);
        writeKernelStrings(kit, "KIT_RM/RN40", serial);
        attachLineEncoder(kit, 1);
        return kit;
    }

    void installRule()
    {
        // The rule file's first line is a comment that names GROUP="wrong"; the reports below name
        // plugdev, so the check must take the group from the rule line and not from the comment.
        std::ofstream(rulesDirectory.path().toStdString() + "/60-encoder-kit.rules")
            << "# comment GROUP=\"wrong\"\nSUBSYSTEM==\"usb\", ATTR{idVendor}==\"0403\", GROUP=\"plugdev\", MODE=\"0660\"\n";
    }

    // The kernel's ftdi_sio bound to an interface, as sysfs shows it.
    void bindFtdiSio(int number, int interface)
    {
        // The interface directory is named as sysfs names it, bus-address:1.interface, e.g.
        // "1-4:1.1" for bus 1, address 4 and interface B.
        const std::filesystem::path directory = usbDevicesDirectory.path().toStdString() + "/" +
                                                std::to_string(device(number).bus()) + "-" +
                                                std::to_string(device(number).address()) + ":1." + std::to_string(interface);
        std::filesystem::create_directories(directory);
        // The link's target ends in ftdi_sio, the driver name that the reports show.
        std::filesystem::create_directory_symlink("../../../bus/usb-serial/drivers/ftdi_sio", directory / "driver");
    }

    // A process with the device node open, as /proc shows it.
    void holdNode(int number, const std::string &pid, const std::string &name)
    {
        // A /proc/<pid> entry with a comm file holding the program's name and an fd folder.
        const std::filesystem::path process = procDirectory.path().toStdString() + "/" + pid;
        std::filesystem::create_directories(process / "fd");
        std::ofstream(process / "comm") << name << '\n';
        char node[32];
        // The node path as the report prints it, bus and address zero-padded to three digits, e.g.
        // "/dev/bus/usb/001/004".
        std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", device(number).bus(), device(number).address());
        // The descriptor link points at the device node; the descriptor number 7 has no other role
        // here.
        std::filesystem::create_symlink(node, process / "fd" / "7");
    }

    QTemporaryDir procDirectory;
    QTemporaryDir rulesDirectory;
    // Both true by default, so the group checks pass unless a case clears one of them.
    bool processHasGroup = true;
    bool userListed = true;
};

// Splits the command's output at each newline, so each report line can be matched whole with
// contains.
QStringList Lines(const CommandLineResult &result)
{
    return result.out.split(QLatin1Char('\n'));
}

// A kit whose channel B is bound to ftdi_sio but can be detached is still usable; the self-test
// must only send the two bad commands and then leave the channel out of MPSSE.
TEST_F(DoctorTest, HealthyKitIsUsableAndTheSelfTestSendsOnlyTheBadCommands)
{
    const int kit = addKit();
    // Detachable and bound in sysfs: the report must say the tool detaches it, not that it blocks.
    device(kit).faults().kernelDriverDetachable = true;
    bindFtdiSio(kit, 1);

    const CommandLineResult result = runDoctor();

    EXPECT_EQ(result.exitCode, ExitDone) << result.out.toStdString();
    const QStringList lines = Lines(result);
    // Every expected line must appear whole; the failure message prints the line looked for and
    // the full output.
    for (const char *expected : {
             "OK       driver back-end: libftdi1 over libusb-1.0",
             "OK       D2XX library /nonexistent/libftd2xx.so: not installed (not needed: libftdi1 serves)",
             "FTDI device 0403:6010, bus 001 address 004 (/dev/bus/usb/001/004)",
             "  serial \"FT000001\", description \"KIT_RM/RN40\"",
             "  OK       accepted kit (interface B)",
             "  OK       /dev/bus/usb/001/004: read and write for this user",
             "  OK       interface B: ftdi_sio holds it; the tool detaches it when it opens the kit",
             "  OK       interface B: latency timer 16 ms (the tool sets 1 ms when it opens the kit)",
             "  OK       interface B: MPSSE entered; 0xAA echoed as 0xFA 0xAA, 0xAB as 0xFA 0xAB",
             "Result: the kit can be used.",
         })
        EXPECT_TRUE(lines.contains(QString::fromLatin1(expected))) << expected << "\n" << result.out.toStdString();
    // The encoder's channel got the two bad commands and nothing else; the encoder decoded nothing.
    const std::vector<std::vector<std::uint8_t>> badCommands = {{0xAA}, {0xAB}};
    // The exact list of writes, so any further byte sent to the encoder's channel makes the test
    // fail.
    EXPECT_EQ(device(kit).traffic(1).writes, badCommands);
    EXPECT_TRUE(decoded().empty());
    // The last control request returns the bitmode to mode 0, leaving the channel as the check
    // found it.
    EXPECT_EQ(device(kit).controlLog().back(), "B bitmode mask=0x00 mode=0");
}

// One problem the check must diagnose: a label, the function that sets up the problem on the kit
// and its folders, and the PROBLEM text and "do:" text expected for it.
struct DoctorProblemCase {
    const char *what;
    std::function<void(DoctorTest &, int kit)> present;
    const char *problem;
    const char *action;
};

void PrintTo(const DoctorProblemCase &c, std::ostream *out) { *out << c.what; }

// Runs the diagnosis test once for each DoctorProblemCase listed below.
class DoctorProblem : public DoctorTest, public ::testing::WithParamInterface<DoctorProblemCase> {};

// The case's text with RULE standing for the installed rule's path.
QString WithRulePath(const char *text, const QTemporaryDir &rules)
{
    // Replaces each RULE in the text with the full path of the rule file that installRule writes
    // in rulesDirectory.
    return QString::fromUtf8(text).replace(QStringLiteral("RULE"), rules.path() + QStringLiteral("/60-encoder-kit.rules"));
}

TEST_P(DoctorProblem, SaysWhatIsWrongAndWhatToDo)
{
    // The kit is added before present runs, so present can change its faults, the rule folder or
    // the group flags.
    const int kit = addKit();
    GetParam().present(*this, kit);

    const CommandLineResult result = runDoctor();

    EXPECT_EQ(result.exitCode, ExitNoKit);
    const QStringList lines = Lines(result);
    // indexOf gives -1 when no line matches, which the ASSERT below turns into a failure that
    // prints the whole output.
    const int at = static_cast<int>(lines.indexOf(QStringLiteral("  PROBLEM  ") + WithRulePath(GetParam().problem, rulesDirectory)));
    ASSERT_GE(at, 0) << result.out.toStdString();
    // The "do:" line must come right after its PROBLEM line; value() yields an empty string, not a
    // crash, when there is no line there.
    EXPECT_EQ(lines.value(at + 1), QStringLiteral("           do: ") + WithRulePath(GetParam().action, rulesDirectory));
    EXPECT_TRUE(lines.contains(QStringLiteral("Result: no usable kit; see the \"do:\" lines above.")));
    // None of the problems may let any read reach the encoder.
    EXPECT_TRUE(decoded().empty());
}

// Shared by the "no rule" case and the JSON test, which expect the same action text.
const char *const NoRuleAction = "sudo install -m 0644 packaging/udev/60-encoder-kit.rules /etc/udev/rules.d/ && sudo "
                                 "udevadm control --reload-rules && sudo udevadm trigger, then unplug and replug the kit";

INSTANTIATE_TEST_SUITE_P(
    Stand_in, DoctorProblem,
    ::testing::Values(
        DoctorProblemCase{"access denied, no rule",
                          [](DoctorTest &t, int kit) {
                              // Access denied and no rule in the rules folder: the check names the
                              // missing rule.
                              t.device(kit).faults().openError = standin::LibusbErrorAccess;
                          },
                          "no permission to use /dev/bus/usb/001/004: the kit's udev rule is not installed", NoRuleAction},
        DoctorProblemCase{"access denied, not in the group",
                          [](DoctorTest &t, int kit) {
                              auto &p = t;
                              // With the rule installed and neither group flag set, the user is
                              // not in plugdev at all.
                              p.device(kit).faults().openError = standin::LibusbErrorAccess;
                              p.installRule();
                              p.userListed = false;
                              p.processHasGroup = false;
                          },
                          "no permission to use /dev/bus/usb/001/004: you are not in the group plugdev named by RULE",
                          "sudo usermod -aG plugdev \"$USER\", then log out and in again"},
        DoctorProblemCase{"access denied, group not yet in this login",
                          [](DoctorTest &t, int kit) {
                              auto &p = t;
                              // With the rule installed and the user listed in plugdev but the
                              // process without the group, the group was added after login.
                              p.device(kit).faults().openError = standin::LibusbErrorAccess;
                              p.installRule();
                              p.processHasGroup = false;
                          },
                          "no permission to use /dev/bus/usb/001/004: you were added to the group plugdev after logging in",
                          "log out and in again (the group counts from the next login)"},
        DoctorProblemCase{"access denied, rule not applied",
                          [](DoctorTest &t, int kit) {
                              auto &p = t;
                              // With the rule installed and both group flags true, access is still
                              // refused, so the rule was not applied to the device.
                              p.device(kit).faults().openError = standin::LibusbErrorAccess;
                              p.installRule();
                          },
                          "no permission to use /dev/bus/usb/001/004: the rule RULE has not been applied to this device",
                          "sudo udevadm control --reload-rules && sudo udevadm trigger, then unplug and replug the kit"},
        DoctorProblemCase{"kernel driver that cannot be detached",
                          [](DoctorTest &t, int kit) {
                              auto &p = t;
                              // Bound and not detachable, unlike the healthy case, which marks it
                              // detachable.
                              p.device(kit).faults().kernelDriverBound = true;
                              p.bindFtdiSio(kit, 1);
                          },
                          "interface B: a kernel driver (ftdi_sio) holds it and cannot be detached",
                          "sudo rmmod ftdi_sio, then unplug and replug the kit (or install the kit's udev rule, which lets "
                          "the tool detach it)"},
        DoctorProblemCase{"another program, named",
                          [](DoctorTest &t, int kit) {
                              auto &p = t;
                              // The claim is refused as busy and /proc shows a process holding the
                              // node, so the report names it by comm and pid.
                              p.device(kit).faults().claimError = standin::LibusbErrorBusy;
                              p.holdNode(kit, "4242", "minicom");
                          },
                          "interface B: another program holds it: minicom (pid 4242)",
                          "close minicom (pid 4242), then run the check again"},
        DoctorProblemCase{"another program, not visible",
                          [](DoctorTest &t, int kit) {
                              // Busy with no process visible in /proc: the report cannot name the
                              // program and gives the general action.
                              t.device(kit).faults().claimError = standin::LibusbErrorBusy;
                          },
                          "interface B: another program holds it",
                          "close the program that uses the kit (another copy of this tool, a serial terminal), or unplug "
                          "and replug the kit"},
        DoctorProblemCase{"no bad-command echo",
                          [](DoctorTest &t, int kit) {
                              // Channel B withholds the echo of one bad command, the 0xAA that
                              // comes first.
                              t.device(kit).bridge(1).withholdBadCommandEchoes(1);
                          },
                          "interface B: the bridge does not echo the bad command 0xAA with 0xFA 0xAA",
                          "unplug and replug the kit; if it stays, use another kit"}),
    [](const ::testing::TestParamInfo<DoctorProblemCase> &info) {
        // Test names allow only letters, digits and underscores, so every other character becomes
        // '_', e.g. "access denied, no rule" gives "access_denied__no_rule".
        std::string name = info.param.what;
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// One listing case: the set-up, the kit serial and driver passed to the check, the exit code, the
// lines that must be in the report and the texts that must not.
struct DoctorListingCase {
    const char *what;
    std::function<void(DoctorTest &)> plugIn;
    QString kit;
    DriverChoice driver;
    int exitCode;
    std::vector<const char *> lines;  // each must be in the report
    std::vector<const char *> absent; // none of these may be
};

void PrintTo(const DoctorListingCase &c, std::ostream *out) { *out << c.what; }

class DoctorListing : public DoctorTest, public ::testing::WithParamInterface<DoctorListingCase> {};

TEST_P(DoctorListing, ReportsTheDevicesAndTheResult)
{
    // Each case plugs in its own devices; none is added beforehand.
    GetParam().plugIn(*this);

    const CommandLineResult result = runDoctor(GetParam().kit, false, GetParam().driver);

    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.out.toStdString();
    const QStringList lines = Lines(result);
    for (const char *expected : GetParam().lines)
        EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected << "\n" << result.out.toStdString();
    // Absent texts are searched anywhere in the output, not only as whole lines, so "PROBLEM"
    // fails on any line that contains it.
    for (const char *unexpected : GetParam().absent)
        EXPECT_FALSE(result.out.contains(QString::fromUtf8(unexpected))) << unexpected;
}

// An FTDI serial adapter whose chip has no MPSSE engine; no encoder is attached to it.
void PlugInSerialAdapter(DoctorTest &t)
{
    t.addBridge(standin::Ft232rProduct, "FT232R USB UART", "A600XYZ");
}

INSTANTIATE_TEST_SUITE_P(
    Stand_in, DoctorListing,
    ::testing::Values(
        DoctorListingCase{"nothing plugged in", [](DoctorTest &) {}, {}, DriverChoice::Auto, ExitNoKit,
                          {"PROBLEM  no FTDI device is plugged in",
                           "         do: plug in the kit (lsusb -d 0403: lists FTDI devices)"},
                          {}},
        DoctorListingCase{"only a serial adapter", PlugInSerialAdapter, {}, DriverChoice::Auto, ExitNoKit,
                          {"PROBLEM  no encoder kit among the FTDI devices",
                           "FTDI device 0403:6001, bus 001 address 004 (/dev/bus/usb/001/004)",
                           "  serial \"A600XYZ\", description \"FT232R USB UART\"",
                           "  PROBLEM  not an encoder kit: 0403:6001 is an FTDI chip without the MPSSE engine the kit needs",
                           "           do: plug in the encoder kit (an FTDI 0403:6010, 6011 or 6014 bridge described "
                           "\"KIT_...\"); the tool leaves this device alone"},
                          {}},
        DoctorListingCase{"a serial adapter beside the kit",
                          [](DoctorTest &t) {
                              PlugInSerialAdapter(t);
                              t.addKit();
                          },
                          {}, DriverChoice::Auto, ExitDone,
                          {"  OK       not an encoder kit: 0403:6001 is an FTDI chip without the MPSSE engine the kit needs",
                           "  OK       accepted kit (interface B)", "Result: the kit can be used."},
                          {"PROBLEM"}},
        DoctorListingCase{"an MPSSE bridge that is not a kit",
                          [](DoctorTest &t) { t.addBridge(standin::Ft232hProduct, "Single RS232-HS", "FT9ZZZ"); },
                          {}, DriverChoice::Auto, ExitNoKit,
                          {"  PROBLEM  not an encoder kit: its description \"Single RS232-HS\" is not a kit's"},
                          {}},
        DoctorListingCase{"a bridge neither libusb nor the kernel can name",
                          [](DoctorTest &t) {
                              // addBridge alone, unlike addKit, writes no kernel strings, so with
                              // access refused neither libusb nor the kernel's view gives the
                              // description.
                              t.device(t.addBridge(standin::Ft2232hProduct, "KIT_RM/RN40", "FT000001")).faults().openError =
                                  standin::LibusbErrorAccess;
                          },
                          {}, DriverChoice::Auto, ExitNoKit,
                          {"  PROBLEM  not recognised: its description cannot be read",
                           "  PROBLEM  no permission to use /dev/bus/usb/001/004: the kit's udev rule is not installed"},
                          {}},
        DoctorListingCase{"the kit asked for, among two",
                          [](DoctorTest &t) {
                              // The second kit is busy, but the serial FT000001B, with the channel
                              // letter, limits the check to the first kit, so the result is usable
                              // and FT000002 is never mentioned.
                              t.addKit("FT000001");
                              t.device(t.addKit("FT000002")).faults().claimError = standin::LibusbErrorBusy;
                          },
                          QStringLiteral("FT000001B"), DriverChoice::Auto, ExitDone,
                          {"  serial \"FT000001\", description \"KIT_RM/RN40\"", "Result: the kit can be used."},
                          {"FT000002"}},
        DoctorListingCase{"two kits, one held by another program",
                          [](DoctorTest &t) {
                              // The same two kits without a serial: one problem is enough for the
                              // "not every kit" result and ExitNoKit.
                              t.addKit("FT000001");
                              t.device(t.addKit("FT000002")).faults().claimError = standin::LibusbErrorBusy;
                          },
                          {}, DriverChoice::Auto, ExitNoKit,
                          {"Result: not every kit can be used; see the \"do:\" lines above."},
                          {}},
        DoctorListingCase{"two healthy kits", [](DoctorTest &t) { t.addKit("FT000001"); t.addKit("FT000002"); }, {},
                          DriverChoice::Auto, ExitDone, {"Result: every kit can be used."}, {"PROBLEM"}},
        DoctorListingCase{"a serial no kit has", [](DoctorTest &t) { t.addKit("FT000001"); }, QStringLiteral("FT999999"),
                          DriverChoice::Auto, ExitNoKit,
                          {"PROBLEM  no kit has the serial FT999999",
                           "         do: run encoder-setup --cli doctor without --kit to see every kit's serial"},
                          {"FT000001"}},
        DoctorListingCase{"D2XX asked for but missing", [](DoctorTest &t) { t.addKit(); }, {}, DriverChoice::D2xx,
                          ExitNoKit,
                          {"PROBLEM  D2XX library /nonexistent/libftd2xx.so: not installed, but --driver d2xx asks for it "
                           "(libftdi1 serves instead)",
                           "         do: install FTDI's D2XX library (/nonexistent/libftd2xx.so) or use --driver libftdi",
                           "OK       driver back-end: libftdi1 over libusb-1.0"},
                          {}}),
    [](const ::testing::TestParamInfo<DoctorListingCase> &info) {
        // The same renaming as for the problem cases, so each listing case is named after its
        // label.
        std::string name = info.param.what;
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// The JSON report gives the device's fields as strings and a findings array in which each entry
// names its check, its outcome and its action.
TEST_F(DoctorTest, JsonGivesEachFindingWithItsCheckAndAction)
{
    const int kit = addKit();
    device(kit).faults().openError = standin::LibusbErrorAccess;

    const CommandLineResult result = runDoctor({}, true);

    EXPECT_EQ(result.exitCode, ExitNoKit);
    const QJsonObject report = QJsonDocument::fromJson(result.out.toUtf8()).object();
    EXPECT_FALSE(report.value("usable").toBool());
    // ExitNoKit above and the report's exitCode 3 must agree.
    EXPECT_EQ(report.value("exitCode").toInt(), 3);
    const QJsonObject listed = report.value("devices").toArray().at(0).toObject();
    EXPECT_EQ(listed.value("vendorId").toString(), "0403");
    EXPECT_EQ(listed.value("productId").toString(), "6010");
    EXPECT_EQ(listed.value("serial").toString(), "FT000001");
    EXPECT_EQ(listed.value("node").toString(), "/dev/bus/usb/001/004");
    EXPECT_TRUE(listed.value("kit").toBool());
    // The access finding is the second of the device's findings, at index 1.
    const QJsonObject access = listed.value("findings").toArray().at(1).toObject();
    EXPECT_EQ(access.value("check").toString(), "access");
    EXPECT_FALSE(access.value("ok").toBool());
    EXPECT_EQ(access.value("action").toString(), NoRuleAction);
}

TEST_F(DoctorTest, JsonOfAHealthyKitHasTheLatencyAndTheSelfTest)
{
    addKit();

    const CommandLineResult result = runDoctor({}, true);

    EXPECT_EQ(result.exitCode, ExitDone);
    const QJsonObject report = QJsonDocument::fromJson(result.out.toUtf8()).object();
    EXPECT_TRUE(report.value("usable").toBool());
    const QJsonObject listed = report.value("devices").toArray().at(0).toObject();
    // The latency is reported per interface letter; 16 ms is the bridge's value before the tool,
    // which sets 1 ms, opens the kit.
    EXPECT_EQ(listed.value("latencyMs").toObject().value("B").toInt(), 16);
    const QJsonArray findings = listed.value("findings").toArray();
    // The self-test is the device's last finding.
    const QJsonObject selfTest = findings.at(findings.size() - 1).toObject();
    EXPECT_EQ(selfTest.value("check").toString(), "self-test");
    EXPECT_EQ(selfTest.value("interface").toString(), "B");
    EXPECT_TRUE(selfTest.value("ok").toBool());
}

TEST_F(DoctorTest, ItalianReportSaysTheSameInItalian)
{
    const int kit = addKit();
    device(kit).faults().claimError = standin::LibusbErrorBusy;
    holdNode(kit, "4242", "minicom");
    // A default request: no kit serial and the default driver.
    DoctorRequest request;

    // The second argument of DoctorReportText asks for the Italian report, built from the same
    // findings.
    const QStringList lines = DoctorReportText(RunKitDoctor(request, system()), true).split(QLatin1Char('\n'));

    for (const char *expected : {
             "Verifica del kit",
             "Dispositivo FTDI 0403:6010, bus 001 indirizzo 004 (/dev/bus/usb/001/004)",
             "  OK       kit accettato (interfaccia B)",
             "  PROBLEMA interfaccia B: la tiene un altro programma: minicom (pid 4242)",
             "           cosa fare: chiudere minicom (pid 4242), poi ripetere la verifica",
             "Esito: nessun kit utilizzabile; vedere \"cosa fare\" sopra.",
         })
        EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected << "\n" << lines.join('\n').toStdString();
}

TEST_F(DoctorTest, WindowShowsTheReportFromTheContextMenuInBothLanguages)
{
    addKit();
    // The window's kit check uses this system view until it is reset at the end of the test.
    UseKitCheckSystem(system());
    TForm1 &form = startTool();
    ASSERT_TRUE(KitConnected);
    auto *action = form.findChild<QAction *>(QStringLiteral("ShowKitCheck"));
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(form.actions().contains(action));
    EXPECT_EQ(action->text(), QStringLiteral("Kit check…"));
    // Cleared so that the empty write list below proves the check sent nothing to the kit the
    // window holds.
    device(0).clearTraffic();

    // Triggering the context-menu action fills the KitCheckText report.
    action->trigger();

    auto *report = form.findChild<QPlainTextEdit *>(QStringLiteral("KitCheckText"));
    ASSERT_NE(report, nullptr);
    QStringList lines = report->toPlainText().split(QLatin1Char('\n'));
    // A kit held by this window is reported as open in it and as having passed the set-up's echo
    // test, instead of being opened again.
    for (const char *expected : {"  OK       interface B: no other program holds it (this window has it open)",
                                 "  OK       interface B: open in this window; its set-up passed the same echo test",
                                 "Result: the kit can be used."})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected << "\n" << report->toPlainText().toStdString();
    // The kit the window holds is not opened again: nothing went to it.
    EXPECT_TRUE(device(0).traffic(1).writes.empty());

    // Image15Click switches the window to Italian, and the action's text and the report follow.
    form.Image15Click(nullptr);

    EXPECT_EQ(action->text(), QStringLiteral("Verifica del kit…"));
    lines = report->toPlainText().split(QLatin1Char('\n'));
    for (const char *expected : {"Verifica del kit",
                                 "  OK       interfaccia B: aperta in questa finestra; la sua inizializzazione ha superato lo "
                                 "stesso test dell'eco",
                                 "Esito: il kit si può usare."})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected << "\n" << report->toPlainText().toStdString();
    // Resets the kit check to an empty system view so later tests in this program do not see this
    // test's folders.
    UseKitCheckSystem(DoctorSystem{});
}

// What the separate program returned: the exit code, -1 when it did not exit normally, and its
// standard output and error as text.
struct DoctorProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The built program on the machine's own libusb: the stand-in, preloaded into
// the program, aborts at its exit with a double free (any command, `kits` too).
DoctorProgramRun RunDoctorProgram(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removing LD_PRELOAD keeps the standin out of the child process, so it runs on the machine's
    // own libusb.
    environment.remove(QStringLiteral("LD_PRELOAD"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ENCODER_SETUP_PROGRAM), arguments);
    // Waits up to 60 seconds; on timeout the test fails and the run's fields hold whatever was
    // read.
    EXPECT_TRUE(process.waitForFinished(60000));
    DoctorProgramRun run;
    // A crash or kill gives -1, so the exit-code checks fail instead of reading a stale code.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

TEST(DoctorProgramTest, NoKitEndsWithThreeUsageWithTwoAndTheBenchKitWithZero)
{
    // A serial no kit has, so that a kit on the machine running the tests changes nothing.
    const DoctorProgramRun noKit = RunDoctorProgram({"--cli", "doctor", "--json", "--kit", "NO-SUCH-KIT"});
    // An unknown serial ends with exit code 3, the same value the JSON gives, and the last overall
    // finding names the serial.
    EXPECT_EQ(noKit.exitCode, 3) << noKit.err.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(noKit.out.toUtf8()).object();
    EXPECT_FALSE(report.value("usable").toBool());
    EXPECT_EQ(report.value("exitCode").toInt(), 3);
    const QJsonArray findings = report.value("findings").toArray();
    ASSERT_FALSE(findings.isEmpty()) << noKit.out.toStdString();
    EXPECT_EQ(findings.last().toObject().value("text").toString(), "no kit has the serial NO-SUCH-KIT");

    // A file argument is a usage error: exit code 2 and one line on standard error.
    const DoctorProgramRun usage = RunDoctorProgram({"--cli", "doctor", "kit.txt"});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_EQ(usage.err, "encoder-setup: doctor takes no FILE (\"kit.txt\" given).\n");

    // With --bench the check runs against the program's built-in bench kit and must find it
    // usable, exit code 0, with the MPSSE echo line.
    const DoctorProgramRun bench = RunDoctorProgram({"--cli", "doctor", "--bench"});
    EXPECT_EQ(bench.exitCode, 0) << bench.out.toStdString() << bench.err.toStdString();
    EXPECT_TRUE(bench.out.contains("  OK       interface B: MPSSE entered; 0xAA echoed as 0xFA 0xAA, 0xAB as 0xFA 0xAB"))
        << bench.out.toStdString();
}

} // namespace
