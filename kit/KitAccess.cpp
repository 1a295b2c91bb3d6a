/*
 * Works out why a kit's USB device node cannot be opened on Linux and who else holds it open. The
 * node path comes from the bus and address, as in /dev/bus/usb/BBB/AAA. An access refusal is
 * traced through a fixed order of causes, and the first one that applies becomes a finding. Those
 * causes are: the kit's udev rule is not installed; the user is not in the rule's group; the group
 * was added after login; or the rule was not applied. Each finding carries English and Italian
 * text and an action. DoctorSystem supplies the rule directories and the proc directory, plus
 * optional group checks that replace the system lookups when set.
 */
#include "kit/KitAccess.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

namespace {

const char *const RuleFileName = "60-encoder-kit.rules";
const char *const RuleGroupWhenUnknown = "plugdev";
// Relative path of the rule shipped with the program, pasted into the suggested install command.
const char *const RuleSource = "packaging/udev/60-encoder-kit.rules";

// The installed rule file, or empty.
std::string InstalledRule(const DoctorSystem &system)
{
    // The first directory in the listed order that holds the file wins. With the error_code
    // overload, an unreadable directory counts as having no rule instead of throwing.
    for (const std::string &directory : system.ruleDirectories) {
        const std::filesystem::path path = std::filesystem::path(directory) / RuleFileName;
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error))
            return path.string();
    }
    return {};
}

