/*
 * Raises the counter and announces its new value to every listener.
 */
#include "services/store/LibraryChanges.h"

void LibraryChanges::bump()
{
    ++m_value;
    Q_EMIT changed(m_value);
}
