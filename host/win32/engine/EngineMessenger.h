#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "channel/tavix_channel.h"

namespace tavix::engine {

// The engine's messenger: carries the bytes of the one method channel between the host and the
// app library. Both directions are queued and delivered later from the UI thread's message
// loop, so neither side is ever called back from inside one of its own calls. After `close`
// nothing more is delivered either way.
class EngineMessenger {
public:
    using Handler = std::function<void(const uint8_t* data, size_t size)>;

    static constexpr const char* kWindowChannel = "tavix/window";

    EngineMessenger();
    ~EngineMessenger();
    EngineMessenger(const EngineMessenger&) = delete;
    EngineMessenger& operator=(const EngineMessenger&) = delete;

    bool isValid() const { return m_window != nullptr; }

    // Only the window channel crosses the library boundary; other names are refused. The app's
    // messages wait until a handler is set.
    bool setMessageHandler(const std::string& channel, Handler handler);
    bool send(const std::string& channel, std::vector<uint8_t> bytes);

    // The host's side of the C boundary, handed to the app's entry.
    const TavixHostMessenger* hostMessenger() const { return &m_hostMessenger; }
    // Where host messages go once the app's entry has returned.
    void connectApp(const TavixAppConnection& connection);

    void close();

private:
    struct Item {
        bool toHost;
        std::vector<uint8_t> bytes;
    };

    static void fromApp(void* context, const uint8_t* data, size_t size);
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void schedule();
    void drain();

    HWND m_window = nullptr;
    TavixHostMessenger m_hostMessenger{};
    TavixAppConnection m_app{};
    bool m_appConnected = false;
    Handler m_handler;
    std::deque<Item> m_queue;
    bool m_scheduled = false;
    bool m_closed = false;
    // Cleared when the messenger goes, so a drain whose delivery destroyed it stops at once.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tavix::engine
