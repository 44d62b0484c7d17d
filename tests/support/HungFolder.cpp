/*
 * Builds a hung folder inside a fresh temporary folder that holds the control file, the notes file
 * and the backing folder "files". The Shim kind uses "files" itself; the Fuse kind starts a holder
 * process whose script mounts "files" at "mnt", and the test reaches that mount through the
 * holder's /proc root. Both kinds get the same control and notes paths: Hang and Answer create and
 * remove the control file, and Seen counts lines in the notes file.
 */
#include "HungFolder.h"

#include "ProcessGroup.h"
#include "SmallDisk.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

THungFolder::THungFolder(THangKind kind) : kind_(kind) {
    std::string pattern = (fs::temp_directory_path() / "tovi-hung-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place, so pattern then names the folder it made.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    // Resolved so that the folder's path matches the resolved paths the shim reads back from
    // /proc/self/fd.
    top_ = fs::canonical(pattern);
    control_ = top_ / "hang";
    events_ = top_ / "events";
    fs::create_directory(top_ / "files");

    if (kind == THangKind::Shim) {
        folder_ = top_ / "files";
        return;
    }
    if (!fs::exists("/usr/lib/python3/dist-packages/fusepy.py")) {
        // folder_ stays empty here, so Available() is false.
        missing_ = "python3-fusepy is not installed";
        return;
    }
    const fs::path mountPoint = top_ / "mnt";
    fs::create_directory(mountPoint);
    const TMountHolder holder =
        StartMountHolder({"/usr/bin/python3", TOVI_HUNG_FOLDER_SCRIPT, (top_ / "files").string(),
                          mountPoint.string(), control_.string(), events_.string()},
                         -1, (top_ / "holder.log").string());
    holder_ = holder.Pid;
    if (holder_ <= 0) {
        missing_ =
            "no FUSE folder could be mounted in a namespace of the test's own: " + holder.Missing;
        return;
    }
    // relative_path drops the leading slash, so the mount point is appended instead of replacing
    // the prefix: for example /proc/1234/root/tmp/tovi-hung-ab12cd/mnt.
    folder_ = fs::path("/proc") / std::to_string(holder_) / "root" / mountPoint.relative_path();
}

THungFolder::~THungFolder() {
    // For the Shim kind holder_ is -1, so StopProcessGroup does nothing.
    Answer();
    StopProcessGroup(holder_);
    std::error_code ignored;
    fs::remove_all(top_, ignored);
}

std::map<std::string, std::string> THungFolder::Environment() const {
    if (kind_ != THangKind::Shim) return {};
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {{"LD_PRELOAD", TOVI_HANG_FOLDER_LIBRARY},
            {"TOVI_HANG_FOLDER", folder_.string()},
            {"TOVI_HANG_CONTROL", control_.string()},
            {"TOVI_HANG_EVENTS", events_.string()},
            // The runtime of an AddressSanitizer build now comes second.
            {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}};
}

void THungFolder::Hang() {
    // Only the file's existence counts; its text is never read.
    std::ofstream(control_) << "hung\n";
}

void THungFolder::Answer() {
    std::error_code ignored;
    // Errors are ignored, so answering an already answered folder (as the destructor does) is
    // harmless.
    fs::remove(control_, ignored);
}

std::size_t THungFolder::Seen(const std::string& what, const std::string& suffix) const {
    // No notes file yet reads as empty text, giving a count of 0.
    std::istringstream notes(ReadTextFile(events_.string()));
    std::size_t count = 0;
    for (std::string line; std::getline(notes, line);)
        if (line.starts_with(what + " ") && line.ends_with(suffix)) ++count;
    return count;
}
