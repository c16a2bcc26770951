/*
 * Hands TagLib a pointer into the path's encoded bytes, valid while this object lives.
 */
#include "services/media/TagPath.h"

#include "services/common/FileNames.h"

TagPath::TagPath(const QString& path) : m_bytes(FileNames::encode(path))
{}

TagLib::FileName TagPath::name() const
{
    return m_bytes.constData();
}
