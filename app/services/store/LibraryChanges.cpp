#include "services/store/LibraryChanges.h"

LibraryChanges& LibraryChanges::instance()
{
    static LibraryChanges* changes = new LibraryChanges; // lives for the process
    return *changes;
}

void LibraryChanges::bump()
{
    ++m_value;
    Q_EMIT changed(m_value);
}
