// The program, its libraries and its bundle run wherever they are put: a build
// folder moved elsewhere, and an installed tree (make install) moved after
// installing. Both run the demo, and load our libraries from where they are.
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

using namespace hosttest;
namespace fs = std::filesystem;

namespace {

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Runs `command` in `folder`; answers its exit code, with its output in out.
int shell(const std::string& folder, const std::string& command, std::string& out) {
    const std::string log = folder + "/.log";
    int status = std::system(("cd " + quoted(folder) + " && " + command + " > " + quoted(log) + " 2>&1").c_str());
    out = readBytes(log);
    fs::remove(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The copy resolves every library of ours inside `root`, and runs the demo.
void expectRunsFrom(const std::string& root, const std::string& program) {
    std::string out;
    ASSERT_EQ(shell(root, "LD_TRACE_LOADED_OBJECTS=1 " + quoted(program), out), 0) << out;
    std::istringstream lines(out);
    int ours = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("liblumo_") == std::string::npos) continue;
        ++ours;
        EXPECT_NE(line.find("=> " + root + "/"), std::string::npos) << line;
    }
    EXPECT_EQ(ours, 3) << out;
    const std::string work = root + "/work";
    fs::create_directory(work);
    ASSERT_EQ(shell(work, quoted(program) + " demo", out), 0) << out;
    EXPECT_NE(out.find("What the tuner showed"), std::string::npos) << out;
    EXPECT_TRUE(exists(work + "/lumo-demo/sheet.png")) << out;
}

std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> items;
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ':');) items.push_back(item);
    return items;
}

TEST(Relocation, AMovedBuildFolderRunsTheDemo) {
    TempFolder folder;
    const fs::path build = LUMO_BUILD_DIR, moved = folder.file("moved-build");
    // The runtime parts at their places in the build tree, then the tree moved.
    auto copyAt = [&](const fs::path& from) {
        const fs::path to = moved / fs::relative(from, build);
        fs::create_directories(to.parent_path());
        fs::copy(from, to, fs::copy_options::recursive);
    };
    copyAt(LUMO_TUNER_PATH);
    for (const std::string& library : split(LUMO_RUNTIME_LIBRARIES)) copyAt(library);
    copyAt(build / "LumoStrobeTunerAU.component");
    const std::string relocated = folder.file("elsewhere");
    fs::rename(moved, relocated);
    expectRunsFrom(relocated, (fs::path(relocated) / fs::relative(LUMO_TUNER_PATH, build)).string());
}

TEST(Relocation, AnInstalledTreeRunsTheDemoAfterItIsMoved) {
    TempFolder folder;
    std::string out;
    ASSERT_EQ(shell(folder.path(),
                    quoted(LUMO_CMAKE_COMMAND) + " --install " + quoted(LUMO_BUILD_DIR) + " --prefix " +
                        quoted(folder.file("prefix")),
                    out),
              0)
        << out;
    ASSERT_TRUE(exists(folder.file("prefix/bin/lumo-tuner"))) << out;
    ASSERT_TRUE(exists(folder.file("prefix/lib/lumo-tuner/LumoStrobeTunerAU.component/Contents/Info.plist")));
    const std::string moved = folder.file("moved-prefix");
    fs::rename(folder.file("prefix"), moved);
    expectRunsFrom(moved, moved + "/bin/lumo-tuner");
}

}  // namespace
