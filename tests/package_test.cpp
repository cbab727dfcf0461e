// The Debian package: made by cpack -G DEB from this build, with the files
// of cmake --install and the dependencies of what the binary links; and, as
// root, installed into a scratch root by dpkg, run there, and removed.
//
// The scratch root has a dpkg database of its own holding only the packages
// gor depends on, copied from the system's, so that dpkg checks the
// dependencies for real while the system itself is never touched.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scripted_pc.h"
#include "tests/support/tmux.h"

namespace {

const std::filesystem::path build_directory = std::filesystem::path(GOR_BINARY).parent_path();

bool have(const std::string& program) {
    return !run_command("command -v " + program + " 2>/dev/null").empty();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs cpack for this build into directory; the .deb made, or "" with the
// reason in why. Runs of cpack in one build tree are serialised by a lock.
std::filesystem::path make_package(const std::filesystem::path& directory, std::string& why) {
    for (const char* program : {"cpack", "dpkg-deb", "dpkg-shlibdeps", "file", "readelf"}) {
        if (!have(program)) {
            why = std::string(program) + " is not installed (Debian: cmake, dpkg-dev, file, binutils)";
            return {};
        }
    }
    const std::string lock_path = (build_directory / "package-test.lock").string();
    const int lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock >= 0) flock(lock, LOCK_EX);
    const std::string output = run_command("cd " + shell_quoted(build_directory.string()) + " && cpack -G DEB -B " +
                                           shell_quoted(directory.string()) + " 2>&1; echo status=$?");
    if (lock >= 0) close(lock);
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.path().extension() == ".deb") return entry.path();
    why = "cpack made no package:\n" + output;
    return {};
}

class PackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        package = make_package(scratch.path(), why);
        if (package.empty() && why.find("not installed") != std::string::npos) GTEST_SKIP() << why;
        ASSERT_FALSE(package.empty()) << why;
    }
    std::string field(const std::string& name) const {
        std::string value = run_command("dpkg-deb -f " + shell_quoted(package.string()) + " " + name);
        while (!value.empty() && value.back() == '\n') value.pop_back();
        return value;
    }
    ScratchDirectory scratch;
    std::filesystem::path package;
};

TEST_F(PackageTest, HoldsTheProgramItsManualAndItsDocumentsAndNothingElse) {
    std::set<std::string> files;
    for (const std::string& line : lines_of(run_command("dpkg-deb -c " + shell_quoted(package.string())))) {
        std::istringstream words(line);
        std::string mode, owner, size, date, time, path;
        words >> mode >> owner >> size >> date >> time >> path;
        if (mode.empty() || mode[0] == 'd') continue;
        files.insert(path);
        EXPECT_EQ(owner, "root/root") << path;
        if (path == "./usr/bin/gor") EXPECT_EQ(mode, "-rwxr-xr-x") << "the program is executable by everyone";
        else EXPECT_EQ(mode, "-rw-r--r--") << path;
    }
    std::set<std::string> expected = {"./usr/bin/gor",
                                      "./usr/share/man/man1/gor.1.gz",
                                      "./usr/share/doc/gor/README.md",
                                      "./usr/share/doc/gor/LICENSE",
                                      "./usr/share/doc/gor/copyright",
                                      "./usr/share/doc/gor/changelog.gz"};
    // The pictures the README shows, beside it.
    std::ifstream readme(std::string(GOR_SOURCE_DIR) + "/README.md");
    for (std::string line; std::getline(readme, line);) {
        for (std::size_t at = line.find("](docs/"); at != std::string::npos; at = line.find("](docs/", at + 1)) {
            const std::size_t end = line.find(')', at);
            if (end != std::string::npos) expected.insert("./usr/share/doc/gor/" + line.substr(at + 2, end - at - 2));
        }
    }
    EXPECT_GT(expected.size(), 6u) << "the README shows no picture";
    EXPECT_EQ(files, expected);
}

