#pragma once

#include <QString>

namespace lumivo::platform {

// The per-user folder for the lock and the window sockets: $XDG_RUNTIME_DIR/lumivo, else /tmp/lumivo-<uid>,
// created private to the user. Empty when it cannot be made.
QString RuntimeFolder();

// The named lock "ZVPRO_MUTEX": a file in RuntimeFolder() held with flock for the life of the object.
class TInstanceMutex {
public:
    explicit TInstanceMutex(const QString& name = QStringLiteral("ZVPRO_MUTEX"));
    ~TInstanceMutex();
    TInstanceMutex(const TInstanceMutex&) = delete;
    TInstanceMutex& operator=(const TInstanceMutex&) = delete;

    // True when the lock could not be taken: another copy holds it, or the lock file cannot be made.
    bool AnotherInstanceRunning() const { return m_fd < 0; }

private:
    int m_fd = -1;
};

} // namespace lumivo::platform
