// The walk of a folder tree. A folder whose entries changed (added, removed, renamed, moved in or
// out) has a new change time, so a later walk in this run lists again only such folders and
// takes the others' entries from its last listing, with one stat per folder, not per file. A
// change deeper down changes only the folder it happens in, which the walk still visits. This
// holds where the file system keeps folder times itself; elsewhere every folder is listed.
#include "services/common/FileNames.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>

namespace {

// A folder's identity and the times of its last change: equal stamps mean equal entries.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const Stamp& o) const
    {
        return device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec
            && modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec
            && changed.tv_nsec == o.changed.tv_nsec;
    }
};

// The names of a folder's files and sub-folders, each ended by a zero byte.
struct Listing {
    Stamp stamp;
    QByteArray files;
    QByteArray folders;
    quint64 walk = 0; // the last walk that visited it
};

// A change within this long after a listing may carry the listed time (file-system clocks tick
// coarsely): such a folder is listed again at every walk until its time is older.
constexpr time_t settleSeconds = 1;

struct Memo {
    QMutex lock;
    QHash<QByteArray, Listing> listings;
    quint64 walks = 0;
};

Memo& memo()
{
    static Memo m;
    return m;
}

// Local file systems that set a folder's times at every change of its entries. FAT and exFAT
// drives written by another system, network and user-space file systems may not.
bool keepsFolderTimes(const char* path)
{
    struct statfs fs;
    if (::statfs(path, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case BTRFS_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC: return true;
    default: return false;
    }
}

enum class EntryKind { File, Folder, Other };

// A link is neither: the walk does not follow links.
EntryKind kindOf(const dirent& entry, int dirFd)
{
    if (entry.d_type == DT_REG)
        return EntryKind::File;
    if (entry.d_type == DT_DIR)
        return EntryKind::Folder;
    if (entry.d_type != DT_UNKNOWN)
        return EntryKind::Other;
    struct stat st;
    if (::fstatat(dirFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return EntryKind::Other;
    return S_ISREG(st.st_mode) ? EntryKind::File : S_ISDIR(st.st_mode) ? EntryKind::Folder : EntryKind::Other;
}

// Lists the folder: false when it cannot be opened.
bool list(const QByteArray& dir, Listing& listing)
{
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return false;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray name = QByteArray::fromRawData(e->d_name, qsizetype(qstrlen(e->d_name)));
        if (name == "." || name == "..")
            continue;
        // The entry's own type, as the listing gives it on most file systems: no stat per file.
        const EntryKind kind = kindOf(*e, ::dirfd(d));
        if (kind == EntryKind::File)
            listing.files.append(name).append('\0');
        else if (kind == EntryKind::Folder)
            listing.folders.append(name).append('\0');
    }
    ::closedir(d);
    return true;
}

template <typename F>
void forEachName(const QByteArray& names, F f)
{
    qsizetype from = 0;
    for (qsizetype end; (end = names.indexOf('\0', from)) >= 0; from = end + 1)
        f(QByteArrayView(names.constData() + from, end - from));
}

// The folder's entries: from its last listing when its stamp is unchanged, else listed now
// (and kept for the next walk when its file system keeps folder times and the change is old
// enough). False when it cannot be listed.
bool entriesOf(Memo& m, const QByteArray& dir, const struct stat& st, Listing& entries)
{
    const Stamp stamp{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
    const auto known = m.listings.find(dir);
    if (known != m.listings.end() && known->stamp == stamp) {
        known->walk = m.walks;
        entries = *known;
        return true;
    }
    entries = Listing{stamp, {}, {}, m.walks};
    if (!list(dir, entries)) {
        m.listings.remove(dir);
        return false;
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const time_t newest = std::max(stamp.modified.tv_sec, stamp.changed.tv_sec);
    if (newest < now.tv_sec - settleSeconds && keepsFolderTimes(dir.constData()))
        m.listings.insert(dir, entries);
    else
        m.listings.remove(dir);
    return true;
}

void walk(Memo& m, const QByteArray& dir, QStringList& out)
{
    // Taken before the listing: a change while it runs gives the folder a later stamp.
    struct stat st;
    if (::stat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    Listing entries;
    if (!entriesOf(m, dir, st, entries))
        return;
    const QByteArray prefix = dir.endsWith('/') ? dir : dir + '/';
    const auto joined = [&prefix](QByteArrayView name) { return QByteArray(prefix).append(name); };
    forEachName(entries.files, [&](QByteArrayView name) { out.append(FileNames::decode(joined(name))); });
    forEachName(entries.folders, [&](QByteArrayView name) { walk(m, joined(name), out); });
}

} // namespace

QStringList FileNames::walkFiles(const QString& root)
{
    Memo& m = memo();
    const QMutexLocker locked(&m.lock);
    ++m.walks;
    QStringList out;
    const QByteArray dir = encode(root);
    walk(m, dir, out);
    // Folders under this root that the walk no longer met are gone or moved: forgotten.
    const QByteArray prefix = dir.endsWith('/') ? dir : dir + '/';
    for (auto it = m.listings.begin(); it != m.listings.end();) {
        const bool under = it.key() == dir || it.key().startsWith(prefix);
        if (under && it->walk != m.walks)
            it = m.listings.erase(it);
        else
            ++it;
    }
    return out;
}