TEST_F(PackageTest, ControlFieldsNameItAndItsDependencies) {
    EXPECT_EQ(field("Package"), "gor");
    EXPECT_FALSE(field("Version").empty());
    EXPECT_EQ(field("Architecture") + "\n", run_command("dpkg --print-architecture"));
    EXPECT_FALSE(field("Maintainer").empty());
    EXPECT_EQ(lines_of(field("Description")).at(0), "numerology horoscope with a Russian text-mode interface");

    // Every shared library the packaged binary needs comes from a package
    // that Depends names; a static binary needs none and depends on nothing.
    ScratchDirectory extracted;
    run_command("dpkg-deb -x " + shell_quoted(package.string()) + " " + shell_quoted(extracted.path().string()));
    const std::string binary = (extracted.path() / "usr/bin/gor").string();
    ASSERT_TRUE(std::filesystem::exists(binary));
    std::set<std::string> depends;
    std::istringstream items(field("Depends"));
    for (std::string item; std::getline(items, item, ',');) {
        std::istringstream alternatives(item);
        for (std::string alternative; std::getline(alternatives, alternative, '|');) {
            std::istringstream name(alternative);
            std::string package_name;
            name >> package_name;
            depends.insert(package_name);
        }
    }
    const std::vector<std::string> needed =
        lines_of(run_command("readelf -d " + shell_quoted(binary) + " | sed -n 's/.*(NEEDED).*\\[\\(.*\\)\\]/\\1/p'"));
    if (needed.empty()) {
        EXPECT_TRUE(depends.empty()) << "a static gor needs no other package: " << field("Depends");
    }
    for (const std::string& library : needed) {
        bool declared = false;
        for (const std::string& owner :
             lines_of(run_command("dpkg -S " + shell_quoted("*/" + library) + " 2>/dev/null"))) {
            std::string name = owner.substr(0, owner.find_first_of(":,"));
            if (depends.count(name) != 0) declared = true;
        }
        EXPECT_TRUE(declared) << library << " is linked but its package is not in Depends: " << field("Depends");
    }
#ifndef __SANITIZE_ADDRESS__
    // The installed gor links shared only the libraries that must be: the C
    // library and ncurses' tinfo. The C++ runtime (libstdc++, libgcc) is
    // linked in, and ncursesw, of which gor calls nothing beyond tinfo, not
    // at all. (A sanitizer build packages its gor as it is, linked to the
    // sanitizers' shared runtime.)
    EXPECT_EQ(depends, (std::set<std::string>{"libc6", "libtinfo6"})) << field("Depends");
#endif
}

