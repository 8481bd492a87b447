/*
 * Takes from the calling thread the two Linux capabilities that override file modes, then tries to
 * create a file in a read-only folder to see whether modes really bind.
 */
#include "support/file_modes_bind.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Drops the capability from the effective and the permitted set of the calling thread; threads it
// starts later inherit that.
bool dropCapability(int capability) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    // Capabilities are spread over 32-bit words: number 2 is bit 2 of word 0, number 33 would be
    // bit 1 of word 1.
    const unsigned bit = 1u << (capability % 32);
    data[capability / 32].effective &= ~bit;
    data[capability / 32].permitted &= ~bit;
    data[capability / 32].inheritable &= ~bit;
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

bool makeFileModesBind() {
    // The results are not looked at, because the probe below decides.
    dropCapability(CAP_DAC_OVERRIDE);
    dropCapability(CAP_DAC_READ_SEARCH);
    QTemporaryDir probe;
    if (!probe.isValid()) return false;
    const QString folder = probe.filePath(QStringLiteral("read-only"));
    if (!QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner)) return false;
    QFile file(folder + QStringLiteral("/probe"));
    const bool refused = !file.open(QIODevice::WriteOnly);
    // Writable again, so that the temporary folder can be cleared away with whatever the probe
    // left in it.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return refused;
}
