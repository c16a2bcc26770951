#include "services/media/TagPath.h"

#include <QFile>

TagPath::TagPath(const QString& path) : m_bytes(QFile::encodeName(path))
{}

TagLib::FileName TagPath::name() const
{
    return m_bytes.constData();
}
