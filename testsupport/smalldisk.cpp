/*
 * Mounts size-limited tmpfs disks that only this process and its children see.
 * enterPrivateMountNamespace() has to succeed before a SmallDisk is made, since it keeps the
 * mounts private and, without root, gives the right to mount. A SmallDisk then holds its mount for
 * its lifetime.
 */
#include "smalldisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

QString cause(const char *step)
{
    // Reads errno, so it must be called straight after the failed step.
    return QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
}

bool writeProcFile(const char *name, const QByteArray &text)
{
    QFile file(QString::fromLatin1(name));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

// On failure the reason is written through `why`, which must not be null.
bool enterPrivateMountNamespace(QString *why)
{
    if (geteuid() == 0) {
        if (unshare(CLONE_NEWNS) != 0) {
            *why = cause("unshare(CLONE_NEWNS)");
            return false;
        }
    } else {
        // Read before unshare(), because in the new user namespace the ids are unmapped until the
        // maps are written.
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            *why = cause("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
            return false;
        }
        // The kernel refuses an unprivileged gid_map until setgroups is denied, so the order
        // matters. A uid of 1000 gives the map "0 1000 1": root inside is that one user outside.
        if (!writeProcFile("/proc/self/setgroups", "deny")
            || !writeProcFile("/proc/self/uid_map", QByteArray::number(uint(uid)).prepend("0 ").append(" 1"))
            || !writeProcFile("/proc/self/gid_map", QByteArray::number(uint(gid)).prepend("0 ").append(" 1"))) {
            *why = cause("user namespace maps");
            return false;
        }
    }
    // Mounts made from now on stay in this namespace.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *why = cause("mount --make-rprivate /");
        return false;
    }
    return true;
}

SmallDisk::SmallDisk(const QString &folder, qint64 bytes) : m_folder(folder)
{
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(bytes);
    if (mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0) {
        m_error = cause("mount tmpfs");
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH takes the disk out of the tree even while files on it are still open.
    if (m_mounted)
        umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}
