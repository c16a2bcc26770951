#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "channel/MethodCall.h"
#include "channel/Responder.h"
#include "channel/WindowContract.h"

namespace tavix::host {

// What a host answers to the window channel's methods: one entry a method of the contract. An
// entry reads its call's argument by the contract, runs its handler and answers exactly once,
// never with an error. A method without an entry (unknown, or a feature the host lacks) is
// answered as not implemented.
class MethodTable {
public:
    // Sends the answer of a call that ends later (the system's move or resize).
    using Done = std::function<void()>;

    // `handler` takes the method's message, or as std::optional the message only when the call
    // carried an argument of its shape; a method answered later also takes a Done. It returns
    // the method's reply (nothing for an empty one).
    template <class Method, class Handler>
    void on(Handler handler);

    void answer(const channel::MethodCall& call, channel::Responder responder) const;

private:
    using Entry = std::function<void(const channel::Value& argument, channel::Responder responder)>;

    template <class Method, class Handler, class... Rest>
    static decltype(auto) run(Handler& handler, const std::optional<Method>& message, Rest&&... rest)
    {
        if constexpr (std::is_invocable_v<Handler&, const std::optional<Method>&, Rest...>)
            return handler(message, std::forward<Rest>(rest)...);
        else
            return handler(message.value_or(Method{}), std::forward<Rest>(rest)...);
    }

    std::map<std::string, Entry, std::less<>> m_entries;
};

template <class Method, class Handler>
void MethodTable::on(Handler handler)
{
    using Reply = typename Method::Reply;
    constexpr bool later = std::is_invocable_v<Handler&, const Method&,
                               Done> || std::is_invocable_v<Handler&, const std::optional<Method>&, Done>;
    m_entries.insert_or_assign(std::string(Method::name),
        [handler = std::move(handler)](const channel::Value& argument, channel::Responder responder) mutable {
            const std::optional<Method> message = window::decodeArgument<Method>(argument);
            if constexpr (later) {
                static_assert(std::is_same_v<Reply, window::Empty>);
                auto shared = std::make_shared<channel::Responder>(std::move(responder));
                run<Method>(handler, message, Done([shared] { shared->success(); }));
            } else if constexpr (std::is_same_v<Reply, window::Empty>) {
                run<Method>(handler, message);
                responder.success();
            } else {
                responder.success(window::encodeReply(Reply(run<Method>(handler, message))));
            }
        });
}

} // namespace tavix::host
