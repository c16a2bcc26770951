/*
 * Reads the names in an ELF shared object's DT_NEEDED entries straight from the file, without
 * loading it. It checks that the header carries the ELF magic, matches the process's word size and
 * is ET_DYN. It then reads the program headers, the PT_DYNAMIC segment and the dynamic string
 * table, which it locates by mapping DT_STRTAB's address through the PT_LOAD segments. A failed
 * read, a bad header or an out-of-range offset gives an empty list, never a partial one.
 */
#include "LibraryNeeds.h"

#include <algorithm>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

namespace {

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~ReadOnlyFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool readAt(uint64_t offset, size_t size, void* into) const
    {
        // The offset must fit in off_t, and a short read counts as failure.
        return m_fd >= 0 && offset <= static_cast<uint64_t>(INT64_MAX)
            && ::pread(m_fd, into, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
    }

private:
    int m_fd;
};

// Where `size` bytes at the loaded address `address` lie in the file; -1 when no loaded segment
// holds them.
int64_t fileOffsetOf(const std::vector<ElfW(Phdr)>& segments, ElfW(Addr) address, size_t size)
{
    for (const ElfW(Phdr) & segment : segments) {
        if (segment.p_type != PT_LOAD || address < segment.p_vaddr)
            continue;
        const uint64_t into = address - segment.p_vaddr;
        // Written as a subtraction so the check cannot overflow. For example, vaddr 0x1000, filesz
        // 0x800, offset 0, address 0x1200 and size 0x100 give into = 0x200, which fits, so the
        // file offset is 0x200.
        if (into <= segment.p_filesz && size <= segment.p_filesz - into)
            return static_cast<int64_t>(segment.p_offset + into);
    }
    return -1;
}

} // namespace

std::vector<std::string> neededLibraries(const std::string& path)
{
    const ReadOnlyFile file(path);
    ElfW(Ehdr) header;
    if (!file.readAt(0, sizeof header, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) || header.e_type != ET_DYN
        || header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0)
        return {};
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (!file.readAt(header.e_phoff, segments.size() * sizeof(ElfW(Phdr)), segments.data()))
        return {};

    const auto dynamic = std::find_if(
        segments.begin(), segments.end(), [](const ElfW(Phdr) & segment) { return segment.p_type == PT_DYNAMIC; });
    // A dynamic section holds a few dozen entries; anything near this is not one.
    constexpr size_t mostEntries = 1 << 16;
    if (dynamic == segments.end() || dynamic->p_filesz < sizeof(ElfW(Dyn))
        || dynamic->p_filesz / sizeof(ElfW(Dyn)) > mostEntries)
        return {};
    std::vector<ElfW(Dyn)> entries(dynamic->p_filesz / sizeof(ElfW(Dyn)));
    if (!file.readAt(dynamic->p_offset, entries.size() * sizeof(ElfW(Dyn)), entries.data()))
        return {};

    std::vector<uint64_t> nameOffsets;
    ElfW(Addr) stringsAddress = 0;
    uint64_t stringsSize = 0;
    for (const ElfW(Dyn) & entry : entries) {
        // DT_NULL ends the table, and entries after it are ignored.
        if (entry.d_tag == DT_NULL)
            break;
        if (entry.d_tag == DT_NEEDED)
            nameOffsets.push_back(entry.d_un.d_val);
        else if (entry.d_tag == DT_STRTAB)
            stringsAddress = entry.d_un.d_ptr;
        else if (entry.d_tag == DT_STRSZ)
            stringsSize = entry.d_un.d_val;
    }
    constexpr uint64_t mostStringBytes = 64 << 20;
    if (nameOffsets.empty() || stringsSize == 0 || stringsSize > mostStringBytes)
        return {};
    const int64_t stringsOffset = fileOffsetOf(segments, stringsAddress, stringsSize);
    std::string strings(stringsSize, '\0');
    if (stringsOffset < 0 || !file.readAt(static_cast<uint64_t>(stringsOffset), strings.size(), strings.data()))
        return {};

    std::vector<std::string> names;
    for (const uint64_t offset : nameOffsets) {
        // A name offset past the table, or a name with no terminator, makes the whole result
        // empty.
        const size_t end = offset < strings.size() ? strings.find('\0', offset) : std::string::npos;
        if (end == std::string::npos)
            return {};
        names.push_back(strings.substr(offset, end - offset));
    }
    return names;
}
