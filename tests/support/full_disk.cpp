/*
 * Registers a file system of its own with SQLite that hands each call to the engine's former
 * default one, except that writes fail while a failure code is set. Opening a file pairs a small
 * record with the real file, and the file methods reach the real one through that record. The
 * code, the count of refused writes and the mark that a disk exists are shared by the whole
 * process, so a FullDisk object is little more than a switch for them. Connections opened before
 * the first one is made keep the former file system and are not touched.
 */
#include "support/full_disk.h"

#include <sqlcipher/sqlite3.h>

#include <QtGlobal>

#include <atomic>
#include <mutex>

namespace {

// The engine's own file system, which every call goes on to.
sqlite3_vfs *realDisk = nullptr;
// The code a write fails with; zero while the disk has room.
std::atomic<int> failingWith{0};
std::atomic<int> refused{0};
std::atomic<bool> diskMade{false};

// The engine sees only `base`, which must stay the first member: the methods get a pointer to it
// and cast it back to the whole record.
struct ShimFile {
    sqlite3_file base;
    // The real file, in the memory right after this record.
    sqlite3_file *real;
};

sqlite3_file *realOf(sqlite3_file *file) { return reinterpret_cast<ShimFile *>(file)->real; }

// Nothing of the record's own needs releasing, since both parts lie in memory the engine
// allocated.
int shimClose(sqlite3_file *f) { return realOf(f)->pMethods->xClose(realOf(f)); }
int shimRead(sqlite3_file *f, void *out, int amount, sqlite3_int64 offset) {
    return realOf(f)->pMethods->xRead(realOf(f), out, amount, offset);
}
int shimWrite(sqlite3_file *f, const void *data, int amount, sqlite3_int64 offset) {
    // The code is read once, so the value tested is the value returned even if another thread
    // frees the disk meanwhile. A refused write never reaches the real file, which keeps its
    // former content there.
    if (const int failure = failingWith.load()) {
        ++refused;
        return failure;
    }
    return realOf(f)->pMethods->xWrite(realOf(f), data, amount, offset);
}
int shimTruncate(sqlite3_file *f, sqlite3_int64 size) {
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int shimSync(sqlite3_file *f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); }
int shimFileSize(sqlite3_file *f, sqlite3_int64 *size) {
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int shimLock(sqlite3_file *f, int lock) { return realOf(f)->pMethods->xLock(realOf(f), lock); }
int shimUnlock(sqlite3_file *f, int lock) { return realOf(f)->pMethods->xUnlock(realOf(f), lock); }
int shimCheckReservedLock(sqlite3_file *f, int *out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int shimFileControl(sqlite3_file *f, int op, void *arg) {
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int shimSectorSize(sqlite3_file *f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int shimDeviceCharacteristics(sqlite3_file *f) {
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
int shimShmMap(sqlite3_file *f, int region, int size, int extend, void volatile **out) {
    return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
}
int shimShmLock(sqlite3_file *f, int offset, int n, int flags) {
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
// The shared memory calls go through on a full disk too; only xWrite is ever refused.
void shimShmBarrier(sqlite3_file *f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); }
int shimShmUnmap(sqlite3_file *f, int deleteFlag) {
    return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
}

// Version 2: with the write-ahead log's shared memory, without memory-mapped reads.
const sqlite3_io_methods shimMethods = {2,
                                        shimClose,
                                        shimRead,
                                        shimWrite,
                                        shimTruncate,
                                        shimSync,
                                        shimFileSize,
                                        shimLock,
                                        shimUnlock,
                                        shimCheckReservedLock,
                                        shimFileControl,
                                        shimSectorSize,
                                        shimDeviceCharacteristics,
                                        shimShmMap,
                                        shimShmLock,
                                        shimShmBarrier,
                                        shimShmUnmap,
                                        nullptr,
                                        nullptr};

// The engine allocates szOsFile bytes for each file, enough for this record and the real file
// behind it. With 8-byte pointers the record takes 16 bytes, so the real file begins at byte 16.
// The real xOpen gets its own file system as first argument, not this one, because it may look for
// its own data there.
int shimOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags) {
    auto *shim = reinterpret_cast<ShimFile *>(file);
    shim->real = reinterpret_cast<sqlite3_file *>(shim + 1);
    const int code = realDisk->xOpen(realDisk, name, shim->real, flags, outFlags);
    // A file the real disk did not open has nothing to close.
    shim->base.pMethods = shim->real->pMethods ? &shimMethods : nullptr;
    return code;
}
int shimDelete(sqlite3_vfs *, const char *name, int syncDir) {
    return realDisk->xDelete(realDisk, name, syncDir);
}
int shimAccess(sqlite3_vfs *, const char *name, int flags, int *out) {
    return realDisk->xAccess(realDisk, name, flags, out);
}
int shimFullPathname(sqlite3_vfs *, const char *name, int size, char *out) {
    return realDisk->xFullPathname(realDisk, name, size, out);
}
void *shimDlOpen(sqlite3_vfs *, const char *name) { return realDisk->xDlOpen(realDisk, name); }
void shimDlError(sqlite3_vfs *, int size, char *out) { realDisk->xDlError(realDisk, size, out); }
// Reads as a function that takes the file system, a library handle and a symbol name and returns a
// pointer to a function, the shape the engine's table asks for.
void (*shimDlSym(sqlite3_vfs *, void *handle, const char *symbol))(void) {
    return realDisk->xDlSym(realDisk, handle, symbol);
}
void shimDlClose(sqlite3_vfs *, void *handle) { realDisk->xDlClose(realDisk, handle); }
int shimRandomness(sqlite3_vfs *, int size, char *out) { return realDisk->xRandomness(realDisk, size, out); }
int shimSleep(sqlite3_vfs *, int micros) { return realDisk->xSleep(realDisk, micros); }
int shimCurrentTime(sqlite3_vfs *, double *out) { return realDisk->xCurrentTime(realDisk, out); }
int shimGetLastError(sqlite3_vfs *, int size, char *out) {
    return realDisk->xGetLastError(realDisk, size, out);
}
int shimCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out) {
    return realDisk->xCurrentTimeInt64(realDisk, out);
}

// Static, because the engine keeps the pointer it is given at registration and does not copy the
// record.
sqlite3_vfs shimDisk{};

// Made the engine's default once, and kept: connections opened over it may outlive any one disk.
void standBetween() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Must be looked up before the registration below: afterwards the default would be this
        // shim, and each call would go round to itself without end.
        realDisk = sqlite3_vfs_find(nullptr);
        if (!realDisk) qFatal("the engine has no file system");
        // Version 2 ends with xCurrentTimeInt64; the three null entries after it belong to version
        // 3, which the engine does not look for here. The file size adds the real file's needs to
        // the shim's own record.
        shimDisk = {2,
                    int(sizeof(ShimFile)) + realDisk->szOsFile,
                    realDisk->mxPathname,
                    nullptr,
                    "tavrilo-full-disk",
                    nullptr,
                    shimOpen,
                    shimDelete,
                    shimAccess,
                    shimFullPathname,
                    shimDlOpen,
                    shimDlError,
                    shimDlSym,
                    shimDlClose,
                    shimRandomness,
                    shimSleep,
                    shimCurrentTime,
                    shimGetLastError,
                    shimCurrentTimeInt64,
                    nullptr,
                    nullptr,
                    nullptr};
        // The 1 makes it the default, so connections that name no file system open through it.
        if (sqlite3_vfs_register(&shimDisk, 1) != SQLITE_OK) qFatal("the full disk could not be registered");
    });
}

} // namespace

FullDisk::FullDisk(Refusal refusal)
    : m_failure(refusal == Refusal::noRoom ? SQLITE_FULL : SQLITE_IOERR_WRITE) {
    // Testing and setting in one step, so that two threads cannot both find the place free.
    if (diskMade.exchange(true)) qFatal("only one full disk at a time");
    standBetween();
    // Starts the count afresh for this disk, as the counter outlives the one before.
    refused = 0;
}

// Room comes back before the mark is cleared. The other way round, a new disk made and filled in
// between would be emptied by this one.
FullDisk::~FullDisk() {
    free();
    diskMade = false;
}

// Takes hold from the next write on, also for files already open, since the code is looked up at
// each write.
void FullDisk::fill() { failingWith = m_failure; }

// Leaves the count of refused writes as it is, so a test can still read it afterwards.
void FullDisk::free() { failingWith = 0; }

// Counts calls, not bytes: an engine that tries the same write twice adds two.
int FullDisk::refusedWrites() const { return refused.load(); }
