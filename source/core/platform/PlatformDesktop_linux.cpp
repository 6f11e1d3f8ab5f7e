#include "platform/PlatformDesktop.h"

#include "common/SystemThreadName.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace PlatformDesktop
{
bool showFolder(const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;
    // xdg-open hands the folder to whichever file manager the desktop chose.
    const auto path = folder.getFullPathName().toStdString();
    std::string program = "xdg-open";
    char* argv[] = { program.data(), const_cast<char*>(path.c_str()), nullptr };
    pid_t child = 0;
    if (::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    // xdg-open returns once the file manager has the folder; reaping it on a
    // thread of its own keeps the window responsive and leaves no zombie.
    std::thread([child] {
        showThreadNameToSystem("Desktop Opener");
        int status = 0;
        ::waitpid(child, &status, 0);
    }).detach();
    return true;
}
} // namespace PlatformDesktop
