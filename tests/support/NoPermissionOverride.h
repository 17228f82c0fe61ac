#pragma once
// A file of mode 000 is read by root all the same (its capabilities override
// the permission bits). A test that needs a file the program cannot read
// runs the reading side without those capabilities: on a thread of its own
// (capabilities belong to each thread), or in a child process that drops
// them before it starts any thread.
//
//     std::thread([&] { test::DropPermissionOverride(); result = Read(path); }).join();

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vynoa::test {

// Takes CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH out of the calling
// thread's effective capabilities (threads it starts later inherit that):
// from now on it meets the permission bits as any user does. True when done
// (or there was nothing to take).
inline bool DropPermissionOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    constexpr __u32 kOverride = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    if ((data[0].effective & kOverride) == 0) {
        return true;
    }
    data[0].effective &= ~kOverride;
    return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace vynoa::test
