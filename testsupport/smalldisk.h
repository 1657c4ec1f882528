#pragma once

#include <QString>

// A small disk for tests of what a full disk does: a tmpfs of a given size, mounted
// in a mount namespace of the test process's own, so nothing outside sees it; the
// programs the test starts after it see it too.

// Gives the process a mount namespace of its own. Call it first in main, while the
// process has a single thread: without root it takes a user namespace as well.
bool enterPrivateMountNamespace(QString *why);

class SmallDisk
{
public:
    // Mounts a tmpfs of `bytes` at `folder`, created when missing.
    SmallDisk(const QString &folder, qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    // Why the mount failed.
    QString error() const { return m_error; }
    QString folder() const { return m_folder; }

private:
    QString m_folder;
    QString m_error;
    bool m_mounted = false;
};
