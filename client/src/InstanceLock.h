#pragma once
// The lock that keeps a second copy of the client from starting on the same program folder.
#include <QLockFile>
#include <QString>
#include <memory>

namespace qx::client {

class InstanceLock {
public:
    enum class State {
        Acquired,     // this process holds the lock until it ends
        HeldByOther,  // another running client holds it
        Unprotected,  // the lock could not be made (for instance a read-only folder): start anyway
    };

    // Takes the lock file `path` at once, without waiting. A lock left by a client that is no
    // longer running (crashed, killed) is taken over.
    explicit InstanceLock(const QString &path);
    State state() const { return state_; }

private:
    [[nodiscard]] bool heldByRunningClient();
    std::unique_ptr<QLockFile> lock_;
    State state_ = State::Unprotected;
};

}  // namespace qx::client