// The group the rule gives the node to.
std::string RuleGroup(const std::string &rulePath)
{
    std::ifstream rule(rulePath);
    // Captures the quoted value after GROUP=, so a line ending GROUP="dialout" yields dialout.
    const std::regex group(R"re(GROUP\s*=\s*"([^"]+)")re");
    std::string line;
    std::smatch match;
    while (std::getline(rule, line)) {
        // Lines starting with '#' are skipped, and only the first matching line counts.
        if (!line.empty() && line.front() != '#' && std::regex_search(line, match, group))
            return match[1];
    }
    // Also reached when the file cannot be opened, since getline then fails at once.
    return RuleGroupWhenUnknown;
}

bool ProcessHasGroupOnSystem(const std::string &name)
{
    const group *entry = getgrnam(name.c_str());
    if (entry == nullptr)
        return false;
    // The effective primary group counts on its own, apart from the supplementary list.
    if (getegid() == entry->gr_gid)
        return true;
    // Calling getgroups with 0 asks only for the count; a negative error result is clamped to an
    // empty vector.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
    const int count = getgroups(static_cast<int>(groups.size()), groups.data());
    // The second call may fill fewer entries or return -1, so only the filled prefix is searched.
    return std::find(groups.begin(), groups.begin() + std::max(count, 0), entry->gr_gid) != groups.begin() + std::max(count, 0);
}

// Reads the group database rather than the process's credentials, so it sees a membership added
// after this session began.
bool UserListedInGroupOnSystem(const std::string &name)
{
    const group *entry = getgrnam(name.c_str());
    const passwd *user = getpwuid(getuid());
    if (entry == nullptr || user == nullptr)
        return false;
    if (user->pw_gid == entry->gr_gid)
        return true;
    for (char **member = entry->gr_mem; *member != nullptr; ++member) {
        if (user->pw_name == std::string(*member))
            return true;
    }
    return false;
}

} // namespace

std::string UsbDeviceNode(int bus, int address)
{
    char node[32];
    // For example, bus 1 and address 7 give /dev/bus/usb/001/007.
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", bus, address);
    return node;
}

KitFinding AccessDeniedFinding(const std::string &node, const DoctorSystem &system)
{
    KitFinding finding;
    finding.check = QStringLiteral("access");
    finding.ok = false;
    const std::string rule = InstalledRule(system);
    if (rule.empty()) {
        finding.text = {QStringLiteral("no permission to use %1: the kit's udev rule is not installed").arg(FromStdText(node)),
                        QStringLiteral("nessun permesso su %1: la regola udev del kit non è installata").arg(FromStdText(node))};
        const QString command = QStringLiteral("sudo install -m 0644 %1 /etc/udev/rules.d/ && sudo udevadm control "
                                               "--reload-rules && sudo udevadm trigger")
                                    .arg(QLatin1String(RuleSource));
        finding.action = {QStringLiteral("%1, then unplug and replug the kit").arg(command),
                          QStringLiteral("%1, poi scollegare e ricollegare il kit").arg(command)};
        return finding;
    }
    const std::string group = RuleGroup(rule);
    const auto hasGroup = system.processHasGroup ? system.processHasGroup : ProcessHasGroupOnSystem;
    const auto listed = system.userListedInGroup ? system.userListedInGroup : UserListedInGroupOnSystem;
    // The database check comes first, so "added after login" is reported only when the user is
    // listed but the process lacks the group.
    if (!listed(group)) {
        finding.text = {QStringLiteral("no permission to use %1: you are not in the group %2 named by %3")
                            .arg(FromStdText(node), FromStdText(group), FromStdText(rule)),
                        QStringLiteral("nessun permesso su %1: l'utente non è nel gruppo %2 indicato da %3")
                            .arg(FromStdText(node), FromStdText(group), FromStdText(rule))};
        finding.action = {QStringLiteral("sudo usermod -aG %1 \"$USER\", then log out and in again").arg(FromStdText(group)),
                          QStringLiteral("sudo usermod -aG %1 \"$USER\", poi uscire e rientrare nella sessione")
                              .arg(FromStdText(group))};
        return finding;
    }
    if (!hasGroup(group)) {
        finding.text = {QStringLiteral("no permission to use %1: you were added to the group %2 after logging in")
                            .arg(FromStdText(node), FromStdText(group)),
                        QStringLiteral("nessun permesso su %1: l'utente è stato aggiunto al gruppo %2 dopo l'accesso")
                            .arg(FromStdText(node), FromStdText(group))};
        finding.action = {QStringLiteral("log out and in again (the group counts from the next login)"),
                          QStringLiteral("uscire e rientrare nella sessione (il gruppo vale dal prossimo accesso)")};
        return finding;
    }
    // Reached when the rule exists and the process has its group, so the node's permissions were
    // not set by the rule.
    finding.text = {QStringLiteral("no permission to use %1: the rule %2 has not been applied to this device")
                        .arg(FromStdText(node), FromStdText(rule)),
                    QStringLiteral("nessun permesso su %1: la regola %2 non è stata applicata a questo dispositivo")
                        .arg(FromStdText(node), FromStdText(rule))};
    const QString command = QStringLiteral("sudo udevadm control --reload-rules && sudo udevadm trigger");
    finding.action = {QStringLiteral("%1, then unplug and replug the kit").arg(command),
                      QStringLiteral("%1, poi scollegare e ricollegare il kit").arg(command)};
    return finding;
}

std::vector<std::string> ProcessesHoldingNode(const std::string &node, const DoctorSystem &system)
{
    std::vector<std::string> holders;
    std::error_code error;
    // Error_code overloads make a missing proc directory, or another user's unreadable fd
    // directory, yield no entries instead of throwing.
    for (const auto &process : std::filesystem::directory_iterator(system.procDirectory, error)) {
        const std::string pid = process.path().filename().string();
        // Only all-digit entries are processes.
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // Skipped only on the real /proc, where the pid matches this process; in another tree it
        // is just a number.
        if (pid == std::to_string(getpid()) && system.procDirectory == "/proc")
            continue;  // this very check
        std::error_code fdError;
        for (const auto &descriptor : std::filesystem::directory_iterator(process.path() / "fd", fdError)) {
            std::error_code linkError;
            // A failed readlink gives an empty path, which never equals the node.
            if (std::filesystem::read_symlink(descriptor.path(), linkError).string() != node)
                continue;
            std::string name;
            std::ifstream comm(process.path() / "comm");
            std::getline(comm, name);
            holders.push_back((name.empty() ? std::string("?") : name) + " (pid " + pid + ")");
            // One entry per process, however many of its descriptors point at the node.
            break;
        }
    }
    // Sorted by name then pid text, giving a stable order such as "a (pid 12)" before "b (pid 3)".
    std::sort(holders.begin(), holders.end());
    return holders;
}
