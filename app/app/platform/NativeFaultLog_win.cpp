/*
 * Sets a process-wide unhandled-exception filter that appends one text entry for a fault to the
 * crash log and then hands the fault to the filter it replaced. install converts and stores the
 * log path ahead of time and sets the filter once; uninstall puts the old filter back. At fault
 * time writeFault fills a Line through describe and writes it with plain system file calls.
 * describe writes the local time, the fault code and place, and on x64 up to kMaxFrames frames
 * walked with the modules' unwind tables. Line formats text and numbers into its fixed array, and
 * place turns an address into module name plus offset.
 */
#include "app/platform/NativeFaultLog.h"

#include <windows.h>

#include <QDir>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Everything the filter uses is ready before a fault: at that point the heap or a lock may be
// what broke, so it formats into fixed buffers and writes with the system's calls only.
std::wstring g_logPath;
// The filter in place before install, called after the entry is written; null when there was none.
LPTOP_LEVEL_EXCEPTION_FILTER g_previous = nullptr;
// Keeps a second install from setting the filter again, which would store writeFault as its own
// previous filter and make it call itself.
bool g_installed = false;
// Set by the first fault to reach writeFault and never cleared, so at most one entry is written
// per process.
std::atomic_flag g_writing = ATOMIC_FLAG_INIT;

// Caps the walk so a looping or damaged stack still ends.
constexpr int kMaxFrames = 24;

// Text built in a fixed buffer; what does not fit is cut.
class Line {
public:
    void text(const char* value)
    {
        // Copies until the terminator or until the buffer is full; once it is full, later appends
        // are dropped too.
        while (*value && m_size < sizeof(m_buffer))
            m_buffer[m_size++] = *value++;
    }
    void hex(uint64_t value, int minDigits = 1)
    {
        // Digits are gathered lowest first and written reversed: hex(0x1a, 4) gathers a and 1,
        // pads with two zeros and writes 0x001a.
        char digits[16];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value && count < 16);
        while (count < minDigits && count < 16)
            digits[count++] = '0';
        text("0x");
        while (count > 0 && m_size < sizeof(m_buffer))
            m_buffer[m_size++] = digits[--count];
    }
    void decimal(unsigned value, int width)
    {
        // The same scheme in base ten with no prefix: decimal(7, 2) writes 07 and decimal(5, 3)
        // writes 005.
        char digits[10];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value && count < 10);
        while (count < width && count < 10)
            digits[count++] = '0';
        while (count > 0 && m_size < sizeof(m_buffer))
            m_buffer[m_size++] = digits[--count];
    }
    // The module holding `address` by its file name, and the offset into it.
    void place(uintptr_t address)
    {
        HMODULE module = nullptr;
        // Finds the loaded module that contains the address; the unchanged-refcount flag leaves no
        // reference to release.
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                reinterpret_cast<LPCWSTR>(address), &module)
            && module) {
            wchar_t path[MAX_PATH];
            const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
            // A length of MAX_PATH means the name was cut, so that case falls back to the raw
            // address.
            if (length > 0 && length < MAX_PATH) {
                const wchar_t* name = path;
                // Keeps the part after the last separator.
                for (const wchar_t* c = path; *c; ++c) {
                    if (*c == L'\\' || *c == L'/')
                        name = c + 1;
                }
                // Three bytes for each wide character is room enough for the UTF-8 form of any
                // name that fit in MAX_PATH.
                char utf8[MAX_PATH * 3];
                const int bytes = WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8, sizeof(utf8), nullptr, nullptr);
                if (bytes > 0) {
                    text(utf8);
                    text("+");
                    // An address 0x1a2b past the module's base is written as the file name
                    // followed by +0x1a2b.
                    hex(address - reinterpret_cast<uintptr_t>(module));
                    return;
                }
            }
        }
        // With no module or no name, the absolute address is written, padded to 16 digits.
        hex(address, 16);
    }
    const char* data() const { return m_buffer; }
    DWORD size() const { return static_cast<DWORD>(m_size); }

private:
    char m_buffer[4096];
    size_t m_size = 0;
};

// Known codes get words; any other code gets the generic text, and describe still writes the code
// itself in hex.
const char* faultName(DWORD code)
{
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "access violation";
    case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer division by zero";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "array bounds exceeded";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "misaligned data";
    case EXCEPTION_IN_PAGE_ERROR: return "page could not be read in";
    case EXCEPTION_BREAKPOINT: return "breakpoint";
    default: return "unhandled exception";
    }
}