// Debian's own checker finds neither an error nor a warning: the binary
// linked to the shared libraries (a static one embeds ncurses and the C
// library), the manual page and the changelog compressed, the copyright in
// Debian's format, a maintainer with a mail address. Its notes (I:) are
// left: LICENSE beside the copyright, the .comment section of the binary,
// the hardening that Debian's own build flags would add.
TEST_F(PackageTest, LintianFindsNoErrorOrWarning) {
    if (!have("lintian")) GTEST_SKIP() << "lintian is not installed (Debian: lintian)";
    // From a directory of its own: lintian takes a debian/ folder around it
    // for a source package.
    ScratchDirectory neutral;
    const std::string output = run_command("cd " + shell_quoted(neutral.path().string()) + " && lintian --pedantic " +
                                           shell_quoted(package.string()) + " 2>&1; echo status=$?");
    std::vector<std::string> findings;
    for (const std::string& line : lines_of(output))
        if (line.starts_with("E: ") || line.starts_with("W: ")) findings.push_back(line);
    EXPECT_TRUE(findings.empty()) << output;
    EXPECT_NE(output.find("status=0"), std::string::npos) << output;
    // The copyright names the licence of LICENSE, in Debian's format.
    ScratchDirectory extracted;
    run_command("dpkg-deb -x " + shell_quoted(package.string()) + " " + shell_quoted(extracted.path().string()));
    const std::string copyright =
        run_command("cat " + shell_quoted((extracted.path() / "usr/share/doc/gor/copyright").string()));
    EXPECT_TRUE(copyright.starts_with("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        << copyright;
    EXPECT_NE(copyright.find("\nLicense: Expat\n Permission is hereby granted"), std::string::npos) << copyright;
}

TEST_F(PackageTest, InstallsRunsAndRemovesCleanlyInAScratchRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "installing with dpkg needs root; not root here";
    if (!have("dpkg")) GTEST_SKIP() << "dpkg is not installed";
    const std::filesystem::path root = scratch.path() / "root";
    const std::filesystem::path admin = root / "var/lib/dpkg";
    for (const char* sub : {"info", "updates", "triggers", "alternatives"})
        std::filesystem::create_directories(admin / sub);
    // The database knows only the packages gor depends on, as the system has them.
    std::ofstream status(admin / "status");
    std::istringstream items(field("Depends"));
    for (std::string item; std::getline(items, item, ',');) {
        std::istringstream name(item);
        std::string package_name;
        name >> package_name;
        status << run_command("dpkg-query -s " + shell_quoted(package_name) + " 2>/dev/null") << "\n";
    }
    status.close();
    // dpkg wants ldconfig and start-stop-daemon on its PATH, which a root
    // shell from "su" without "-" does not have.
    const std::string dpkg =
        "PATH=\"$PATH:/usr/sbin:/sbin\" dpkg --root=" + shell_quoted(root.string()) + " --log=/dev/null ";

    const std::string install = run_command(dpkg + "-i " + shell_quoted(package.string()) + " 2>&1; echo status=$?");
    ASSERT_NE(install.find("status=0"), std::string::npos) << install;
    EXPECT_NE(run_command(dpkg + "-s gor 2>&1"), "") << "not recorded as installed";
    EXPECT_NE(run_command(dpkg + "-s gor 2>&1").find("Status: install ok installed"), std::string::npos);
    const std::filesystem::path installed = root / "usr/bin/gor";
    ASSERT_TRUE(std::filesystem::exists(installed)) << install;

    {
        // The installed program runs: the title, a key, the form, Esc.
        TmuxTerminal terminal(80, 25, {}, nullptr, {"sh", "-c", "exec " + shell_quoted(installed.string()), "sh"});
        ASSERT_TRUE(terminal.wait_for_text("Нажмите любую клавишу")) << terminal.capture_text();
        terminal.type("<Enter>");
        ASSERT_TRUE(terminal.wait_for_text("Хаpактеpистика планеты")) << terminal.capture_text();
        terminal.type("<Esc>");
        ASSERT_TRUE(terminal.wait_for_exit());
        EXPECT_EQ(terminal.exit_status(), 0);
    }
    if (have("man")) {
        // The installed manual page formats without a warning.
        const std::string manual = run_command("MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l " +
                                               shell_quoted((root / "usr/share/man/man1/gor.1.gz").string()) + " 2>&1");
        EXPECT_NE(manual.find("EXIT STATUS"), std::string::npos) << manual;
        EXPECT_EQ(manual.find("warning:"), std::string::npos) << manual;
    }

    const std::string removal = run_command(dpkg + "-r gor 2>&1; echo status=$?");
    ASSERT_NE(removal.find("status=0"), std::string::npos) << removal;
    EXPECT_NE(run_command(dpkg + "-s gor 2>&1").find("not installed"), std::string::npos) << "still recorded";
    // Nothing is left but dpkg's own database: no file, no directory.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string path = std::filesystem::relative(entry.path(), root).string();
        if (path != "var" && path != "var/lib" && path.rfind("var/lib/dpkg", 0) != 0)
            ADD_FAILURE() << path << " left behind";
    }
}

}  // namespace
