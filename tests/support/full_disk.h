#pragma once

// A disk that fills up under the till's database. Once one is made, it stands between the engine and
// the files of every connection opened after (so make it before the till opens its database); while
// it is full, every write the engine makes to a database file or its journal or log fails as a full
// disk's does, and everything else goes through. Only one may exist at a time.

#include <QMetaType>

class FullDisk {
public:
    // What a write meets while full: no room (ENOSPC, which the engine reads as SQLITE_FULL), or a
    // write the system failed otherwise (SQLITE_IOERR_WRITE).
    enum class Refusal { noRoom, writeError };

    explicit FullDisk(Refusal refusal = Refusal::noRoom);
    // Frees the disk; the connections opened over it keep working.
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    void fill();
    void free();
    // Writes refused since it was made.
    int refusedWrites() const;

private:
    int m_failure;
};

Q_DECLARE_METATYPE(FullDisk::Refusal)
