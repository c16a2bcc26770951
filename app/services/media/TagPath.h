#pragma once

#include <QByteArray>
#include <QString>
#include <string>

#include <tfile.h>

// A file path in the form TagLib opens: local 8-bit bytes on Linux, UTF-16 on Windows.
class TagPath {
public:
    explicit TagPath(const QString& path);
    TagLib::FileName name() const;

private:
    QByteArray m_bytes;
    std::wstring m_wide;
};
