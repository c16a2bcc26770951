#pragma once

#include "channel/MethodCall.h"
#include "channel/Responder.h"
#include "host/core/HostActions.h"

namespace tavix::host {

// The host's handler of every call of the app: reads the arguments by the channel's rules,
// acts through `actions` and answers exactly once, never with an error; a method it does not
// know (or a feature the host lacks) is answered as not implemented.
void WindowChannelHandler(HostActions& actions, const channel::MethodCall& call, channel::Responder responder);

} // namespace tavix::host
