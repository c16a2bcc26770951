#include "services/desktop/HandOff.h"

#include <windows.h>

#include <string>
#include <vector>

#include "services/desktop/ShellChildProcess.h"

namespace {

std::wstring systemProgram(const wchar_t* name)
{
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return name;
    return std::wstring(folder, length) + L"\\" + name;
}

} // namespace

bool HandOff::start(const QString& program, const QStringList& arguments)
{
    std::vector<std::wstring> parts;
    parts.reserve(static_cast<size_t>(arguments.size()));
    for (const QString& argument : arguments)
        parts.push_back(argument.toStdWString());
    return StartAsShellChild(CommandLineOf(program.toStdWString(), parts.data(), parts.size()));
}

bool HandOff::openWebAddress(const QUrl& address)
{
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    // The shell's own opener of addresses, as the shell's child: the browser it starts is then
    // the shell's grandchild, never ours. It takes the rest of its command line as the address,
    // which in its encoded form holds no blank or quote.
    const QString encoded = address.toString(QUrl::FullyEncoded);
    if (encoded.contains(QLatin1Char('"')) || encoded.contains(QLatin1Char(' ')))
        return false;
    const std::wstring program = systemProgram(L"rundll32.exe");
    return StartAsShellChild(L"\"" + program + L"\" url.dll,FileProtocolHandler " + encoded.toStdWString());
}
