#pragma once
// A folder with room for so many bytes more, then a full disk: on a small file system of the
// test's own (TSmallDisk, the rest of it taken by a filler file) where the system lets the test
// mount one, or under a file-size limit (TFileSizeLimit), which needs no rights at all, so that
// a test of what a full disk does runs on every machine. MakeRoom gives more room, as a file
// deleted from the disk does.
//
// Room is counted in whole pages of 4096 bytes, as the small file system counts it. Under the
// size limit the room is each file's, on the small disk it is shared by the folder's files.

#include "FileSizeLimit.h"
#include "SmallDisk.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>

enum class TDiskKind { SmallDisk, FileSizeLimit };

inline const char* DiskKindName(TDiskKind kind) {
    return kind == TDiskKind::SmallDisk ? "OnASmallDisk" : "UnderAFileSizeLimit";
}

inline void PrintTo(TDiskKind kind, std::ostream* out) {
    *out << DiskKindName(kind);
}

class TFillingDisk {
public:
    static constexpr std::uintmax_t Page = 4096;

    TFillingDisk(TDiskKind kind, std::uintmax_t room) : kind_(kind), room_(room) {
        if (kind == TDiskKind::SmallDisk) {
            disk_ = std::make_unique<TSmallDisk>(room + FillerBytes);
            if (!disk_->Available()) return;
            folder_ = disk_->Folder();
            filler_ = folder_ / "filler";
            std::ofstream(filler_, std::ios::binary) << std::string(FillerBytes, 'f');
            if (std::filesystem::file_size(filler_) != FillerBytes)
                throw std::runtime_error("the small disk holds less than its size");
        } else {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "tovi-full-XXXXXX").string();
            if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
            folder_ = ownFolder_ = pattern;
            limit_ = std::make_unique<TFileSizeLimit>(room);
        }
    }
    ~TFillingDisk() {
        limit_.reset();
        std::error_code ignored;
        if (!ownFolder_.empty()) std::filesystem::remove_all(ownFolder_, ignored);
    }
    TFillingDisk(const TFillingDisk&) = delete;
    TFillingDisk& operator=(const TFillingDisk&) = delete;

    bool Available() const { return kind_ == TDiskKind::FileSizeLimit || disk_->Available(); }
    std::string Missing() const { return disk_ ? disk_->Missing() : std::string(); }
    const std::filesystem::path& Folder() const { return folder_; }
    std::string operator/(const std::string& name) const { return (folder_ / name).string(); }

    // `more` bytes (whole pages, at most what the filler holds) of room again.
    void MakeRoom(std::uintmax_t more) {
        room_ += more;
        if (limit_) {
            limit_->Set(room_);
        } else {
            std::filesystem::resize_file(filler_, std::filesystem::file_size(filler_) - more);
        }
    }

private:
    static constexpr std::uintmax_t FillerBytes = 256 * Page;

    TDiskKind kind_;
    std::uintmax_t room_;
    std::unique_ptr<TSmallDisk> disk_;
    std::unique_ptr<TFileSizeLimit> limit_;
    std::filesystem::path folder_, ownFolder_, filler_;
};