// The entry: "<local time> <what happened>\n<one frame a line>\n", as crash.log holds them.
void describe(const EXCEPTION_POINTERS* info, Line& line)
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    line.decimal(now.wYear, 4);
    line.text("-");
    line.decimal(now.wMonth, 2);
    line.text("-");
    line.decimal(now.wDay, 2);
    line.text("T");
    line.decimal(now.wHour, 2);
    line.text(":");
    line.decimal(now.wMinute, 2);
    line.text(":");
    line.decimal(now.wSecond, 2);
    line.text(".");
    line.decimal(now.wMilliseconds, 3);
    line.text(" ");

    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    line.text("Native fault: ");
    line.text(faultName(record->ExceptionCode));
    line.text(" (");
    // The code is padded to 8 digits, so an access violation shows as 0xc0000005.
    line.hex(record->ExceptionCode, 8);
    line.text(")");
    // For an access violation, the first parameter gives the kind (0 read, 1 write, any other
    // value shown as executing) and the second gives the address that was touched.
    if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
        const ULONG_PTR kind = record->ExceptionInformation[0];
        line.text(kind == 0 ? " reading " : kind == 1 ? " writing " : " executing ");
        line.hex(record->ExceptionInformation[1]);
    }
    line.text(" at ");
    line.place(reinterpret_cast<uintptr_t>(record->ExceptionAddress));
    line.text("\n");

#if defined(_M_X64) || defined(__x86_64__)
    // The frames below the fault, from the unwind tables of the modules.
    CONTEXT context = *info->ContextRecord;
    // Works on a copy, so the context handed on to the previous filter is unchanged. Each pass
    // writes the current instruction, frame 0 being the faulting one, then moves to the caller; a
    // zero Rip ends the walk.
    for (int frame = 0; frame < kMaxFrames && context.Rip; ++frame) {
        if (frame > 0)
            line.text("\n");
        line.text("#");
        line.decimal(static_cast<unsigned>(frame), 1);
        line.text(" ");
        line.place(context.Rip);
        DWORD64 imageBase = 0;
        // Looks up the unwind entry for the instruction; when there is one, RtlVirtualUnwind
        // rewrites the context to the caller's registers.
        PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &imageBase, nullptr);
        if (function) {
            PVOID handlerData = nullptr;
            DWORD64 establisher = 0;
            RtlVirtualUnwind(
                UNW_FLAG_NHANDLER, imageBase, context.Rip, function, &context, &handlerData, &establisher, nullptr);
        } else {
            // A leaf function: the return address is on top of the stack.
            if (!context.Rsp)
                break;
            context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
            context.Rsp += 8;
        }
    }
#endif
    // Ends the last line, so the entry closes with a newline.
    line.text("\n");
}

LONG WINAPI writeFault(EXCEPTION_POINTERS* info)
{
    // A fault while writing (or on a second thread at once) goes straight on.
    if (info && info->ExceptionRecord && !g_writing.test_and_set()) {
        // The entry is built on the stack, with no allocation.
        Line line;
        describe(info, line);
        // Opened for appending only, created when missing, and shared so that other open handles
        // on the log do not block it.
        HANDLE file = CreateFileW(g_logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, line.data(), line.size(), &written, nullptr);
            // Flushed before the fault goes on toward ending the process; a failed write is not
            // retried.
            FlushFileBuffers(file);
            CloseHandle(file);
        }
    }
    // Hands the fault on so the system's error report or a debugger still sees it; with no
    // previous filter, the search goes on as usual.
    return g_previous ? g_previous(info) : EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void NativeFaultLog::install(const QString& logPath)
{
    // Converted before any fault, so the filter needs no conversion at fault time.
    g_logPath = QDir::toNativeSeparators(logPath).toStdWString();
    if (g_installed)
        return;
    g_previous = SetUnhandledExceptionFilter(&writeFault);
    g_installed = true;
}

void NativeFaultLog::uninstall()
{
    if (!g_installed)
        return;
    // Puts back the filter that install replaced.
    SetUnhandledExceptionFilter(g_previous);
    g_previous = nullptr;
    g_installed = false;
}
