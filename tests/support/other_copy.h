#pragma once
// Another copy of the game on a data folder, for tests of what a second copy may do: a child
// process that takes the folder's lock and holds it until the object goes.
//
//   testsupport::OtherCopy other(dir);   // held from here on
//   World second(options);               // finds the folder taken
//
// Make it while no world of this process is on the folder: the child inherits this process's
// note of the folders it holds and would take the lock as already its own.

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/device/files.h"

namespace cb::testsupport {

class OtherCopy {
public:
    explicit OtherCopy(const std::string& folder) {
        if (pipe(ready_) != 0 || pipe(done_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            FolderLock lock(folder);
            char c = lock.state() == FolderLock::State::Held ? 1 : 0;
            if (write(ready_[1], &c, 1) != 1 || read(done_[0], &c, 1) != 1) _exit(1);
            _exit(0);
        }
        char c = 0;
        held_ = pid_ > 0 && read(ready_[0], &c, 1) == 1 && c == 1;
    }
    // Lets the child go and waits for it; true when it ran as it should.
    bool End() {
        if (pid_ <= 0) return false;
        const char c = 1;
        const bool told = write(done_[1], &c, 1) == 1;
        int status = 0;
        const bool waited = waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        return told && waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ~OtherCopy() {
        End();
        for (int fd : {ready_[0], ready_[1], done_[0], done_[1]})
            if (fd >= 0) close(fd);
    }
    OtherCopy(const OtherCopy&) = delete;
    OtherCopy& operator=(const OtherCopy&) = delete;

    // The child took the lock and holds it.
    [[nodiscard]] bool held() const { return held_; }

private:
    int ready_[2] = {-1, -1};
    int done_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool held_ = false;
};

}  // namespace cb::testsupport
