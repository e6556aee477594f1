#pragma once
// A SQLite VFS for tests that stands in for the disk: it forwards to the default VFS, and can
// fail every write or every sync with a chosen error, and remembers what each file held at
// its last successful sync. What a power cut leaves on a disk is exactly that: `CutPowerInto`
// writes those images into another folder, where a fresh connection sees what survived.
//
// While one exists it is the default VFS of the process (the code under test opens files
// without naming a VFS); the previous default comes back when it is destroyed. One at a time.

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace cb::testsupport {

class FaultVfs {
public:
    FaultVfs() : real_(sqlite3_vfs_find(nullptr)) {
        vfs_.iVersion = 1;
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.mxPathname = real_->mxPathname;
        vfs_.zName = "cb-fault-vfs";
        vfs_.pAppData = this;
        vfs_.xOpen = &Open;
        vfs_.xDelete = &Delete;
        vfs_.xAccess = [](sqlite3_vfs* v, const char* name, int flags, int* out) {
            return Real(v)->xAccess(Real(v), name, flags, out);
        };
        vfs_.xFullPathname = [](sqlite3_vfs* v, const char* name, int n, char* out) {
            return Real(v)->xFullPathname(Real(v), name, n, out);
        };
        vfs_.xDlOpen = [](sqlite3_vfs* v, const char* name) {
            return Real(v)->xDlOpen(Real(v), name);
        };
        vfs_.xDlError = [](sqlite3_vfs* v, int n, char* out) { Real(v)->xDlError(Real(v), n, out); };
        vfs_.xDlSym = [](sqlite3_vfs* v, void* h, const char* sym) {
            return Real(v)->xDlSym(Real(v), h, sym);
        };
        vfs_.xDlClose = [](sqlite3_vfs* v, void* h) { Real(v)->xDlClose(Real(v), h); };
        vfs_.xRandomness = [](sqlite3_vfs* v, int n, char* out) {
            return Real(v)->xRandomness(Real(v), n, out);
        };
        vfs_.xSleep = [](sqlite3_vfs* v, int us) { return Real(v)->xSleep(Real(v), us); };
        vfs_.xCurrentTime = [](sqlite3_vfs* v, double* out) {
            return Real(v)->xCurrentTime(Real(v), out);
        };
        vfs_.xGetLastError = [](sqlite3_vfs* v, int n, char* out) {
            return Real(v)->xGetLastError ? Real(v)->xGetLastError(Real(v), n, out) : 0;
        };
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FaultVfs() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(real_, 1);
    }
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    // SQLITE_OK, or the error every write (sync) returns from now on without touching the disk.
    int failWrites = SQLITE_OK;
    int failSyncs = SQLITE_OK;
    // Successful syncs so far, of any file.
    int syncs = 0;

    // Writes into `dir` (which must exist) what a power cut would leave of every synced file,
    // under its own file name. Files never synced, or deleted since, leave nothing.
    void CutPowerInto(const std::string& dir) const {
        for (const auto& [path, bytes] : synced_) {
            if (path.empty()) continue;  // a temporary file
            std::ofstream(dir + "/" + std::filesystem::path(path).filename().string(),
                          std::ios::binary | std::ios::trunc)
                << bytes;
        }
    }

private:
    // Our part of a file handle; the default VFS's part follows it. SQLite aligns the handle's
    // memory to 8 bytes only, so neither part may ask for more.
    struct File {
        sqlite3_file base;
        FaultVfs* owner;
        const std::string* path;  // in names_, which outlives every file
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };
    static_assert(alignof(File) <= 8 && sizeof(File) % 8 == 0);

    static sqlite3_vfs* Real(sqlite3_vfs* v) { return static_cast<FaultVfs*>(v->pAppData)->real_; }
    static File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
    static sqlite3_file* R(sqlite3_file* f) { return Of(f)->real(); }

    static int Open(sqlite3_vfs* v, const char* name, sqlite3_file* file, int flags, int* out) {
        auto* self = static_cast<FaultVfs*>(v->pAppData);
        File* f = Of(file);
        f->owner = self;
        f->path = &*self->names_.insert(name ? name : "").first;
        const int rc = self->real_->xOpen(self->real_, name, f->real(), flags, out);
        f->base.pMethods = rc == SQLITE_OK && f->real()->pMethods ? &kMethods : nullptr;
        return rc;
    }

    static int Delete(sqlite3_vfs* v, const char* name, int sync_dir) {
        auto* self = static_cast<FaultVfs*>(v->pAppData);
        self->synced_.erase(name);
        return self->real_->xDelete(self->real_, name, sync_dir);
    }

    static int Write(sqlite3_file* f, const void* data, int n, sqlite3_int64 offset) {
        if (int rc = Of(f)->owner->failWrites; rc != SQLITE_OK) return rc;
        return R(f)->pMethods->xWrite(R(f), data, n, offset);
    }

    static int Sync(sqlite3_file* f, int flags) {
        File* file = Of(f);
        if (int rc = file->owner->failSyncs; rc != SQLITE_OK) return rc;
        const int rc = R(f)->pMethods->xSync(R(f), flags);
        if (rc != SQLITE_OK) return rc;
        ++file->owner->syncs;
        sqlite3_int64 size = 0;
        R(f)->pMethods->xFileSize(R(f), &size);
        std::string bytes(static_cast<size_t>(size), '\0');
        if (size > 0) R(f)->pMethods->xRead(R(f), bytes.data(), static_cast<int>(size), 0);
        file->owner->synced_[*file->path] = std::move(bytes);
        return SQLITE_OK;
    }

    static inline const sqlite3_io_methods kMethods = {
        3,
        [](sqlite3_file* f) { return R(f)->pMethods->xClose(R(f)); },
        [](sqlite3_file* f, void* out, int n, sqlite3_int64 offset) {
            return R(f)->pMethods->xRead(R(f), out, n, offset);
        },
        &Write,
        [](sqlite3_file* f, sqlite3_int64 size) {
            if (int rc = Of(f)->owner->failWrites; rc != SQLITE_OK) return rc;
            return R(f)->pMethods->xTruncate(R(f), size);
        },
        &Sync,
        [](sqlite3_file* f, sqlite3_int64* out) { return R(f)->pMethods->xFileSize(R(f), out); },
        [](sqlite3_file* f, int lock) { return R(f)->pMethods->xLock(R(f), lock); },
        [](sqlite3_file* f, int lock) { return R(f)->pMethods->xUnlock(R(f), lock); },
        [](sqlite3_file* f, int* out) { return R(f)->pMethods->xCheckReservedLock(R(f), out); },
        [](sqlite3_file* f, int op, void* arg) {
            return R(f)->pMethods->xFileControl(R(f), op, arg);
        },
        [](sqlite3_file* f) { return R(f)->pMethods->xSectorSize(R(f)); },
        [](sqlite3_file* f) { return R(f)->pMethods->xDeviceCharacteristics(R(f)); },
        [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
            return R(f)->pMethods->xShmMap(R(f), page, size, extend, out);
        },
        [](sqlite3_file* f, int offset, int n, int flags) {
            return R(f)->pMethods->xShmLock(R(f), offset, n, flags);
        },
        [](sqlite3_file* f) { R(f)->pMethods->xShmBarrier(R(f)); },
        [](sqlite3_file* f, int remove) { return R(f)->pMethods->xShmUnmap(R(f), remove); },
        [](sqlite3_file* f, sqlite3_int64 offset, int n, void** out) {
            return R(f)->pMethods->xFetch(R(f), offset, n, out);
        },
        [](sqlite3_file* f, sqlite3_int64 offset, void* p) {
            return R(f)->pMethods->xUnfetch(R(f), offset, p);
        },
    };

    sqlite3_vfs* real_;
    sqlite3_vfs vfs_{};
    std::set<std::string> names_;                // every file name opened
    std::map<std::string, std::string> synced_;  // file name -> bytes at its last sync
};

}  // namespace cb::testsupport
