#pragma once
// Root writes to a read-only file as to any other: a test of what a file that may not be written
// does, run as root, takes away the calling thread's capabilities that override file
// permissions (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) while this object lives. Capabilities are
// the thread's own, so only the calls this thread makes obey the permissions; the rest of the
// test process keeps its rights. As an ordinary user the permissions apply anyway.

#include <linux/capability.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <unistd.h>

class TObeyFilePermissions {
public:
    TObeyFilePermissions() {
        if (!Capabilities(SYS_capget, saved_)) throw std::runtime_error("capget failed");
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH);
        if (!Capabilities(SYS_capset, lowered)) throw std::runtime_error("capset failed");
    }
    ~TObeyFilePermissions() { Capabilities(SYS_capset, saved_); }
    TObeyFilePermissions(const TObeyFilePermissions&) = delete;
    TObeyFilePermissions& operator=(const TObeyFilePermissions&) = delete;

private:
    static bool Capabilities(long call, __user_cap_data_struct* data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0}; // 0: this thread
        return ::syscall(call, &header, data) == 0;
    }

    __user_cap_data_struct saved_[2]{};
};
