#pragma once
// Runs the rest of the scope as an unprivileged user (real and effective),
// as the service user would be; root passes every access check. Keeps the
// saved ID, so the test can become root again.
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

class AsUnprivileged {
  public:
    AsUnprivileged() {
        const passwd* nobody = ::getpwnam("nobody");
        if (::geteuid() != 0 || !nobody)
            return;
        switchedGroup_ = ::setresgid(nobody->pw_gid, nobody->pw_gid, 0) == 0;
        switchedUser_ = ::setresuid(nobody->pw_uid, nobody->pw_uid, 0) == 0;
    }
    ~AsUnprivileged() {
        if (switchedUser_ && ::setresuid(0, 0, 0) != 0)
            std::abort(); // the other tests must not run as somebody else
        if (switchedGroup_ && ::setresgid(0, 0, 0) != 0)
            std::abort();
    }
    AsUnprivileged(const AsUnprivileged&) = delete;
    AsUnprivileged& operator=(const AsUnprivileged&) = delete;

    bool unprivileged() const { return ::geteuid() != 0; }

  private:
    bool switchedGroup_ = false, switchedUser_ = false;
};
