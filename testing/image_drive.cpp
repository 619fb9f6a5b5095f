// The image drive through the system's own tools (mkfs.ext4, mount, umount, losetup), as an
// administrator would set one up by hand.
#include "testing/image_drive.h"

#include <sstream>
#include <sys/vfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/program_runner.h"
#include "testing/system_tools.h"

namespace {

ProgramRun runTool(const std::string& tool, std::vector<std::string> arguments)
{
    const std::string path = findSystemTool(tool);
    if (path.empty()) {
        ProgramRun missing;
        missing.exitStatus = 127;
        missing.standardError = tool + " is not installed";
        return missing;
    }
    RunOptions options;
    options.arguments = std::move(arguments);
    options.timeoutSeconds = 30;
    return runProgram(path, options);
}

std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

}  // namespace

ImageDrive::ImageDrive(const std::string& mountPointPath, bool synchronousWrites) : mountPoint(mountPointPath)
{
    if (geteuid() != 0) {
        failure = "mounting a loop device needs root";
        return;
    }
    // 16 MB holds orvane's largest file of the tests (1 MB) and ext4's journal.
    std::string pattern = "/dev/shm/bench-image-drive-XXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) {
        failure = "no image file on /dev/shm";
        return;
    }
    image = pattern;
    const bool sized = ftruncate(descriptor, 16 << 20) == 0;
    close(descriptor);
    if (!sized) {
        failure = "cannot size the image on /dev/shm";
        return;
    }
    const ProgramRun format = runTool("mkfs.ext4", {"-q", "-F", image});
    if (format.exitStatus != 0) {
        failure = "mkfs.ext4: " + firstLine(format.standardError.empty() ? describeEnding(format) : format.standardError);
        return;
    }
    const std::string options = synchronousWrites ? "loop,sync" : "loop";
    const ProgramRun mount = runTool("mount", {"-o", options, image, mountPoint});
    if (mount.exitStatus != 0) {
        failure = "mount -o " + options + ": " + firstLine(mount.standardError.empty() ? describeEnding(mount) : mount.standardError);
        return;
    }
    mounted = true;
}

ImageDrive::~ImageDrive()
{
    const std::string left = releaseImageDrive(*this);
    if (!left.empty())
        ADD_FAILURE() << left;
}

std::string releaseImageDrive(ImageDrive& drive)
{
    std::string left;
    if (drive.mounted) {
        ProgramRun unmount = runTool("umount", {drive.mountPoint});
        if (unmount.exitStatus != 0) {
            // Something still has a file open there: the drive leaves the tree now, and its loop
            // device goes when the last file is closed, so no mount outlives the test.
            left += "umount " + drive.mountPoint + ": " + firstLine(unmount.standardError) + "\n";
            unmount = runTool("umount", {"--lazy", drive.mountPoint});
        }
        drive.mounted = unmount.exitStatus != 0;
    }
    if (!drive.image.empty()) {
        // mount -o loop detaches its device at the unmount; a device still bound to the image
        // (an older mount, or a mount that failed half way) is detached here.
        const ProgramRun bound = runTool("losetup", {"--associated", drive.image, "--noheadings", "--output", "NAME"});
        std::istringstream devices(bound.standardOutput);
        for (std::string device; devices >> device;) {
            const ProgramRun detach = runTool("losetup", {"--detach", device});
            if (detach.exitStatus != 0)
                left += "losetup --detach " + device + ": " + firstLine(detach.standardError) + "\n";
        }
        if (!drive.mounted) {
            unlink(drive.image.c_str());
            drive.image.clear();
        }
    }
    return left;
}

bool onExt4(const std::string& folder)
{
    struct statfs facts {};
    return statfs(folder.c_str(), &facts) == 0 && facts.f_type == 0xEF53;  // EXT4_SUPER_MAGIC
}
