/*
 * Hands TagLib a pointer into the path's wide string, valid while this object lives.
 */
#include "services/media/TagPath.h"

TagPath::TagPath(const QString& path) : m_wide(path.toStdWString())
{}

TagLib::FileName TagPath::name() const
{
    return m_wide.c_str();
}
