/*
 * Looks a call's method up by its exact name. Without an entry the call is answered as not
 * implemented; otherwise the entry gets the argument and the responder.
 */
#include "host/core/MethodTable.h"

namespace tavix::host {

void MethodTable::answer(const channel::MethodCall& call, channel::Responder responder) const
{
    const auto entry = m_entries.find(call.method);
    if (entry == m_entries.end())
        responder.notImplemented();
    else
        entry->second(call.argument, std::move(responder));
}

} // namespace tavix::host
